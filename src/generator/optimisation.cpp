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
//  - Each rise of the cost forces what it made too expensive. At the start of
//    a decision level, and after the last walk on the same path, nothing
//    forcible was left at the cost of then; "too expensive" grows with the
//    weight, so a walk of the search reads only the weights between the later
//    of those costs and the current one, from an index by weight.
#include <algorithm>

#include "generator/modelgenerator.h"

bool MODELGENERATOR::tooExpensive(const COST& cost, unsigned level, uint32_t weight) const {
    if (costBoundGiven) return (uint64_t)cost.words[level - 1] + weight > bestCost.words[level - 1];
    const int order = cost.compareWithAdded(level, weight, bestCost);
    return order > 0 || (order == 0 && !optimumKnown);
}

bool MODELGENERATOR::costTested(const COST& cost, unsigned level, uint32_t weight) {
    const bool expensive = tooExpensive(cost, level, weight);
    if (!reuse.lookaheadCacheOn) return expensive;
    if (expensive || weight >= UINT32_MAX - cost.words[level - 1]) {
        ++reuse.untrackedSteps;
    } else if (cost.compareWithAdded(level, weight, reuse.costReach) > 0) {
        reuse.costReach = cost;
        reuse.costReach.add(level, weight);
    }
    return expensive;
}

bool MODELGENERATOR::exceedsCostBound(const GWEAKCONSTRAINT& w, const COST& cost) {
    if (w.undefinedPositive + w.undefinedNegative != 1) return false;
    const WeakCost& c = weakCost(w);
    return costTested(cost, c.level, c.weight);
}

// True when the largest weight of some level is too expensive. A heavier
// weight is never cheaper, so when this is false no weak constraint exceeds
// the bound.
bool MODELGENERATOR::anyWeakConstraintMayExceed(const COST& cost) {
    for (unsigned level = 1; level <= weakCostTables.largestWeakWeight.size(); ++level)
        if (weakCostTables.largestWeakWeight[level - 1] >= 0 &&
            costTested(cost, level, (uint32_t)weakCostTables.largestWeakWeight[level - 1]))
            return true;
    return false;
}

void MODELGENERATOR::indexWeakCosts() {
    WeakCostTables& t = weakCostTables;
    const std::vector<WeakCost>& costs = t.weakCosts;
    t.byWeight.resize(costs.size());
    for (uint32_t i = 0; i < costs.size(); ++i) t.byWeight[i] = i;
    std::sort(t.byWeight.begin(), t.byWeight.end(), [&](uint32_t a, uint32_t b) {
        if (costs[a].level != costs[b].level) return costs[a].level < costs[b].level;
        return costs[a].weight != costs[b].weight ? costs[a].weight < costs[b].weight : a < b;
    });
    t.severalWeights = false;
    for (size_t i = 1; i < t.byWeight.size(); ++i)
        if (costs[t.byWeight[i]].level == costs[t.byWeight[i - 1]].level &&
            costs[t.byWeight[i]].weight != costs[t.byWeight[i - 1]].weight)
            t.severalWeights = true;
    t.levelStart.assign(t.largestWeakWeight.size() + 1, 0);
    for (const WeakCost& c : costs) ++t.levelStart[c.level];
    for (size_t l = 1; l < t.levelStart.size(); ++l) t.levelStart[l] += t.levelStart[l - 1];
    t.levelStartCost = COST((unsigned)levelCount);
    t.walkedCost = COST((unsigned)levelCount);
    t.walkedUndone = UINT64_MAX;
    t.forced.assign((costs.size() + 63) / 64, 0);
    t.bands.assign(t.largestWeakWeight.size(), {0, 0});
    t.boundWalked = t.bestCostChanges;
}

// The cost does not change during the walk (the forced values are only
// queued), so one verdict serves every weak constraint of the same level and
// weight as the one before it.
void MODELGENERATOR::forceEveryExpensiveWeakConstraint(INTERPRETATION& I) {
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
    noteWalk(I);
}

