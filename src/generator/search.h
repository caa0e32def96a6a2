// The choices of the depth-first search (search.cpp): a choice literal, where
// the rule scan stands, and where the choices of one decision level come from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/candidates.h"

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
};

// Where the choices of one level come from: the level's candidate list with
// -OH, the rule scan with -OH-.
struct LevelChoices {
    LOOKAHEAD* candidates = nullptr;
    RuleScan scan;
    size_t floor = 0;  // the first rule open at the level above
};

enum ChoiceResult { CHOICE_FOUND, NO_CHOICE, CHOICE_CONFLICT };
