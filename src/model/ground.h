// The ground program: the ground atom table and the flat ground records.
//
//   groundAtoms      interns each distinct ground atom once and names it by a
//                    dense index (a GATOM) in order of first interning. The
//                    arguments of all atoms lie in one flat term pool; lookup
//                    and interning of a plain atom need no ATOM object. After
//                    freeze() interning a new atom is the internal error
//                    "freeze violation"; looking up a known one still works.
//   GLITERAL         {ground atom index, negative}.
//   GCONJUNCTION     ground body: positives first, firstNegative() splits.
//   GRULE            head atom indices, optional body, and the cells of the
//                    unfounded-set check.
//   GRULESTATE       the model generator's counters of a rule, kept in a
//                    flat array of its own (its status in another).
//   GCONSTRAINT      a ground body (the generator keeps its cells apart).
//   GWEAKCONSTRAINT  a ground body with the generator's cells, weight
//                    (thousandths) and level.
//
// Printers write the rule language; with -satlike a non-aggregate ground atom
// is written as its index.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "model/aggregate.h"
#include "model/atom.h"

class GroundAtomTable {
  public:
    // The index of an atom, interning it when new.
    uint32_t intern(const ATOM& atom);
    uint32_t intern(uint32_t predicate, const TERM* arguments, unsigned count);
    // The index of a known atom, or -1.
    int64_t find(const ATOM& atom) const;
    int64_t find(uint32_t predicate, const TERM* arguments, unsigned count) const;

    uint32_t size() const { return (uint32_t)entries_.size(); }
    uint32_t predicate(uint32_t atom) const { return entries_[atom].predicate; }
    bool isAggregate(uint32_t atom) const { return entries_[atom].count == AGGREGATE_ENTRY; }
    // Arguments of a non-aggregate atom; empty for an aggregate one.
    std::span<const TERM> arguments(uint32_t atom) const;
    // The aggregate of an aggregate atom (its function is the interned copy's).
    const AGGREGATEATOM& aggregate(uint32_t atom) const;
    AGGREGATEATOM& aggregate(uint32_t atom);
    // A materialised copy of atom i.
    ATOM atom(uint32_t atom) const;
    std::ostream& print(std::ostream& out, uint32_t atom) const;

    // Ends interning: sets groundAtomCount and groundAtomsFrozen.
    void freeze();

  private:
    static constexpr uint32_t AGGREGATE_ENTRY = UINT32_MAX;
    static constexpr uint32_t EMPTY = UINT32_MAX;
    struct Entry {
        uint32_t predicate;
        uint32_t first;  // into terms_, or into aggregates_ for an aggregate atom
        uint32_t count;  // argument count, or AGGREGATE_ENTRY
        uint32_t hash;
    };
    int64_t findSlot(uint32_t hash, uint32_t predicate, const TERM* arguments, unsigned count,
                     const ATOM* aggregateAtom, size_t& slot) const;
    uint32_t insertAt(size_t slot, Entry entry);
    void grow();

    std::vector<Entry> entries_;
    std::vector<TERM> terms_;
    std::vector<ATOM> aggregates_;
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, EMPTY);  // open addressing, power of two
};

extern GroundAtomTable groundAtoms;
extern bool groundAtomsFrozen;
extern uint32_t groundAtomCount;

// A ground atom: an index into groundAtoms.
struct GATOM {
    uint32_t index;
    // Interns the atom.
    explicit GATOM(const ATOM& atom) : index(groundAtoms.intern(atom)) {}
    explicit GATOM(uint32_t index) : index(index) {}
    operator uint32_t() const { return index; }
};

struct GLITERAL {
    uint32_t atom = 0;
    bool negative = false;

    bool operator==(const GLITERAL& o) const { return atom == o.atom && negative == o.negative; }
};

class GCONJUNCTION {
  public:
    GCONJUNCTION() = default;
    // Takes literals that already stand positives first.
    explicit GCONJUNCTION(std::vector<GLITERAL> ordered);

    // Adds a literal unless an equal one is already in its part.
    void add(GLITERAL literal);
    // Adds a literal without the duplicate test.
    void insertLiteral(GLITERAL literal);

    size_t size() const { return literals_.size(); }
    bool empty() const { return literals_.empty(); }
    size_t firstNegative() const { return firstNegative_; }
    const std::vector<GLITERAL>& literals() const { return literals_; }
    const GLITERAL& operator[](size_t i) const { return literals_[i]; }
    std::span<const GLITERAL> positive() const { return {literals_.data(), firstNegative_}; }
    std::span<const GLITERAL> negative() const {
        return {literals_.data() + firstNegative_, literals_.size() - firstNegative_};
    }
    std::vector<GLITERAL>::const_iterator begin() const { return literals_.begin(); }
    std::vector<GLITERAL>::const_iterator end() const { return literals_.end(); }

  private:
    std::vector<GLITERAL> literals_;
    size_t firstNegative_ = 0;
};

struct GRULE {
    std::vector<uint32_t> head;
    GCONJUNCTION body;
    bool hasBody = false;  // a present but empty body prints " :- ."

