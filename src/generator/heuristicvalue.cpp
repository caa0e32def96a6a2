/*
 * Implements the arithmetic on look-ahead records and decides which of two records is better under
 * a numbered criterion. The operators walk the counters and the cost words through two shared
 * helpers and work in unsigned 32-bit arithmetic, so overflow wraps. A comparison strips the 1000
 * offset, looks the criterion up in a constant table and switches on the measure its row names;
 * one measure calls the comparison again with simpler criteria. The table is the only shared
 * state, and it does not change once built.
 */
#include "generator/heuristicvalue.h"

#include <array>
#include <iostream>

#include "model/exit.h"

// Applies `op` to each of the twelve counters of the three records in step.
template <class OP>
static void eachCounter(HEURISTICVALUE& out, const HEURISTICVALUE& a, const HEURISTICVALUE& b, OP op) {
    // Each counter is read before it is written, so `out` may be the same record as `a` and `b`,
    // as in increment().
    for (auto counter : HEURISTICVALUE::counters) out.*counter = op(a.*counter, b.*counter);
}

// With differing level counts `out` is left alone; in + and * it then still holds the left
// operand's words, because it began as a copy.
template <class OP>
static void eachWord(COST& out, const COST& a, const COST& b, OP op) {
    if (a.count() != b.count()) return;
    for (unsigned l = 0; l < a.count(); ++l) out.words[l] = op(a.words[l], b.words[l]);
}

HEURISTICVALUE HEURISTICVALUE::operator*(int32_t factor) const {
    HEURISTICVALUE out = *this;
    eachCounter(out, *this, *this,
                [factor](int32_t x, int32_t) { return (int32_t)((uint32_t)x * (uint32_t)factor); });
    for (uint32_t& w : out.violatedCost.words) w *= (uint32_t)factor;
    for (uint32_t& w : out.satisfiedCost.words) w *= (uint32_t)factor;
    return out;
}

HEURISTICVALUE HEURISTICVALUE::operator+(const HEURISTICVALUE& other) const {
    HEURISTICVALUE out = *this;
    // decltype(x) lets one lambda serve both the signed counters and the unsigned cost words.
    auto add = [](auto x, auto y) { return (decltype(x))((uint32_t)x + (uint32_t)y); };
    eachCounter(out, *this, other, add);
    eachWord(out.violatedCost, violatedCost, other.violatedCost, add);
    eachWord(out.satisfiedCost, satisfiedCost, other.satisfiedCost, add);
    return out;
}

HEURISTICVALUE HEURISTICVALUE::operator*(const HEURISTICVALUE& other) const {
    HEURISTICVALUE out = *this;
    auto multiply = [](auto x, auto y) { return (decltype(x))((uint32_t)x * (uint32_t)y); };
    eachCounter(out, *this, other, multiply);
    eachWord(out.violatedCost, violatedCost, other.violatedCost, multiply);
    eachWord(out.satisfiedCost, satisfiedCost, other.satisfiedCost, multiply);
    return out;
}

HEURISTICVALUE& HEURISTICVALUE::increment() {
    eachCounter(*this, *this, *this, [](int32_t x, int32_t) { return (int32_t)((uint32_t)x + 1); });
    return *this;
}

// 1 when a's cost is smaller (or, with `higherIsBetter`, larger), -1 the other way, 0 equal or absent;
// the level count of a is used for both.
static int compareCosts(const COST& a, const COST& b, bool higherIsBetter) {
    if (a.count() == 0 || b.count() < a.count()) return 0;
    int order = COST::compare(a, b);
    return higherIsBetter ? order : -order;
}

