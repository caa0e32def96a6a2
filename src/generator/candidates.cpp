#include "generator/candidates.h"

#include <algorithm>
#include <iostream>

#include "generator/modelgenerator.h"
#include "model/exit.h"
#include "model/settings.h"

static int sign(int64_t x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

int32_t combineValuePair(unsigned kind, int32_t a, int32_t b) {
    const uint32_t x = (uint32_t)a, y = (uint32_t)b, sum = x + y, product = x * y;
    switch (kind) {
        case COMBINE_SUM:
            return (int32_t)sum;
        case COMBINE_PRODUCT:
            return (int32_t)product;
        case COMBINE_SUM_AND_PRODUCT:
            if (a >= 0 && b >= 0) return (int32_t)(sum + 1024u * product);
            return (int32_t)sum < 0 ? (int32_t)sum : (int32_t)(sum - 1024u * product);
        case COMBINE_INCREMENTED_PRODUCT:
            return (int32_t)((x + 1) * (y + 1));
        case COMBINE_OWN_TWICE:
            return (int32_t)(2 * x + y);
        case COMBINE_WORSE:
            return std::min(a, b);
        case COMBINE_BETTER:
            return std::max(a, b);
        case COMBINE_WORSE_PLUS_TWICE_SUM:
            return (int32_t)((uint32_t)std::min(a, b) + 2 * sum);
        case COMBINE_WORSE_PLUS_THRICE_SUM:
            return (int32_t)((uint32_t)std::min(a, b) + 3 * sum);
        default:
            return 0;
    }
}

// One field of a merged record from the fields a, b and w (w from the worse
// or better record of kinds 5 to 8). The increment of kind 3 touches only the
// counters, so its cost words are plain products.
static uint32_t mergeField(unsigned kind, uint32_t a, uint32_t b, uint32_t w, bool counter) {
    switch (kind) {
        case COMBINE_SUM:
            return a + b;
        case COMBINE_PRODUCT:
            return a * b;
        case COMBINE_SUM_AND_PRODUCT:
            return a * b * 1024u + a + b;
        case COMBINE_INCREMENTED_PRODUCT:
            return counter ? (a + 1) * (b + 1) : a * b;
        case COMBINE_OWN_TWICE:
            return 2 * a + b;
        case COMBINE_WORSE:
        case COMBINE_BETTER:
            return w;
        case COMBINE_WORSE_PLUS_TWICE_SUM:
            return w + 2 * a + 2 * b;
        case COMBINE_WORSE_PLUS_THRICE_SUM:
            return w + 3 * a + 3 * b;
        default:
            return 0;
    }
}

// The worse (or better) of two records by the first criterion that decides;
// undecided gives a for the worse and b for the better.
static const HEURISTICVALUE& pick(const std::vector<unsigned>& criteria, const HEURISTICVALUE& a,
                                  const HEURISTICVALUE& b, bool better) {
    for (unsigned criterion : criteria) {
        const int bAgainstA = compareHeuristicValues(criterion, b, a);
        if (bAgainstA != 0) return (bAgainstA > 0) == better ? b : a;
    }
    return better ? b : a;
}

static void mergeCost(unsigned kind, const COST& a, const COST& b, const COST& w, COST& out) {
    out.words = a.words;
    if (a.count() != b.count() || a.count() != w.count()) return;
    for (unsigned l = 0; l < a.count(); ++l)
        out.words[l] = mergeField(kind, a.words[l], b.words[l], w.words[l], false);
}

// The record that kinds 5 to 8 take fields from, of a candidate with the
// own record a and the complement record b.
static const HEURISTICVALUE& pickedRecord(const std::vector<unsigned>& criteria, unsigned kind,
                                          const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    switch (kind) {
        case COMBINE_WORSE:
        case COMBINE_WORSE_PLUS_TWICE_SUM:
        case COMBINE_WORSE_PLUS_THRICE_SUM:
            return pick(criteria, a, b, false);
        case COMBINE_BETTER:
            return pick(criteria, a, b, true);
        default:
            return a;
    }
}

// One counter of the merged record, without merging the others.
static int32_t mergedCounter(const std::vector<unsigned>& criteria, unsigned kind, const HEURISTICVALUE& a,
                             const HEURISTICVALUE& b, int32_t HEURISTICVALUE::*counter) {
    const HEURISTICVALUE& w = pickedRecord(criteria, kind, a, b);
    return (int32_t)mergeField(kind, (uint32_t)(a.*counter), (uint32_t)(b.*counter), (uint32_t)(w.*counter),
                               true);
}
static int32_t mergedCounter(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& candidate,
                             int32_t HEURISTICVALUE::*counter) {
    return mergedCounter(criteria, kind, candidate.values, candidate.complementValues, counter);
}

void combineHeuristicValues(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& candidate,
                            HEURISTICVALUE& out) {
    const HEURISTICVALUE &a = candidate.values, &b = candidate.complementValues;
    const HEURISTICVALUE& w = pickedRecord(criteria, kind, a, b);
    for (auto counter : HEURISTICVALUE::counters)
        out.*counter = (int32_t)mergeField(kind, (uint32_t)(a.*counter), (uint32_t)(b.*counter),
                                           (uint32_t)(w.*counter), true);
    mergeCost(kind, a.violatedCost, b.violatedCost, w.violatedCost, out.violatedCost);
    mergeCost(kind, a.satisfiedCost, b.satisfiedCost, w.satisfiedCost, out.satisfiedCost);
}

// Word l of a candidate's merged cost vector `cost`, as combineHeuristicValues
// builds it (w is the candidate's picked record).
static uint32_t mergedCostWord(unsigned kind, const CANDIDATE& x, const HEURISTICVALUE& w,
                               COST HEURISTICVALUE::*cost, unsigned l) {
    const COST &a = x.values.*cost, &b = x.complementValues.*cost, &c = w.*cost;
    if (a.count() != b.count() || a.count() != c.count()) return a.words[l];
    return mergeField(kind, a.words[l], b.words[l], c.words[l], false);
}

// The cost criteria of compareHeuristicValues on the merged records of two
// candidates, word by word without building the records.
static int compareMergedCosts(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& a,
                              const CANDIDATE& b, COST HEURISTICVALUE::*cost, bool higherIsBetter) {
    const unsigned levels = (a.values.*cost).count();
    if (levels == 0 || (b.values.*cost).count() < levels) return 0;
    const HEURISTICVALUE &wa = pickedRecord(criteria, kind, a.values, a.complementValues),
                         &wb = pickedRecord(criteria, kind, b.values, b.complementValues);
    for (unsigned l = levels; l-- > 0;) {
        const uint32_t x = mergedCostWord(kind, a, wa, cost, l), y = mergedCostWord(kind, b, wb, cost, l);
        if (x != y) return (x < y) == higherIsBetter ? -1 : 1;
    }
    return 0;
}

int compareCombinedCandidates(const std::vector<unsigned>& criteria, unsigned criterion, unsigned kind,
                              const CANDIDATE& a, const CANDIDATE& b, HEURISTICVALUE& scratchA,
                              HEURISTICVALUE& scratchB) {
    if (criterion >= 1000)
        return -compareCombinedCandidates(criteria, criterion - 1000, kind, a, b, scratchA, scratchB);
    // A quantity of the own record merged with the same quantity of the complement record.
    auto merged = [kind](const CANDIDATE& x, int32_t (*quantity)(const HEURISTICVALUE&)) {
        return (int64_t)combineValuePair(kind, quantity(x.values), quantity(x.complementValues));
    };
    auto weighted = [&](int64_t w0, int64_t w2, int64_t w4) {
        auto f = [&](const CANDIDATE& x) {
            return w0 * merged(x, mbtDecrease) + w2 * merged(x, mbtDecrease2) + w4 * merged(x, mbtDecrease3);
        };
        return sign(f(a) - f(b));
    };
    auto records = [&] {
        combineHeuristicValues(criteria, kind, a, scratchA);
        combineHeuristicValues(criteria, kind, b, scratchB);
    };
    // The criteria that compare one counter of the merged records.
    auto counterOrder = [&](int32_t HEURISTICVALUE::*counter) {
        return sign((int64_t)mergedCounter(criteria, kind, a, counter) -
                    mergedCounter(criteria, kind, b, counter));
    };
    auto differInFirstZero = [&] {
        return (mergedCounter(criteria, kind, a, &HEURISTICVALUE::mbtResolved) == 0) !=
               (mergedCounter(criteria, kind, b, &HEURISTICVALUE::mbtResolved) == 0);
    };
    const CriterionRow* row = criterionRow(criterion);
    if (!row) invalidCriterion(criterion);
    switch (row->measure) {
        case CriterionMeasure::WEIGHTED_DECREASE: {
            if (row->guarded && differInFirstZero()) return 0;
            const int64_t* w = row->combinedWeights;
            return weighted(w[0], w[1], w[2]);
        }
        case CriterionMeasure::COUNTER:
            return counterOrder(row->counter);
        case CriterionMeasure::RESOLVED_AT_ALL:
            return (mergedCounter(criteria, kind, a, &HEURISTICVALUE::mbtResolved) != 0) -
                   (mergedCounter(criteria, kind, b, &HEURISTICVALUE::mbtResolved) != 0);
        case CriterionMeasure::CLOSED_MINUS_BODIES: {
            auto closedMinusBodies = [](const HEURISTICVALUE& x) {
                return x.closedRulesSatisfied - x.bodiesTrue;
            };
            return sign(merged(a, closedMinusBodies) - merged(b, closedMinusBodies));
        }
        case CriterionMeasure::SUPPORT_RATIO: {
            auto ratio = [](const HEURISTICVALUE& x) { return (int32_t)supportRatio(x); };
            return sign(merged(a, ratio) - merged(b, ratio));
        }
        case CriterionMeasure::VIOLATED_COST:
            return compareMergedCosts(criteria, kind, a, b, &HEURISTICVALUE::violatedCost, false);
        case CriterionMeasure::SATISFIED_COST:
            return compareMergedCosts(criteria, kind, a, b, &HEURISTICVALUE::satisfiedCost, true);
        // The chain criterion compares the merged records.
        case CriterionMeasure::CHAIN:
            records();
            return compareHeuristicValues(criterion, scratchA, scratchB);
    }
    invalidCriterion(criterion);
}

// ---- comparison by keys ----
//
// Most criteria compare merged values as the difference of one number per
// candidate; for those the number can be computed once per candidate and
// compared as is. The exceptions: the guarded criteria (their ties depend on
// both candidates), the chain (it never ties), and the cost criteria of
// records that carry cost words.

bool orderedByKey(const std::vector<unsigned>& criteria, size_t compared, bool withCosts) {
    auto row = [](unsigned criterion) {
        while (criterion >= 1000) criterion -= 1000;
        return criterionRow(criterion);
    };
    // The worse or better record of kinds 5 to 8 walks the whole list.
    for (unsigned criterion : criteria)
        if (!row(criterion)) return false;
    for (size_t i = 0; i < compared; ++i) {
        const CriterionRow* r = row(criteria[i]);
        if (r->guarded || r->measure == CriterionMeasure::CHAIN) return false;
        const bool cost =
            r->measure == CriterionMeasure::VIOLATED_COST || r->measure == CriterionMeasure::SATISFIED_COST;
        if (cost && withCosts) return false;
    }
    return true;
}

int64_t mergedKey(const std::vector<unsigned>& criteria, const CriterionRow& row, unsigned kind,
                  const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    auto merged = [&](int32_t (*quantity)(const HEURISTICVALUE&)) {
        return (int64_t)combineValuePair(kind, quantity(a), quantity(b));
    };
    switch (row.measure) {
        case CriterionMeasure::WEIGHTED_DECREASE: {
            const int64_t* w = row.combinedWeights;
            return w[0] * merged(mbtDecrease) + w[1] * merged(mbtDecrease2) + w[2] * merged(mbtDecrease3);
        }
        case CriterionMeasure::COUNTER:
            return mergedCounter(criteria, kind, a, b, row.counter);
        case CriterionMeasure::RESOLVED_AT_ALL:
            return mergedCounter(criteria, kind, a, b, &HEURISTICVALUE::mbtResolved) != 0;
        case CriterionMeasure::CLOSED_MINUS_BODIES:
            return merged([](const HEURISTICVALUE& x) { return x.closedRulesSatisfied - x.bodiesTrue; });
        case CriterionMeasure::SUPPORT_RATIO:
            return merged([](const HEURISTICVALUE& x) { return (int32_t)supportRatio(x); });
        case CriterionMeasure::VIOLATED_COST:
        case CriterionMeasure::SATISFIED_COST:
        case CriterionMeasure::CHAIN:
            break;
    }
    return 0;
}

int64_t mergedKey(const std::vector<unsigned>& criteria, unsigned criterion, unsigned kind,
                  const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    if (criterion >= 1000) return -mergedKey(criteria, criterion - 1000, kind, a, b);
    const CriterionRow* row = criterionRow(criterion);
    if (!row) invalidCriterion(criterion);
    return mergedKey(criteria, *row, kind, a, b);
}

// ---- the list ----

LOOKAHEAD::LOOKAHEAD(MODELGENERATOR* generator, int capacity, unsigned levels)
    : generator(generator),
      best((size_t)std::max(capacity, 0) + 1,
           CANDIDATE{0, false, HEURISTICVALUE(levels), false, HEURISTICVALUE(levels)}),
      order(best.size()),
      keys(best.size()),
      capacity(std::max(capacity, 0)),
      scratchNew(levels),
      scratchListed(levels) {
    for (size_t i = 0; i < order.size(); ++i) order[i] = (uint32_t)i;
}

void LOOKAHEAD::reset(INTERPRETATION* I) {
    interpretation = I;
    length = 0;
}

int LOOKAHEAD::compare(const CANDIDATE& n, const CANDIDATE& e) {
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    const std::vector<unsigned>& kinds = generator->combinationKinds;
    if (complpt) {
        for (size_t i = 0; i < criteria.size() && i < kinds.size(); ++i)
            if (int r = compareCombinedCandidates(criteria, criteria[i], kinds[i], n, e, scratchNew,
                                                  scratchListed))
                return r;
        return 0;
    }
    for (unsigned criterion : criteria)
        if (int r = compareHeuristicValues(criterion, n.values, e.values)) return r;
    return 0;
}

// The new candidate is built in the spare slot after the list and moved into
// place in the order; a candidate pushed out of a full list becomes the spare slot.
void LOOKAHEAD::insertCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                                const HEURISTICVALUE* complement) {
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    const size_t compared = std::min(criteria.size(), generator->combinationKinds.size());
    if (length == 0) {
        keyed = generator->keyedComparisons && complpt && complement &&
                orderedByKey(criteria, compared, own.violatedCost.count() + own.satisfiedCost.count() != 0);
        if (keyed) planKeys(compared);
    }
    // Every listed candidate carries its keys, so a fill goes by keys throughout.
    keyed = keyed && complement;
    if (keyed) return insertByKeys(atom, negative, own, *complement);
    CANDIDATE& n = best[order[length]];
    n.atom = atom;
    n.negative = negative;
    n.values = own;
    n.hasComplement = complement != nullptr;
    if (complement) n.complementValues = *complement;
    if (length == 0 || compare(n, at(length - 1)) < 0) {
        if (length < capacity) ++length;
        return;
    }
    int at = 0;
    while (compare(n, this->at(at)) < 0) ++at;
    std::rotate(order.begin() + at, order.begin() + length, order.begin() + length + 1);
    if (length < capacity) ++length;
}