    // Cells of the model generator (its literal counters are in GRULESTATE).
    uint8_t gusMark = 0;
    uint8_t outsideNonHCF = 0;
    int32_t pendingSupport = 0;

    GRULE() = default;
    GRULE(std::vector<uint32_t> head, std::optional<GCONJUNCTION> body)
        : head(std::move(head)), body(body ? std::move(*body) : GCONJUNCTION()), hasBody(body.has_value()) {}
    // Without a body; no empty optional is moved (see RULE).
    GRULE(std::vector<uint32_t> head, std::nullopt_t) : head(std::move(head)) {}
};

// The model generator's literal counters of one ground rule.
enum RuleCounter : uint8_t {
    UNDEFINED_HEAD,         // head atoms undefined or must-be-true
    UNDEFINED_POSITIVE,     // positive body atoms undefined or must-be-true
    UNDEFINED_NEGATIVE,     // negated body atoms undefined
    MUST_BE_TRUE_HEAD,      // head atoms must-be-true
    MUST_BE_TRUE_POSITIVE,  // positive body atoms must-be-true
    RULE_COUNTERS
};
using RuleCounts = std::array<uint32_t, RULE_COUNTERS>;

// The counters of one ground rule, with its head atoms (those of a long head
// stand in the generator's head pool instead) and outsideNonHCF. They live in
// one flat array beside the rules, two records a cache line: the propagation
// reads them for every rule an assignment touches that its status (kept
// apart, in the generator) does not show closed for the step, and never the
// rule record. The counters are 16 bits wide; a rule with a head or a body
// part of more than NARROW_PART atoms is wide: its counters, and its head's
// start and length, stand in a WideRuleState of the generator, which head[0]
// names, and the record's own counters are unused.
struct alignas(32) GRULESTATE {
    static constexpr uint32_t INLINE_HEAD = 4;
    // The longest head or body part whose counters fit in the record.
    static constexpr size_t NARROW_PART = UINT16_MAX;
    // headSize of a wide rule: past INLINE_HEAD, so that the head is looked for outside.
    static constexpr uint16_t WIDE_HEAD = UINT16_MAX;

    uint16_t count[RULE_COUNTERS] = {};
    uint16_t headSize = 0;
    uint8_t outsideNonHCF = 0;
    uint8_t wide = 0;
    uint32_t head[INLINE_HEAD] = {};  // head[0]: start in the head pool for a longer head, or the wide record
};
static_assert(sizeof(GRULESTATE) == 32);

struct WideRuleState {
    RuleCounts count = {};
    uint32_t headSize = 0;
    uint32_t headStart = 0;  // into the head pool
};

struct GCONSTRAINT {
    GCONJUNCTION body;
};

struct GWEAKCONSTRAINT : GCONSTRAINT {
    // Cells of the model generator.
    int32_t satisfied = 0;
    uint32_t undefinedPositive = 0;
    uint32_t undefinedNegative = 0;
    TERM weight;  // integer in thousandths
    TERM level;   // integer from 1
};

extern std::vector<GRULE> groundRules;
extern std::vector<GCONSTRAINT> groundConstraints;
extern std::vector<GWEAKCONSTRAINT> groundWeakConstraints;
extern std::vector<GWEAKCONSTRAINT> violatedWeakConstraints;

// A ground atom, or with -satlike its index unless it is an aggregate atom.
std::ostream& printGAtom(std::ostream& out, uint32_t atom);
// How the record printers below write each ground atom; printGAtom unless given.
using GAtomWriter = std::function<std::ostream&(std::ostream&, uint32_t)>;
// The literals of [first, last), `separator` between them, "not " before
// negative ones; returns last.
const GLITERAL* printGLiterals(std::ostream& out, const GLITERAL* first, const GLITERAL* last,
                               const char* separator, const GAtomWriter& writeAtom = printGAtom);
// a v b :- c, not d.
std::ostream& printGRule(std::ostream& out, const GRULE& rule, const GAtomWriter& writeAtom);
std::ostream& operator<<(std::ostream& out, const GRULE& rule);
// :- c, not d.
std::ostream& printGConstraint(std::ostream& out, const GCONSTRAINT& constraint,
                               const GAtomWriter& writeAtom);
std::ostream& operator<<(std::ostream& out, const GCONSTRAINT& constraint);
// :~ a, not b. [2.500:1]   The weight is written so that reading it back gives
// the same thousandths: whole units, and "." with three digits when there is a fraction.
std::ostream& printGWeakConstraint(std::ostream& out, const GWEAKCONSTRAINT& constraint,
                                   const GAtomWriter& writeAtom);
std::ostream& operator<<(std::ostream& out, const GWEAKCONSTRAINT& constraint);
// The weak constraints in order, `separator` between two of them.
void printGWeakConstraints(std::ostream& out, const std::vector<GWEAKCONSTRAINT>& constraints,
                           const char* separator, const GAtomWriter& writeAtom = printGAtom);
// Writes a weight in thousandths as whole units and, when not whole, "."
// and the three digits of the fraction (1500 -> "1.500", 5000 -> "5").
std::ostream& printThousandths(std::ostream& out, int64_t thousandths);