// Takes 64 bits so that the difference of two 32-bit counters cannot overflow before its sign is
// read.
static int sign(int64_t x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

const CriterionRow* criterionRow(unsigned criterion) {
    using M = CriterionMeasure;
    using H = HEURISTICVALUE;
    // Criteria 1, 3 and 5 repeat 0, 2 and 4 with the guard set. Under 29, decreases of 30, 1 and 1
    // score 30 - 24 - 4 = 2.
    static const CriterionRow rows[] = {
        {0, M::WEIGHTED_DECREASE, false, {1, 0, 0}, {1, 0, 0}, nullptr},
        {1, M::WEIGHTED_DECREASE, true, {1, 0, 0}, {1, 0, 0}, nullptr},
        {2, M::WEIGHTED_DECREASE, false, {0, 1, 0}, {0, 1, 0}, nullptr},
        {3, M::WEIGHTED_DECREASE, true, {0, 1, 0}, {0, 1, 0}, nullptr},
        {4, M::WEIGHTED_DECREASE, false, {0, 0, 1}, {0, 0, 1}, nullptr},
        {5, M::WEIGHTED_DECREASE, true, {0, 0, 1}, {0, 0, 1}, nullptr},
        {6, M::COUNTER, false, {}, {}, &H::rulesSatisfied},
        {7, M::VIOLATED_COST, false, {}, {}, nullptr},
        {8, M::SATISFIED_COST, false, {}, {}, nullptr},
        {9, M::COUNTER, false, {}, {}, &H::mbtResolved},
        {10, M::COUNTER, false, {}, {}, &H::mbtResolved2},
        {11, M::COUNTER, false, {}, {}, &H::mbtLeft3},
        {12, M::CHAIN, false, {}, {}, nullptr},
        {13, M::RESOLVED_AT_ALL, false, {}, {}, nullptr},
        {14, M::WEIGHTED_DECREASE, false, {-1, -2, -1}, {1, 2, 1}, nullptr},
        {15, M::COUNTER, false, {}, {}, &H::closedRulesSatisfied},
        {16, M::CLOSED_MINUS_BODIES, false, {}, {}, nullptr},
        {21, M::COUNTER, false, {}, {}, &H::atomsAssigned},
        {29, M::WEIGHTED_DECREASE, false, {1, -24, -4}, {1, 24, 4}, nullptr},
        {30, M::WEIGHTED_DECREASE, false, {1, -8, -2}, {1, 8, 2}, nullptr},
        {31, M::WEIGHTED_DECREASE, false, {1, -3, -1}, {1, 3, 1}, nullptr},
        {33, M::WEIGHTED_DECREASE, false, {4, -5, -2}, {4, 5, 2}, nullptr},
        {34, M::WEIGHTED_DECREASE, false, {9, -7, -3}, {9, 7, 3}, nullptr},
        {37, M::SUPPORT_RATIO, false, {}, {}, nullptr},
    };
    // A row numbered LIMIT or higher would be written past the end of the lookup array, so a
    // larger criterion needs a larger LIMIT. Unused numbers, such as 17 to 20, stay null.
    static constexpr unsigned LIMIT = 38;  // above the largest criterion
    static const auto byNumber = [] {
        std::array<const CriterionRow*, LIMIT> table{};
        for (const CriterionRow& row : rows) table[row.criterion] = &row;
        return table;
    }();
    return criterion < LIMIT ? byNumber[criterion] : nullptr;
}

void invalidCriterion(unsigned criterion) {
    endWithError(criterion, ": Invalid heuristic comparison index.");
}

// 1006 prefers the record with fewer satisfied rules. The offset comes off one recursion at a
// time, so 2006 negates twice and ranks like 6, and an unknown 1017 is reported as 17.
int compareHeuristicValues(unsigned criterion, const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    if (criterion >= 1000) return -compareHeuristicValues(criterion - 1000, a, b);
    const CriterionRow* row = criterionRow(criterion);
    if (!row) invalidCriterion(criterion);
    switch (row->measure) {
        case CriterionMeasure::WEIGHTED_DECREASE: {
            // Resolved counts of 0 and 3 leave a guarded criterion undecided; 0 and 0, or 2 and 3,
            // go on to the weights.
            if (row->guarded && (a.mbtResolved == 0) != (b.mbtResolved == 0)) return 0;
            const int64_t* w = row->weights;
            auto f = [w](const HEURISTICVALUE& x) {
                return w[0] * mbtDecrease(x) + w[1] * mbtDecrease2(x) + w[2] * mbtDecrease3(x);
            };
            return sign(f(a) - f(b));
        }
        case CriterionMeasure::COUNTER:
            return sign((int64_t)(a.*row->counter) - b.*row->counter);
        case CriterionMeasure::RESOLVED_AT_ALL:
            return (a.mbtResolved != 0) - (b.mbtResolved != 0);
        case CriterionMeasure::CLOSED_MINUS_BODIES:
            // With 5 closed rules and 2 bodies against 4 and 0, the scores are 3 and 4, so b wins.
            return sign(((int64_t)a.closedRulesSatisfied - a.bodiesTrue) -
                        ((int64_t)b.closedRulesSatisfied - b.bodiesTrue));
        case CriterionMeasure::SUPPORT_RATIO: {
            // Three supporting rules with one atom give 3000 / 2 = 1500, which loses to two rules
            // with no atom, 2000. The ratios are compared directly because an unsigned difference
            // has no sign.
            uint32_t ra = supportRatio(a), rb = supportRatio(b);
            return ra > rb ? 1 : ra < rb ? -1 : 0;
        }
        case CriterionMeasure::VIOLATED_COST:
            return compareCosts(a.violatedCost, b.violatedCost, false);
        case CriterionMeasure::SATISFIED_COST:
            return compareCosts(a.satisfiedCost, b.satisfiedCost, true);
        case CriterionMeasure::CHAIN:
            // The first criterion that decides ends the chain; the cost criteria 7 and 8 return 0
            // without levels and so pass the decision on.
            for (unsigned next : {0u, 2u, 4u, 15u, 7u, 8u, 9u, 10u, 11u})
                if (int result = compareHeuristicValues(next, a, b)) return result;
            // On a full tie the argument order decides: swapping two equal records still returns
            // 1, and criterion 1012 returns -1.
            return 1;
    }
    invalidCriterion(criterion);
}

// Kind 2 on 3 and -1 has sum 2 and product -3, giving 2 + 3072 = 3074; on -5 and 3 the sum is
// negative and is returned as it is, -2.
int32_t combineValuePair(unsigned kind, int32_t a, int32_t b) {
    return combinePair(kind, a, b);
}
