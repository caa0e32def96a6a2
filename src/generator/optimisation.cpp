// The cost side of the branch and bound over weak constraints.
//
// Basic idea:
//  - bestCost is the bound: while the optimum is unknown it is the cost of the
//    last answer set found (or the -costbound vector), and only cheaper
//    assignments survive; once the optimum is known, assignments that cost
//    as much as it survive too, so every optimal answer set is listed.
//  - Under -costbound each level is bounded on its own: an assignment is too
//    expensive as soon as one level exceeds its bound, whatever the others.
//  - A weak constraint with one open literal whose violation would be too
//    expensive has that literal forced, so the violation is never explored.
#include "generator/modelgenerator.h"

bool MODELGENERATOR::tooExpensive(const COST& cost, unsigned level, uint32_t weight) const {
    if (costBoundGiven) return (uint64_t)cost.words[level - 1] + weight > bestCost.words[level - 1];
    const int order = cost.compareWithAdded(level, weight, bestCost);
    return order > 0 || (order == 0 && !optimumKnown);
}

bool MODELGENERATOR::exceedsCostBound(const GWEAKCONSTRAINT& w, const COST& cost) const {
    if (w.undefinedPositive + w.undefinedNegative != 1) return false;
    const WeakCost& c = weakCost(w);
    return tooExpensive(cost, c.level, c.weight);
}

// True when the largest weight of some level is too expensive. A heavier
// weight is never cheaper, so when this is false no weak constraint exceeds
// the bound.
bool MODELGENERATOR::anyWeakConstraintMayExceed(const COST& cost) const {
    for (unsigned level = 1; level <= weakCostTables.largestWeakWeight.size(); ++level)
        if (weakCostTables.largestWeakWeight[level - 1] >= 0 &&
            tooExpensive(cost, level, (uint32_t)weakCostTables.largestWeakWeight[level - 1]))
            return true;
    return false;
}

// The cost does not change during the walk (the forced values are only
// queued), so one verdict serves every weak constraint of the same level and
// weight as the one before it.
void MODELGENERATOR::forceExpensiveWeakConstraints(INTERPRETATION& I) {
    WeakCost judged{0, 0};  // no weak constraint has level 0
    bool expensive = false;
    for (GWEAKCONSTRAINT& w : *weakConstraints) {
        if (w.satisfied || w.undefinedPositive + w.undefinedNegative != 1) continue;
        const WeakCost& c = weakCost(w);
        if (c.level != judged.level || c.weight != judged.weight) {
            judged = c;
            expensive = tooExpensive(I.cost, c.level, c.weight);
        }
        if (expensive) propagateWeakConstraint(w, I);
    }
}

bool MODELGENERATOR::propagateWeakConstraint(const GWEAKCONSTRAINT& w, INTERPRETATION& I) {
    if (w.undefinedPositive != 1 && w.undefinedNegative != 1) return false;
    forceLiteral(w.body, w.undefinedPositive != 1, I);
    return true;
}
