// Matching one body literal against the known atoms.
//
//   MatchContext   what matching reads and writes: the substitution, the atom
//                  stores (facts, settled derived atoms, the previous iteration's
//                  atoms), the per-predicate flags and sizes of the grounding
//                  driver, the predicate index of its lookups, and its status. The grounding driver owns one
//                  (it is the INSTANTIATOR's base), unit tests build their own.
//   LITERALSTATE   the matching state of one entered literal: which arguments it
//                  binds, the candidate run it walks and the family phase, or the
//                  counters of a built-in generator. Plain data, no heap memory:
//                  the per-argument free flags live in storage the caller owns.
//
// Candidates come family by family in the order of the selector (0: settled
// true, undefined; 1: previous iteration's true, undefined; 2: all four), and
// within a family in atom-set order. When some argument is bound on entry the
// run is the value index of the first bound argument, which yields the same
// matches in the same order as a scan of the whole family.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/derivedatoms.h"
#include "grounding/predicateindex.h"
#include "grounding/substitution.h"
#include "model/atom.h"

// How grounding stands: a constraint found always violated ends the matching,
// an error ends the grounding.
enum class MatchStatus : uint8_t { FINE, CONSTRAINT_VIOLATED, ERROR };

struct MatchContext {
    SUBSTITUTION substitution;
    const ATOMSTORE* facts = &EDB;
    const DERIVEDATOMS* settled = &derivedAtoms;
    const DERIVEDATOMS* delta = nullptr;  // the previous iteration's atoms, when rules are grounded
    const uint8_t* deterministic = nullptr;
    const uint8_t* complete = nullptr;
    const int32_t* extensionSizes = nullptr;
    PREDICATEINDEX* index = nullptr;  // the value indexes of the lookups
    MatchStatus status = MatchStatus::FINE;
    ATOM scratch;                         // ground instance of a lookup; its argument vector is reused
    std::vector<uint8_t> aggregateFlags;  // free flags of an aggregate's inner literal

    // The store of a family; null for the previous iteration's families without a delta.
    const ATOMSTORE* familyStore(AtomFamily family) const;
    // The ground instance of an atom under the substitution, held in `scratch`.
    const ATOM& groundInstance(const ATOM& atom);
    // Whether a ground atom is in one family.
    bool inFamily(const ATOM& ground, AtomFamily family) const;
};

struct LITERALSTATE {
    uint8_t* freeArguments = nullptr;  // one flag per argument: a variable unbound on entry
    int32_t kind = 0;
    CANDIDATERANGE range;
    int64_t inner = 0, outer = 0;  // built-in evaluation: once-flag or generator counters
    int32_t selector = 0;
    int32_t phase = 0;
    int32_t indexColumn = -1;  // the bound argument whose value index gives the candidates
    bool allBound = true;

    // Makes the state of `literal` as the matcher enters it and opens its first
    // non-empty family. `flagStorage` holds at least one byte per argument.
    void enter(const LITERAL& literal, MatchContext& context, int selector, uint8_t* flagStorage);
    // Moves past the current candidate, opening the selector's next family when the run ends.
    void advance(const LITERAL& literal, const MatchContext& context);
    // Undoes the bindings this state made (aggregates: the assignment variable,
    // the function's bounds and ground set).
    void unbind(const LITERAL& literal, SUBSTITUTION& substitution) const;

  private:
    void openFrom(const LITERAL& literal, const MatchContext& context, int phase);
    void open(const LITERAL& literal, const MatchContext& context, AtomFamily family);
};

// The next match of a positive literal: true with its free variables bound and
// the state past the match; false with them unbound and the state exhausted.
bool matchPositive(const LITERAL& literal, LITERALSTATE& state, MatchContext& context);
// Whether the ground instance of the literal's atom is among the atoms the selector covers.
bool isAtomKnown(const LITERAL& literal, int selector, MatchContext& context);
// Whether the ground instance of the literal's atom is known true (a fact, or a
// true atom settled or of the previous iteration): a negative literal then fails.
bool isAtomCertainlyTrue(const LITERAL& literal, MatchContext& context);
