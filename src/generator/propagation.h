// The propagation's state (propagation.cpp): the queue that announces every
// new value, and what the consequence routines keep of each ground rule and
// constraint: its status, its counters of open literals and, for the step
// that forces a constraint's last open literal, its literals; and the trails
// that undo the records' counters and statuses.
//
// The statuses are the first thing every step reads of a rule: one byte each,
// they stay in cache, and a rule closed for the step costs no read of its
// counters; nor does the end of a rule's support of its true head atom, which
// reads supportedHead. Built by MODELGENERATOR::initialize, kept until the next one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "generator/trail.h"
#include "model/coldgrowth.h"
#include "model/ground.h"

enum RuleStatus : int32_t { RULE_OPEN = 0, RULE_BODY_FALSE = 1, RULE_HEAD_TRUE = 2, RULE_STATUS_BITS = 3 };
// Added to a status of RULE_HEAD_TRUE while the rule supports its only true
// head atom (supportedHead), so that the steps that then have nothing to do
// see it without reading the counters.
constexpr uint8_t RULE_SUPPORTS_TRUE_HEAD = 4;

struct QueuedAtom {
    int32_t kind;  // the value just written
    uint32_t atom;
};

// FIFO that keeps its storage: records are read from `head`, the vector is
// cleared when it runs empty.
template <class Record>
struct KeptFifo {
    std::vector<Record> records;
    size_t head = 0;
    bool empty() const { return head == records.size(); }
    size_t size() const { return records.size() - head; }
    [[gnu::always_inline]] void push(const Record& record) { pushWithColdGrowth(records, record); }
    const Record& front() const { return records[head]; }
    Record pop() {
        Record r = records[head++];
        if (head == records.size()) clear();
        return r;
    }
    // The records still waiting.
    std::span<const Record> waiting() const { return {records.data() + head, records.size() - head}; }
    void clear() {
        records.clear();
        head = 0;
    }
};

struct AtomQueue : KeptFifo<QueuedAtom> {
    using KeptFifo::push;
    [[gnu::always_inline]] void push(int32_t kind, uint32_t atom) { push({kind, atom}); }
};

// A constraint's counts of undefined positive and negative literals, kept
// while it is unsatisfied, beside its literals: 2 * atom + negative,
// positives first. Most constraints have two: a constraint of at most two
// holds them here (NO_LITERAL for a missing one), so that forcing reads no
// other line; a longer one has LONG_CONSTRAINT in literals[0], and
// literals[1] names where its count and then its literals stand in the
// constraint literal pool.
struct ConstraintCounts {
    static constexpr uint32_t NO_LITERAL = UINT32_MAX - 1, LONG_CONSTRAINT = UINT32_MAX;
    uint32_t undefinedPositive = 0;
    uint32_t undefinedNegative = 0;
    uint32_t literals[2] = {NO_LITERAL, NO_LITERAL};
};

// The parts of an atom's occurrence run, in the order they stand.
enum RunPart : uint32_t {
    RUN_HEAD,                 // rules with the atom in the head
    RUN_POSITIVE,             // ... in the positive body
    RUN_NEGATIVE,             // ... in the negative body
    RUN_CONSTRAINT_POSITIVE,  // constraints with the atom positive
    RUN_CONSTRAINT_NEGATIVE,  // ... negated
    RUN_PARTS
};

// Per atom, the ids that its propagation steps walk, in one run: the ends of
// its RUN_PARTS parts (counted from the run's start), then the ids of each
// part, in the order of the atom's occurrence lists (occurrences.h), then,
// entry by entry of the two constraint parts, the constraint's other literal
// (2 * atom + negative) if it has two literals, else NO_PARTNER. A step
// reads the atom's start and one short run instead of the atom's row of list
// bounds and a line of every list it walks; the true step of a literal whose
// partner is undefined forces the partner without a look at the
// constraint's own record. Atoms that occur nowhere share the empty run at
// the start.
struct OccurrenceRuns {
    static constexpr uint32_t NO_PARTNER = UINT32_MAX;
    std::vector<uint32_t> start;  // per atom
    std::vector<uint32_t> words;

    const uint32_t* of(uint32_t atom) const { return words.data() + start[atom]; }
    template <RunPart P>
    static std::span<const uint32_t> part(const uint32_t* run) {
        return {run + (P == RUN_HEAD ? RUN_PARTS : run[P - 1]), run + run[P]};
    }
    // The partners of the entries of a constraint part, in its order.
    template <RunPart P>
    static const uint32_t* partners(const uint32_t* run) {
        static_assert(P == RUN_CONSTRAINT_POSITIVE || P == RUN_CONSTRAINT_NEGATIVE);
        const uint32_t end = run[RUN_CONSTRAINT_NEGATIVE];
        if constexpr (P == RUN_CONSTRAINT_POSITIVE) return run + end;
        return run + end + run[RUN_CONSTRAINT_POSITIVE] - run[RUN_CONSTRAINT_POSITIVE - 1];
    }
};

