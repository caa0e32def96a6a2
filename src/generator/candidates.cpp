#include "generator/candidates.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <type_traits>

#include "generator/modelgenerator.h"
#include "model/exit.h"

static int sign(int64_t x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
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

// The record that kinds 5 to 8 take fields from, of a candidate's own record a
// and complement record b.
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
// builds it from the records x and y (w is the candidate's picked record).
static uint32_t mergedCostWord(unsigned kind, const HEURISTICVALUE& x, const HEURISTICVALUE& y,
                               const HEURISTICVALUE& w, COST HEURISTICVALUE::*cost, unsigned l) {
    const COST &a = x.*cost, &b = y.*cost, &c = w.*cost;
    if (a.count() != b.count() || a.count() != c.count()) return a.words[l];
    return mergeField(kind, a.words[l], b.words[l], c.words[l], false);
}

// The cost criteria of compareHeuristicValues on the merged records of two
// candidates, word by word without building the records.
static int compareMergedCosts(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& a,
                              const CANDIDATE& b, COST HEURISTICVALUE::*cost, bool higherIsBetter) {
    const unsigned levels = (a.values.*cost).count();
    if (levels == 0 || (b.values.*cost).count() < levels) return 0;
    const HEURISTICVALUE& wa = pickedRecord(criteria, kind, a.values, a.complementValues);
    const HEURISTICVALUE& wb = pickedRecord(criteria, kind, b.values, b.complementValues);
    for (unsigned l = levels; l-- > 0;) {
        const uint32_t x = mergedCostWord(kind, a.values, a.complementValues, wa, cost, l),
                       y = mergedCostWord(kind, b.values, b.complementValues, wb, cost, l);
        if (x != y) return (x < y) == higherIsBetter ? -1 : 1;
    }
    return 0;
}

// A criterion that compares one number of the merged records: that number of
// the candidate with the own record x and the complement record y, larger
// being better, and for a guarded criterion whether its merged mbtResolved is
// 0 (computed only then: with kinds 5 to 8 it picks a record by the criteria).
struct ScalarKey {
    int64_t value = 0;
    bool noneResolved = false;
};

// `picks` tells whether the kind may pick a record by the criteria; when it
// cannot, the own record stands for the picked one.
[[gnu::always_inline]] static inline ScalarKey scalarKey(const std::vector<unsigned>& criteria,
                                                         const CriterionRow& row, unsigned kind, bool picks,
                                                         const HEURISTICVALUE& x, const HEURISTICVALUE& y) {
    // A quantity of the own record merged with the same quantity of the complement record.
    auto merged = [&](auto quantity) __attribute__((always_inline)) {
        return (int64_t)combinePair(kind, quantity(x), quantity(y));
    };
    auto counter = [&](int32_t HEURISTICVALUE::*c) __attribute__((always_inline)) {
        if (picks) return (int64_t)mergedCounter(criteria, kind, x, y, c);
        return (int64_t)(int32_t)mergeField(kind, (uint32_t)(x.*c), (uint32_t)(y.*c), (uint32_t)(x.*c), true);
    };
    ScalarKey key;
    switch (row.measure) {
        case CriterionMeasure::WEIGHTED_DECREASE: {
            if (row.guarded) key.noneResolved = counter(&HEURISTICVALUE::mbtResolved) == 0;
            const int64_t* w = row.combinedWeights;
            key.value =
                w[0] * merged(mbtDecrease) + w[1] * merged(mbtDecrease2) + w[2] * merged(mbtDecrease3);
            break;
        }
        case CriterionMeasure::COUNTER:
            key.value = counter(row.counter);
            break;
        case CriterionMeasure::RESOLVED_AT_ALL:
            key.value = counter(&HEURISTICVALUE::mbtResolved) != 0;
            break;
        case CriterionMeasure::CLOSED_MINUS_BODIES:
            key.value = merged([](const HEURISTICVALUE& v) { return v.closedRulesSatisfied - v.bodiesTrue; });
            break;
        case CriterionMeasure::SUPPORT_RATIO:
            key.value = merged([](const HEURISTICVALUE& v) { return (int32_t)supportRatio(v); });
            break;
        default:  // the cost criteria and the chain have no single number
            break;
    }
    return key;
}

int compareCombinedCandidates(const std::vector<unsigned>& criteria, unsigned criterion, unsigned kind,
                              const CANDIDATE& a, const CANDIDATE& b, HEURISTICVALUE& scratchA,
                              HEURISTICVALUE& scratchB) {
    if (criterion >= 1000)
        return -compareCombinedCandidates(criteria, criterion - 1000, kind, a, b, scratchA, scratchB);
    const CriterionRow* row = criterionRow(criterion);
    if (!row) invalidCriterion(criterion);
    switch (row->measure) {
        case CriterionMeasure::VIOLATED_COST:
            return compareMergedCosts(criteria, kind, a, b, &HEURISTICVALUE::violatedCost, false);
        case CriterionMeasure::SATISFIED_COST:
            return compareMergedCosts(criteria, kind, a, b, &HEURISTICVALUE::satisfiedCost, true);
        // The chain criterion compares the merged records.
        case CriterionMeasure::CHAIN:
            combineHeuristicValues(criteria, kind, a, scratchA);
            combineHeuristicValues(criteria, kind, b, scratchB);
            return compareHeuristicValues(criterion, scratchA, scratchB);
        default: {
            const ScalarKey x = scalarKey(criteria, *row, kind, true, a.values, a.complementValues),
                            y = scalarKey(criteria, *row, kind, true, b.values, b.complementValues);
            if (row->guarded && x.noneResolved != y.noneResolved) return 0;
            return sign(x.value - y.value);
        }
    }
}

// ---- the list ----

LOOKAHEAD::LOOKAHEAD(MODELGENERATOR* generator, int capacity, unsigned levels)
    : generator(generator),
      best((size_t)std::max(capacity, 0) + 1,
           CANDIDATE{0, false, HEURISTICVALUE(levels), false, HEURISTICVALUE(levels)}),
      capacity(std::max(capacity, 0)),
      levels(levels),
      scratchNew(levels),
      scratchListed(levels) {
    order.resize(best.size());
    std::iota(order.begin(), order.end(), 0u);
}

void LOOKAHEAD::reset(INTERPRETATION* I) {
    interpretation = I;
    length = 0;
}

LOOKAHEAD::KeyShape LOOKAHEAD::shapeOf(const CriterionRow& row) {
    switch (row.measure) {
        case CriterionMeasure::VIOLATED_COST:
        case CriterionMeasure::SATISFIED_COST:
            return KeyShape::COST;
        case CriterionMeasure::COUNTER:
            return KeyShape::COUNTER;
        case CriterionMeasure::WEIGHTED_DECREASE: {
            const int64_t* w = row.combinedWeights;
            if (row.guarded) return KeyShape::OTHER;
            if (w[0] == 1 && w[1] == 0 && w[2] == 0) return KeyShape::DECREASE;
            if (w[0] == 0 && w[1] == 1 && w[2] == 0) return KeyShape::DECREASE2;
            if (w[0] == 0 && w[1] == 0 && w[2] == 1) return KeyShape::DECREASE3;
            return KeyShape::OTHER;
        }
        default:
            return KeyShape::OTHER;
    }
}

// The key layout of the generator's criterion and kind lists, or none
// (keyed false) when some merged quantity is not the candidate's alone.
// Laid out again only when the lists or the switches changed since the last fill.
void LOOKAHEAD::prepareKeys() {
    Shared& shared = generator->lookaheadPasses.candidateShared;
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    const std::vector<unsigned>& kinds = generator->combinationKinds;
    const bool keyable = generator->options.tuning.keyedComparisons && generator->options.complementLookahead;
    if (!shared.laidOut || keyable != shared.keyable || levels != shared.levels ||
        criteria != shared.criteria || kinds != shared.kinds) {
        shared.laidOut = true;
        shared.keyable = keyable;
        shared.levels = levels;
        shared.criteria = criteria;
        shared.kinds = kinds;
        shared.keyedCriteria.clear();
        shared.keyCount = 0;
        shared.anyGuarded = false;
        shared.mixedKinds = false;
        shared.keyed = keyable;
        for (size_t i = 0; shared.keyed && i < criteria.size() && i < kinds.size(); ++i) {
            const CriterionRow* row = criterionRow(criteria[i] % 1000);
            const bool picks = kinds[i] >= COMBINE_WORSE && kinds[i] <= COMBINE_WORSE_PLUS_THRICE_SUM;
            shared.keyed = row && row->measure != CriterionMeasure::CHAIN && !picks;
            if (!shared.keyed) break;
            const bool cost = row->measure == CriterionMeasure::VIOLATED_COST ||
                              row->measure == CriterionMeasure::SATISFIED_COST;
            const uint32_t count = cost ? levels : row->guarded ? 2 : 1;
            // A cost criterion of a program without levels has no keys, and
            // every candidate computes the keys of the criteria listed.
            if (count == 0) continue;
            shared.keyedCriteria.push_back({shared.keyCount, count, row->guarded,
                                            (criteria[i] / 1000) % 2 == 1, row, kinds[i], shapeOf(*row)});
            shared.keyCount += count;
            shared.anyGuarded = shared.anyGuarded || row->guarded;
            shared.mixedKinds = shared.mixedKinds || kinds[i] != shared.keyedCriteria[0].kind;
        }
    }
    keyed = shared.keyed;
    keyedCriteria = shared.keyedCriteria;
    keyCount = shared.keyCount;
    slotKeys.resize(best.size() * keyCount);
    shared.scratchKeys.resize(keyCount);
    anyGuarded = shared.anyGuarded;
    mixedKinds = shared.mixedKinds;
    if (keyed && generator->reuse.lookaheadCacheOn)
        generator->reuse.keptKeys.prepare(2 * interpretation->value.size(), keyCount);
}

// The keys of one criterion, the kind known when compiled. The records have
// the list's level count (insertCandidate and keepCandidate see to it), so the
// cost words merge level by level, from the highest level down as
// compareMergedCosts reads them; no keyed kind picks a record, so the own
// record stands for the picked one. The keys are stored oriented: larger is
// better, also for the lower-is-better cost and for negated criteria (the
// guard keys excepted).
template <unsigned KIND>
[[gnu::always_inline]] inline void LOOKAHEAD::criterionKeys(const KeyedCriterion& c,
                                                            const HEURISTICVALUE& own,
                                                            const HEURISTICVALUE& complement,
                                                            int64_t* key) const {
    // A quantity of the own record merged with the same quantity of the complement record.
    auto merged = [&](auto quantity) __attribute__((always_inline)) {
        return (int64_t)combinePair(KIND, quantity(own), quantity(complement));
    };
    int64_t value;
    switch (c.shape) {
        case KeyShape::COST: {
            const bool violated = c.row->measure == CriterionMeasure::VIOLATED_COST;
            const COST& a = violated ? own.violatedCost : own.satisfiedCost;
            const COST& b = violated ? complement.violatedCost : complement.satisfiedCost;
            for (unsigned l = levels; l-- > 0;) {
                const int64_t word = mergeField(KIND, a.words[l], b.words[l], a.words[l], false);
                *key++ = violated != c.negated ? -word : word;
            }
            return;
        }
        case KeyShape::DECREASE:
            value = merged(mbtDecrease);
            break;
        case KeyShape::DECREASE2:
            value = merged(mbtDecrease2);
            break;
        case KeyShape::DECREASE3:
            value = merged(mbtDecrease3);
            break;
        case KeyShape::COUNTER: {
            int32_t HEURISTICVALUE::*counter = c.row->counter;
            value = (int32_t)mergeField(KIND, (uint32_t)(own.*counter), (uint32_t)(complement.*counter),
                                        (uint32_t)(own.*counter), true);
            break;
        }
        default: {
            const ScalarKey k = scalarKey(generator->heuristicCriteria, *c.row, KIND, false, own, complement);
            if (c.guarded) *key++ = k.noneResolved;
            value = k.value;
        }
    }
    *key = c.negated ? -value : value;
}

// Calls `f` with the kind as a constant known when compiled
// (std::integral_constant), so that the merge of each quantity is one operation.
template <class F>
[[gnu::always_inline]] static inline void withKind(unsigned kind, F f) {
    switch (kind) {
        case COMBINE_SUM:
            return f(std::integral_constant<unsigned, COMBINE_SUM>{});
        case COMBINE_PRODUCT:
            return f(std::integral_constant<unsigned, COMBINE_PRODUCT>{});
        case COMBINE_SUM_AND_PRODUCT:
            return f(std::integral_constant<unsigned, COMBINE_SUM_AND_PRODUCT>{});
        case COMBINE_INCREMENTED_PRODUCT:
            return f(std::integral_constant<unsigned, COMBINE_INCREMENTED_PRODUCT>{});
        case COMBINE_OWN_TWICE:
            return f(std::integral_constant<unsigned, COMBINE_OWN_TWICE>{});
        default:  // no keyed kind: every merged number is 0
            return f(std::integral_constant<unsigned, COMBINATION_KIND_COUNT>{});
    }
}

// A list of one kind, the common case (--combinecomplpt), dispatches on the
// kind once for all its criteria; a mixed list once per criterion.
void LOOKAHEAD::computeKeys(const HEURISTICVALUE& own, const HEURISTICVALUE& complement, int64_t* out) const {
    if (!mixedKinds && !keyedCriteria.empty()) {
        withKind(keyedCriteria[0].kind, [&](auto kind) {
            for (const KeyedCriterion& c : keyedCriteria)
                criterionKeys<kind()>(c, own, complement, out + c.first);
        });
        return;
    }
    for (const KeyedCriterion& c : keyedCriteria)
        withKind(c.kind, [&](auto kind) { criterionKeys<kind()>(c, own, complement, out + c.first); });
}

template <class KEY>
int LOOKAHEAD::compareKeys(const KEY* x, const int64_t* y) const {
    if (!anyGuarded) {
        for (uint32_t k = 0; k < keyCount; ++k)
            if (x[k] != y[k]) return x[k] > y[k] ? 1 : -1;
        return 0;
    }
    for (const KeyedCriterion& c : keyedCriteria) {
        uint32_t k = c.first;
        if (c.guarded) {
            if (x[k] != y[k]) continue;
            ++k;
        }
        for (; k < c.first + c.count; ++k)
            if (x[k] != y[k]) return x[k] > y[k] ? 1 : -1;
    }
    return 0;
}
template int LOOKAHEAD::compareKeys(const int64_t*, const int64_t*) const;
template int LOOKAHEAD::compareKeys(const int32_t*, const int64_t*) const;

int LOOKAHEAD::compare(const CANDIDATE& n, const CANDIDATE& e) {
    const std::vector<unsigned>& criteria = generator->heuristicCriteria;
    const std::vector<unsigned>& kinds = generator->combinationKinds;
    if (keyed && n.hasKeys && e.hasKeys) return compareKeys(keysOf(n), keysOf(e));
    if (generator->options.complementLookahead) {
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
                                const HEURISTICVALUE* complement, RecordStamps stamps) {
    CANDIDATE& n = best[order[length]];
    const CANDIDATE& last = best[order[std::max(length, 1) - 1]];
    if (length == 0) prepareKeys();
    // Records of another level count than the list's (none in the search) are compared directly.
    if (keyed && complement && ofLevels(own) && ofLevels(*complement)) {
        KeptKeys& kept = generator->reuse.keptKeys;
        const uint32_t literal = 2 * atom + negative,
                       generation = generator->reuse.lookaheadCache.generation();
        if (!candidateKeys(kept, generation, literal, own, *complement, stamps, keysOf(n)))
            kept.store(literal, stamps, generation, keysOf(n));
        n.hasKeys = true;
        // Worse than the last of a full list: dropped before its records are copied.
        if (length == capacity && length > 0 && last.hasKeys && compareKeys(keysOf(n), keysOf(last)) < 0)
            return;
    } else {
        n.hasKeys = false;
    }
    n.atom = atom;
    n.negative = negative;
    n.values = own;
    n.hasComplement = complement != nullptr;
    if (complement) n.complementValues = *complement;
    if (length == 0 || compare(n, last) < 0) {
        if (length < capacity) ++length;
        return;
    }
    int at = 0;
    while (compare(n, best[order[at]]) < 0) ++at;
    std::rotate(order.begin() + at, order.begin() + length, order.begin() + length + 1);
    if (length < capacity) ++length;
}

// ---- kept keys ----

void KeptKeys::prepare(size_t literals, uint32_t keyCount) {
    if (width == keyCount + 2 && words.size() == literals * width) return;
    width = keyCount + 2;
    words.assign(literals * width, 0);
}

void KeptKeys::store(uint32_t literal, RecordStamps stamps, uint32_t generation, const int64_t* keys) {
    if (stamps.own == 0 || stamps.complement == 0) return;
    if (generation != stampsOf) {
        std::fill(words.begin(), words.end(), 0);
        stampsOf = generation;
    }
    for (size_t k = 0; k + 2 < width; ++k)
        if (keys[k] < INT32_MIN || keys[k] > INT32_MAX) return;
    uint32_t* row = words.data() + literal * width;
    row[0] = stamps.own;
    row[1] = stamps.complement;
    for (size_t k = 2; k < width; ++k) row[k] = (uint32_t)(int32_t)keys[k - 2];
}

void LOOKAHEAD::popFront() {
    std::rotate(order.begin(), order.begin() + 1, order.begin() + length);
    --length;
}
