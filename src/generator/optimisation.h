// What the branch and bound (optimisation.cpp) reads of the weak constraints:
// each one's level and weight as plain integers, and the largest weight of
// each level, set once by initWeakConstraints; and how often the bound moved.
#pragma once

#include <cstdint>
#include <vector>

// Level and weight of a weak constraint as plain integers.
struct WeakCost {
    unsigned level;
    uint32_t weight;
};

struct WeakCostTables {
    std::vector<WeakCost> weakCosts;         // per weak constraint
    std::vector<int64_t> largestWeakWeight;  // per level - 1: the largest weight at that level, -1 for none
    unsigned bestCostChanges = 0;            // how often modelFound lowered bestCost
};