struct PropagationState {
    AtomQueue queue;
    OccurrenceRuns runs;
    // Per rule, its status (RuleStatus, with RULE_SUPPORTS_TRUE_HEAD while it
    // supports its only true head atom alone), that atom, and its counters
    // and head; the counters and head bounds of the wide rules; the heads too
    // long to stand in their rule's record.
    std::vector<uint8_t> ruleStatus;
    std::vector<uint32_t> supportedHead;  // valid while RULE_SUPPORTS_TRUE_HEAD is set
    std::vector<GRULESTATE> ruleStates;
    std::vector<WideRuleState> wideRuleStates;
    std::vector<uint32_t> headPool;
    // Per constraint, whether one of its literals is false (a positive atom
    // false, a negated one true or must-be-true; one byte each, like a rule's
    // status: the step of such a literal reads nothing else), and its counts.
    std::vector<uint8_t> constraintSatisfied;
    std::vector<ConstraintCounts> constraintCounts;
    std::vector<uint32_t> constraintLiteralPool;
    // Whether the program has weak constraints: without, the constraint steps
    // test this instead of opening an atom's (empty) weak constraint lists.
    bool weakConstraintsListed = false;
    // Per atom, whether it lies in a component that the unfounded-set check
    // watches (sources.checkedComponentOf names it), while that check is on:
    // a byte beside the support steps' other reads, where the component ids
    // take four times the room and miss the first-level cache. Built with
    // the generator.
    std::vector<uint8_t> inCheckedComponent;
    // Per atom, whether it is no aggregate atom and its component is cyclic
    // with a head-head edge (what the running counters count of a true atom);
    // empty for an acyclic graph.
    std::vector<uint8_t> inNonHCF;
    // Whether some atom has an aggregate role: without, the aggregate step
    // of every atom tests this instead of reading the atom's role.
    bool aggregateRolesListed = false;
    // The trails of the rule records' counters and of the rule and constraint
    // statuses (the other counters are on the generator's counterTrail).
    TRAIL<uint16_t, TrailLevels::OPENED> ruleCounterTrail;
    TRAIL<uint8_t, TrailLevels::OPENED> statusTrail;

    // Queues a new value. The step of the atom begins with the atom's run,
    // whose start is asked for now: by the time the atom's step is next, its
    // start is in cache and the run itself can be asked for (propagate).
    [[gnu::always_inline]] void announce(int32_t kind, uint32_t atom) {
        __builtin_prefetch(runs.start.data() + atom);
        queue.push(kind, atom);
    }

    bool inNonHCFComponent(uint32_t atom) const { return atom < inNonHCF.size() && inNonHCF[atom]; }

    // The status and the counters of a rule, and its head atoms.
    int32_t statusOf(uint32_t rule) const { return ruleStatus[rule] & RULE_STATUS_BITS; }
    // Whether the rule counts in the support count of `atom`, a head atom:
    // it is open, or supports that true atom alone.
    bool canSupport(uint32_t rule, uint32_t atom) const {
        const uint8_t s = ruleStatus[rule];
        return s & RULE_SUPPORTS_TRUE_HEAD ? supportedHead[rule] == atom : s == RULE_OPEN;
    }
    std::span<const uint32_t> headOf(const GRULESTATE& r) const {
        if (r.headSize <= GRULESTATE::INLINE_HEAD) return {r.head, r.headSize};
        if (r.wide) [[unlikely]] {
            const WideRuleState& w = wideRuleStates[r.head[0]];
            return {headPool.data() + w.headStart, w.headSize};
        }
        return {headPool.data() + r.head[0], r.headSize};
    }
    // A counter of the rule, from its record or, for a wide rule, its wide record.
    [[gnu::always_inline]] uint32_t count(const GRULESTATE& r, RuleCounter c) const {
        if (r.wide) [[unlikely]]
            return wideRuleStates[r.head[0]].count[c];
        return r.count[c];
    }
    RuleCounts countsOf(const GRULESTATE& r) const {
        if (r.wide) return wideRuleStates[r.head[0]].count;
        RuleCounts counts;
        std::copy(std::begin(r.count), std::end(r.count), counts.begin());
        return counts;
    }
    // Writes every counter of the rule, with no trail record.
    void storeCounts(GRULESTATE& r, const RuleCounts& counts) {
        if (r.wide)
            wideRuleStates[r.head[0]].count = counts;
        else
            std::copy(counts.begin(), counts.end(), r.count);
    }
    // Open literals, must-be-true positive atoms counting as true.
    uint32_t openCount(const GRULESTATE& r) const { return count(r, UNDEFINED_HEAD) + bodyOpenCount(r); }
    uint32_t bodyOpenCount(const GRULESTATE& r) const {
        return count(r, UNDEFINED_POSITIVE) - count(r, MUST_BE_TRUE_POSITIVE) + count(r, UNDEFINED_NEGATIVE);
    }
    // No undefined or must-be-true body atom left: the body can support a head atom.
    bool bodyTrueForSupport(const GRULESTATE& r) const {
        return count(r, UNDEFINED_POSITIVE) == 0 && count(r, UNDEFINED_NEGATIVE) == 0;
    }
};
