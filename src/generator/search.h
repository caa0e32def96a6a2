// The choices of the depth-first search (search.cpp): a choice literal, where
// the rule scan stands, and where the choices of one decision level come from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/candidates.h"

class MODELGENERATOR;
struct INTERPRETATION;

// A choice literal: the atom, or with `positive` false its negation.
struct ChoiceLiteral {
    uint32_t atom;
    bool positive;
};

// Where the rule scan stands: a rule, its part (head or negative body) and
// the position of the offered atom in that part.
struct RuleScan {
    size_t rule = 0;
    bool head = true;
    uint32_t position = 0;

    // The first choice of the rules `begin` .. `end` of g; the scan then stands on it.
    bool first(const MODELGENERATOR& g, size_t begin, size_t end, const INTERPRETATION& I);
    // On to the next choice, wrapping around the rules; false when none is left.
    bool next(const MODELGENERATOR& g, const INTERPRETATION& I);
    ChoiceLiteral literal(const MODELGENERATOR& g) const;

  private:
    // Whether rule `at` of g offers a choice; the scan then stands on it.
    bool offersChoice(const MODELGENERATOR& g, size_t at, const INTERPRETATION& I);
    // The first undefined atom of the scan's rule and part from position `from` on.
    bool undefinedFrom(const MODELGENERATOR& g, uint32_t from, const INTERPRETATION& I);
};

// Where the choices of one level come from: the level's candidate list with
// -OH, the rule scan with -OH-.
enum ChoiceResult { CHOICE_FOUND, NO_CHOICE, CHOICE_CONFLICT };
struct LevelChoices {
    LOOKAHEAD* candidates = nullptr;
    RuleScan scan;
    size_t floor = 0;  // the first rule open at the level above

    ChoiceResult first(MODELGENERATOR& g, INTERPRETATION& I);
    // The choice after the one just branched on and complemented.
    ChoiceResult following(MODELGENERATOR& g, INTERPRETATION& I);
    // The branching literal, and whether its complement is assumed first.
    ChoiceLiteral current(const MODELGENERATOR& g) const;
    bool complementFirst(const MODELGENERATOR& g) const;

  private:
    ChoiceResult scanChoice(MODELGENERATOR& g, bool first, INTERPRETATION& I);
    // Drops invalid candidates from the front of `list`, looking ahead again
    // whenever it runs empty.
    static ChoiceResult validCandidate(MODELGENERATOR& g, LOOKAHEAD& list, INTERPRETATION& I);
};