void MODELGENERATOR::noteWalk(const INTERPRETATION& I) {
    weakCostTables.walkedCost = I.cost;
    weakCostTables.walkedUndone = I.levelsUndone;
}

// The levels above the current one each walk on their own when the search
// returns to them, as this one does now.
void MODELGENERATOR::forceAfterLowerBound(INTERPRETATION& I) {
    forceEveryExpensiveWeakConstraint(I);
    weakCostTables.boundWalked = weakCostTables.bestCostChanges;
}

// Outside the search (no trail) or after a bound change that no full walk
// followed, every weak constraint is read. Otherwise only those too expensive
// now but not at the level's opening cost, which the cost trail gives back,
// or at the last walk's; they are forced in id order, as the full walk would,
// from a bit set.
void MODELGENERATOR::forceExpensiveWeakConstraints(INTERPRETATION& I) {
    WeakCostTables& t = weakCostTables;
    if (!I.recording || !t.severalWeights || t.boundWalked != t.bestCostChanges ||
        t.byWeight.size() != weakConstraints->size())
        return forceEveryExpensiveWeakConstraint(I);
    COST& opened = t.levelStartCost;
    opened = I.cost;
    for (size_t i = I.costTrail.size(); i-- > 0;) {
        const INTERPRETATION::CostRecord& r = I.costTrail[i];
        if (r.level < 0) break;
        opened.words[r.level - 1] = r.oldWord;
    }
    // Costs only grow along a path, so the later of the two is the larger word by word.
    if (t.walkedUndone == I.levelsUndone)
        for (size_t l = 0; l < opened.words.size(); ++l)
            opened.words[l] = std::max(opened.words[l], t.walkedCost.words[l]);
    // The band of each level: from the first weight too expensive now to the
    // first one too expensive at `opened`; the ends are tried first, which
    // settles a level of one weight at once.
    const uint32_t* const ids = t.byWeight.data();
    size_t banded = 0;
    for (unsigned level = 1; level < t.levelStart.size(); ++level) {
        auto firstExpensive = [&](uint32_t from, uint32_t to, const COST& cost) {
            auto cheap = [&](uint32_t id) { return !tooExpensive(cost, level, t.weakCosts[id].weight); };
            if (from == to || !cheap(ids[from])) return from;
            if (cheap(ids[to - 1])) return to;
            return (uint32_t)(std::partition_point(ids + from + 1, ids + to - 1, cheap) - ids);
        };
        const uint32_t from = firstExpensive(t.levelStart[level - 1], t.levelStart[level], I.cost);
        const uint32_t to = firstExpensive(from, t.levelStart[level], opened);
        t.bands[level - 1] = {from, to};
        banded += to - from;
    }
    // Reading all of them in place costs less than collecting them.
    if (banded == t.byWeight.size()) return forceEveryExpensiveWeakConstraint(I);
    uint64_t* const forced = t.forced.data();
    size_t lowest = t.forced.size(), highest = 0;
    for (const auto& [from, to] : t.bands)
        for (const uint32_t* p = ids + from; p != ids + to; ++p) {
            const GWEAKCONSTRAINT& w = (*weakConstraints)[*p];
            if (w.satisfied || w.undefinedPositive + w.undefinedNegative != 1) continue;
            forced[*p / 64] |= uint64_t(1) << (*p % 64);
            lowest = std::min<size_t>(lowest, *p / 64);
            highest = std::max<size_t>(highest, *p / 64);
        }
    for (size_t word = lowest; word <= highest; ++word)
        for (uint64_t bits = forced[word]; bits != 0; bits &= bits - 1)
            propagateWeakConstraint((*weakConstraints)[word * 64 + (unsigned)__builtin_ctzll(bits)], I);
    if (lowest <= highest) std::fill(forced + lowest, forced + highest + 1, 0);
    noteWalk(I);
}

// Every caller has just read one open literal in the counts, and the walks
// only queue values, which leaves the counts as they are.
void MODELGENERATOR::propagateWeakConstraint(const GWEAKCONSTRAINT& w, INTERPRETATION& I) {
    forceLiteral(w.body, w.undefinedPositive != 1, I);
}