// The keys of a fill: one per compared criterion, except the cost criteria,
// which never decide between records without cost words.
void LOOKAHEAD::planKeys(size_t compared) {
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    keyPlan.clear();
    for (size_t i = 0; i < compared; ++i) {
        unsigned criterion = criteria[i];
        bool negated = false;
        for (; criterion >= 1000; criterion -= 1000) negated = !negated;
        const CriterionRow* row = criterionRow(criterion);
        if (row->measure == CriterionMeasure::VIOLATED_COST ||
            row->measure == CriterionMeasure::SATISFIED_COST)
            continue;
        keyPlan.push_back({row, generator->combinationKinds[i], negated});
    }
}

// insertCandidate with the comparisons on keys: the new candidate's keys are
// computed as far as a comparison needs them, and its records are copied only
// when it is listed.
void LOOKAHEAD::insertByKeys(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                             const HEURISTICVALUE& complement) {
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    const size_t compared = keyPlan.size();
    newKeys.resize(compared);
    size_t known = 0;
    auto key = [&](size_t i) {
        for (; known <= i; ++known) {
            const KEYSTEP& step = keyPlan[known];
            const int64_t k = mergedKey(criteria, *step.row, step.kind, own, complement);
            newKeys[known] = step.negated ? -k : k;
        }
        return newKeys[i];
    };
    auto against = [&](int position) {
        const std::vector<int64_t>& listed = keys[order[position]];
        for (size_t i = 0; i < compared; ++i)
            if (const int64_t k = key(i); k != listed[i]) return k > listed[i] ? 1 : -1;
        return 0;
    };
    int at = 0;
    if (length == 0 || against(length - 1) < 0) {
        if (length == capacity) return;
        at = length;
    } else {
        while (against(at) < 0) ++at;
    }
    const uint32_t slot = order[length];
    CANDIDATE& n = best[slot];
    n.atom = atom;
    n.negative = negative;
    n.values = own;
    n.hasComplement = true;
    n.complementValues = complement;
    if (compared) key(compared - 1);
    keys[slot].assign(newKeys.begin(), newKeys.begin() + (ptrdiff_t)compared);
    std::rotate(order.begin() + at, order.begin() + length, order.begin() + length + 1);
    if (length < capacity) ++length;
}

void LOOKAHEAD::popFront() {
    std::rotate(order.begin(), order.begin() + 1, order.begin() + length);
    --length;
}
