// What the branch and bound (optimisation.cpp) reads of the weak constraints:
// each one's level and weight as plain integers, the largest weight of each
// level, set once by initWeakConstraints; the weak constraints ordered by
// level and weight, built by indexWeakCosts for the walks of a search; and
// how often the bound moved.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/interpretation.h"

// Level and weight of a weak constraint as plain integers.
struct WeakCost {
    unsigned level;
    uint32_t weight;
};

struct WeakCostTables {
    std::vector<WeakCost> weakCosts;         // per weak constraint
    std::vector<int64_t> largestWeakWeight;  // per level - 1: the largest weight at that level, -1 for none
    unsigned bestCostChanges = 0;            // how often modelFound lowered bestCost
    // Weak constraint ids by level, then weight, then id; those of level l
    // stand from levelStart[l - 1] to levelStart[l].
    std::vector<uint32_t> byWeight;
    std::vector<uint32_t> levelStart;
    // Some level has two weights; else a band holds all of a level or nothing.
    bool severalWeights = false;
    // bestCostChanges when every level of the search path last had its weak
    // constraints forced under the bound; the walks read only the weights
    // that a rise of the cost made too expensive while it is current.
    unsigned boundWalked = 0;
    // The cost at the last walk and levelsUndone then: while no level was
    // undone since, nothing forcible is left at that cost either.
    COST walkedCost;
    uint64_t walkedUndone = UINT64_MAX;
    COST levelStartCost;           // scratch of a walk: the cost when the decision level opened
    std::vector<uint64_t> forced;  // scratch of a walk: a bit per weak constraint it forces
    std::vector<std::pair<uint32_t, uint32_t>>
        bands;  // scratch of a walk: per level the positions in byWeight it reads
};
