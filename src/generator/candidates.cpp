#include "generator/candidates.h"

#include <algorithm>
#include <iostream>

#include "model/exit.h"
#include "driver/options.h"
#include "generator/modelgenerator.h"

static int sign(int64_t x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

int32_t combineValuePair(unsigned kind, int32_t a, int32_t b) {
    const uint32_t x = (uint32_t)a, y = (uint32_t)b, sum = x + y, product = x * y;
    switch (kind) {
        case 0:
            return (int32_t)sum;
        case 1:
            return (int32_t)product;
        case 2:
            if (a >= 0 && b >= 0) return (int32_t)(sum + 1024u * product);
            return (int32_t)sum < 0 ? (int32_t)sum : (int32_t)(sum - 1024u * product);
        case 3:
            return (int32_t)((x + 1) * (y + 1));
        case 4:
            return (int32_t)(2 * x + y);
        case 5:
            return std::min(a, b);
        case 6:
            return std::max(a, b);
        case 7:
            return (int32_t)((uint32_t)std::min(a, b) + 2 * sum);
        case 8:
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
        case 0:
            return a + b;
        case 1:
            return a * b;
        case 2:
            return a * b * 1024u + a + b;
        case 3:
            return counter ? (a + 1) * (b + 1) : a * b;
        case 4:
            return 2 * a + b;
        case 5:
        case 6:
            return w;
        case 7:
            return w + 2 * a + 2 * b;
        case 8:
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

// The record that kinds 5 to 8 take fields from.
static const HEURISTICVALUE& pickedRecord(const std::vector<unsigned>& criteria, unsigned kind,
                                          const CANDIDATE& candidate) {
    const HEURISTICVALUE &a = candidate.values, &b = candidate.complementValues;
    return kind == 5 || kind == 7 || kind == 8 ? pick(criteria, a, b, false)
           : kind == 6                         ? pick(criteria, a, b, true)
                                               : a;
}

// One counter of the merged record, without merging the others.
static int32_t mergedCounter(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& candidate,
                             int32_t HEURISTICVALUE::*counter) {
    const HEURISTICVALUE& w = pickedRecord(criteria, kind, candidate);
    return (int32_t)mergeField(kind, (uint32_t)(candidate.values.*counter),
                               (uint32_t)(candidate.complementValues.*counter), (uint32_t)(w.*counter), true);
}

void combineHeuristicValues(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& candidate,
                            HEURISTICVALUE& out) {
    const HEURISTICVALUE &a = candidate.values, &b = candidate.complementValues;
    const HEURISTICVALUE& w = pickedRecord(criteria, kind, candidate);
    for (auto counter : HEURISTICVALUE::counters)
        out.*counter = (int32_t)mergeField(kind, (uint32_t)(a.*counter), (uint32_t)(b.*counter),
                                           (uint32_t)(w.*counter), true);
    mergeCost(kind, a.violatedCost, b.violatedCost, w.violatedCost, out.violatedCost);
    mergeCost(kind, a.satisfiedCost, b.satisfiedCost, w.satisfiedCost, out.satisfiedCost);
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
    switch (criterion) {
        case 0:
            return weighted(1, 0, 0);
        case 1:
            return differInFirstZero() ? 0 : weighted(1, 0, 0);
        case 2:
            return weighted(0, 1, 0);
        case 3:
            return differInFirstZero() ? 0 : weighted(0, 1, 0);
        case 4:
            return weighted(0, 0, 1);
        case 5:
            return differInFirstZero() ? 0 : weighted(0, 0, 1);
        case 14:
            return weighted(1, 2, 1);
        case 16: {
            auto closedMinusBodies = [](const HEURISTICVALUE& x) {
                return x.closedRulesSatisfied - x.bodiesTrue;
            };
            return sign(merged(a, closedMinusBodies) - merged(b, closedMinusBodies));
        }
        case 29:
            return weighted(1, 24, 4);
        case 30:
            return weighted(1, 8, 2);
        case 31:
            return weighted(1, 3, 1);
        case 33:
            return weighted(4, 5, 2);
        case 34:
            return weighted(9, 7, 3);
        case 37: {
            auto ratio = [](const HEURISTICVALUE& x) { return (int32_t)supportRatio(x); };
            return sign(merged(a, ratio) - merged(b, ratio));
        }
        case 6:
            return counterOrder(&HEURISTICVALUE::rulesSatisfied);
        case 9:
            return counterOrder(&HEURISTICVALUE::mbtResolved);
        case 10:
            return counterOrder(&HEURISTICVALUE::mbtResolved2);
        case 11:
            return counterOrder(&HEURISTICVALUE::mbtLeft3);
        case 13:
            return (mergedCounter(criteria, kind, a, &HEURISTICVALUE::mbtResolved) != 0) -
                   (mergedCounter(criteria, kind, b, &HEURISTICVALUE::mbtResolved) != 0);
        case 15:
            return counterOrder(&HEURISTICVALUE::closedRulesSatisfied);
        case 21:
            return counterOrder(&HEURISTICVALUE::atomsAssigned);
        case 7:
        case 8:
        case 12:
            records();
            return compareHeuristicValues(criterion, scratchA, scratchB);
        default:
            std::cerr << criterion << ": Invalid heuristic comparison index.\n";
            terminate(1);
    }
}

// ---- the list ----

LOOKAHEAD::LOOKAHEAD(MODELGENERATOR* generator, int capacity, unsigned levels)
    : generator(generator),
      best((size_t)std::max(capacity, 0) + 1,
           CANDIDATE{0, false, HEURISTICVALUE(levels), false, HEURISTICVALUE(levels)}),
      capacity(std::max(capacity, 0)),
      scratchNew(levels),
      scratchListed(levels) {}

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

// The new candidate is built in the spare slot after the list and rotated
// into place; a candidate pushed out of a full list becomes the spare slot.
void LOOKAHEAD::insertCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                                const HEURISTICVALUE* complement) {
    CANDIDATE& n = best[length];
    n.atom = atom;
    n.negative = negative;
    n.values = own;
    n.hasComplement = complement != nullptr;
    if (complement) n.complementValues = *complement;
    if (length == 0 || compare(n, best[length - 1]) < 0) {
        if (length < capacity) ++length;
        return;
    }
    int at = 0;
    while (compare(n, best[at]) < 0) ++at;
    std::rotate(best.begin() + at, best.begin() + length, best.begin() + length + 1);
    if (length < capacity) ++length;
}

void LOOKAHEAD::popFront() {
    std::rotate(best.begin(), best.begin() + 1, best.begin() + length);
    --length;
}
