// The initial propagation of a run: atoms without any rule are false, rules
// and constraints with one open literal force it, weak constraints too
// expensive to violate force their last open literal, aggregate atoms that
// their bounds already decide are decided, and the propagation
// loop (with the unfounded-set check) runs to its fixpoint.
#include "generator/modelgenerator.h"

bool MODELGENERATOR::computeWellFounded(INTERPRETATION& I) {
    if (!optimumKnown) {
        bestCost = upperBound;
        if (costBoundGiven) optimumKnown = true;
    }
    const uint32_t atoms = (uint32_t)supportCount.size();
    for (uint32_t a = 0; a < atoms; ++a) {
        if (supportCount[a] != 0 || isAggregateAtom(a) || I.value[a] != VALUE_UNDEFINED) continue;
        // An atom that nothing mentions needs no propagation.
        const bool mentioned = !positiveOccurrences.of(a).empty() || !negativeOccurrences.of(a).empty() ||
                               !constraintPositiveOccurrences.of(a).empty() ||
                               !constraintNegativeOccurrences.of(a).empty() ||
                               !weakPositiveOccurrences.of(a).empty() ||
                               !weakNegativeOccurrences.of(a).empty() || !aggregates.occurrencesOf(a).empty();
        if (mentioned)
            assignFalse(a, I);
        else
            I.assign(a, VALUE_FALSE);
    }
    for (uint32_t r = 0; r < propagation.ruleStates.size(); ++r)
        if (propagation.openCount(propagation.ruleStates[r]) <= 1 && !propagateRule(r, I)) return false;
    for (uint32_t c = 0; c < constraints->size(); ++c) {
        const ConstraintCounts& n = propagation.constraintCounts[c];
        if (propagation.constraintSatisfied[c] || n.undefinedPositive + n.undefinedNegative > 1) continue;
        if (n.undefinedPositive + n.undefinedNegative == 0) return false;
        forceConstraintLiteral(n, n.undefinedPositive != 1, I, {});
    }
    for (GWEAKCONSTRAINT& w : *weakConstraints)
        if (!w.satisfied && w.undefinedPositive + w.undefinedNegative == 1) forceWeakConstraint(w, I);
    return settleAggregateAtoms(I) && propagate(I);
}
