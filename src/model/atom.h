// Atoms and literals of the non-ground program.
//
//   ATOM     a predicate number with its arguments, or, for an aggregate
//            predicate (kind 4), the owned AGGREGATEATOM instead of arguments.
//   LITERAL  an atom with the default-negation flag ("not").
//   AtomLess the strict order of ATOM::compare, for ordered sets of atoms.
//
// Atoms are values: copies are deep (an aggregate atom's function is cloned by
// kind). True negation is part of the predicate name ("-p" is its own predicate).
// Ground atoms used by the grounder and the search are not ATOMs but dense
// indices into the ground atom table (model/ground.h).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/names.h"

struct AGGREGATEATOM;

// Hash of a plain atom's predicate and arguments; equal atoms hash alike
// because interned terms are equal exactly when their type and index are.
inline uint32_t hashMix(uint32_t h, uint32_t v) {
    return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2));
}
inline uint32_t hashArguments(uint32_t predicate, const TERM* arguments, unsigned count) {
    uint32_t h = hashMix(0x811C9DC5u, predicate);
    for (unsigned i = 0; i < count; ++i)
        h = hashMix(h, ((uint32_t)arguments[i].type << 28) ^ (uint32_t)arguments[i].value);
    return h * 0x85EBCA6Bu;
}

// Registers a predicate for an atom: its number. An arity clash prints
// "<name>, first used with arity <n>, now seen with arity <m>." and exits at
// once with status 1, except for the unchecked lookup kind, which takes the
// existing number; a kind clash alone is the internal error "ATOM constructor".
uint32_t registerPredicate(std::string_view name, unsigned arity, PredicateKind kind);

class ATOM {
  public:
    uint32_t predicate = 0;
    std::vector<TERM> arguments;               // empty for an aggregate atom
    std::unique_ptr<AGGREGATEATOM> aggregate;  // set only for an aggregate predicate

    ATOM();
    // Registers the predicate with the argument count as arity and the given
    // kind. An arity clash prints "<name>, first used with arity <n>, now seen
    // with arity <m>." and exits with status 1; a kind clash alone is the
    // internal error "ATOM constructor". Kind 5 never fails.
    ATOM(std::string_view name, const std::vector<TERM>* arguments, PredicateKind kind);
    ATOM(std::string_view name, const std::vector<TERM>& arguments, PredicateKind kind);
    // An atom of the aggregate predicate named by the keyword ("#count", ...),
    // registered with arity 0 and kind 4.
    ATOM(std::string_view keyword, AGGREGATEATOM&& aggregate);
    // An atom of an already registered predicate, without any table check.
    static ATOM fromPredicate(uint32_t predicate, std::vector<TERM> arguments);

    ATOM(const ATOM& other);
    ATOM(ATOM&& other) noexcept;
    ATOM& operator=(const ATOM& other);
    ATOM& operator=(ATOM&& other) noexcept;
    ~ATOM();

    bool isAggregate() const { return aggregate != nullptr; }
    unsigned arity() const { return (unsigned)arguments.size(); }
    const std::string& name() const { return PREDICATES::name(predicate); }

    // Three-way order: predicate number, then aggregate contents or argument
    // count, then the arguments left to right in TERM::compare order.
    static int compare(const ATOM& a, const ATOM& b);
    bool operator==(const ATOM& other) const { return compare(*this, other) == 0; }

    // Prints the atom leaving out the first (object) argument when the
    // complement of its predicate name is registered.
    std::ostream& printWithoutObject(std::ostream& out) const;

    // Inserts `term` before the first argument; the recorded arity follows
    // when it equalled the old argument count.
    void prependArgument(TERM term);
    // True when the complement name ("-p" for p, p for "-p") is registered.
    bool hasComplement() const;

    // Sets the target's aggregate data to a deep copy of `aggregate`, or drops it.
    static void copyAggregate(ATOM& target, const AGGREGATEATOM* aggregate);
};

std::ostream& operator<<(std::ostream& out, const ATOM& atom);
// Prints a plain atom given by its parts: the name, and the arguments in
// parentheses separated by "," when there are any.
std::ostream& printAtom(std::ostream& out, uint32_t predicate, std::span<const TERM> arguments);

struct AtomLess {
    bool operator()(const ATOM& a, const ATOM& b) const { return ATOM::compare(a, b) < 0; }
};

// The name of the complementary predicate: "p" for "-p", "-p" for "p".
std::string toggleStrongNegation(std::string_view name);
// True when the complement of the predicate's name is registered.
bool hasComplementPredicate(uint32_t predicate);
// The arguments an atom shows once objects are compiled away: without the
// first (object) argument when its predicate has a complement.
std::span<const TERM> argumentsWithoutObject(uint32_t predicate, std::span<const TERM> arguments);

// Three-way comparison of argument vectors: count first, then term by term.
int compareArguments(const std::vector<TERM>& a, const std::vector<TERM>& b);
int compareArguments(const TERM* a, unsigned aCount, const TERM* b, unsigned bCount);

// When `name` is a registered predicate, assigns to `target` the atom of that
// predicate with a copy of `arguments` and returns true; the predicate table is
// not checked or changed. Otherwise returns false and leaves `target` alone.
bool assignKnownPredicateAtom(std::string_view name, const std::vector<TERM>* arguments, ATOM& target);

struct LITERAL {
    ATOM atom;
    bool negative = false;

    LITERAL() = default;
    LITERAL(ATOM atom, bool negative) : atom(std::move(atom)), negative(negative) {}
    bool operator==(const LITERAL& o) const { return negative == o.negative && atom == o.atom; }
};

// "not " before a negative literal, then the atom.
std::ostream& operator<<(std::ostream& out, const LITERAL& literal);
