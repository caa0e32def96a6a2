// HEURISTICVALUE: the event counters that propagation bumps and a look-ahead
// keeps as a literal's score, their arithmetic, and compareHeuristicValues,
// which compares two records by one numbered criterion. The combination of a
// literal's own record with its complement's, number by number, by a
// CombinationKind: combineValuePair, with combinePair and mergeField inline.
//
// The two cost vectors have one word per weak-constraint level and no words in
// a program without levels; their comparisons then never decide.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/interpretation.h"

struct HEURISTICVALUE {
    int32_t mbtResolved = 0;           // must-be-true atoms that became true
    int32_t mbtResolved2 = 0;          // of those, with support count 2 at that moment
    int32_t mbtLeft3 = 0;              // resolved with support count 3, or dropped from 3 to 2
    int32_t mbtNew = 0;                // atoms that became must-be-true
    int32_t mbtEntered2 = 0;           // entered must-be-true with support 2, or dropped to 2
    int32_t mbtEntered3 = 0;           // entered must-be-true with support 3, or dropped to 3
    int32_t rulesSatisfied = 0;        // rules and constraints that became satisfied
    int32_t closedRulesSatisfied = 0;  // of those, constraints and rules without open head or body
    int32_t bodiesTrue = 0;            // rule bodies that became true, heads that became all false
    int32_t atomsAssigned = 0;         // atoms that received a value while undefined
    int32_t supportingRules = 0;       // true-head rules of non-hcf components whose body became true
    int32_t trueInNonHCF = 0;          // atoms made true in cyclic components with head-head edges
    COST violatedCost;                 // the cost after the look-ahead; lower is better
    COST satisfiedCost;                // weights of weak constraints satisfied; higher is better

    // The twelve counters, in declaration order.
    static constexpr int32_t HEURISTICVALUE::*counters[] = {
        &HEURISTICVALUE::mbtResolved,     &HEURISTICVALUE::mbtResolved2,
        &HEURISTICVALUE::mbtLeft3,        &HEURISTICVALUE::mbtNew,
        &HEURISTICVALUE::mbtEntered2,     &HEURISTICVALUE::mbtEntered3,
        &HEURISTICVALUE::rulesSatisfied,  &HEURISTICVALUE::closedRulesSatisfied,
        &HEURISTICVALUE::bodiesTrue,      &HEURISTICVALUE::atomsAssigned,
        &HEURISTICVALUE::supportingRules, &HEURISTICVALUE::trueInNonHCF};

    // The twelve counters as an array in the order of `counters`, and back
    // from any such array (the look-ahead cache keeps them in 16 bits);
    // field by field, so that a copy is a few moves.
    std::array<int32_t, 12> counterValues() const {
        return {mbtResolved, mbtResolved2,  mbtLeft3,        mbtNew,
                mbtEntered2, mbtEntered3,   rulesSatisfied,  closedRulesSatisfied,
                bodiesTrue,  atomsAssigned, supportingRules, trueInNonHCF};
    }
    template <class Count>
    void setCounters(const std::array<Count, 12>& v) {
        mbtResolved = v[0], mbtResolved2 = v[1], mbtLeft3 = v[2], mbtNew = v[3];
        mbtEntered2 = v[4], mbtEntered3 = v[5], rulesSatisfied = v[6], closedRulesSatisfied = v[7];
        bodiesTrue = v[8], atomsAssigned = v[9], supportingRules = v[10], trueInNonHCF = v[11];
    }

    HEURISTICVALUE() = default;
    explicit HEURISTICVALUE(unsigned levels) : violatedCost(levels), satisfiedCost(levels) {}

    // Zeroes every counter and cost word; inline, as every look-ahead starts with it.
    void reset() {
        setCounters(std::array<int32_t, 12>{});
        std::fill(violatedCost.words.begin(), violatedCost.words.end(), 0u);
        std::fill(satisfiedCost.words.begin(), satisfiedCost.words.end(), 0u);
    }
    // Every counter and cost word times `factor`.
    HEURISTICVALUE operator*(int32_t factor) const;
    // Field by field; cost words level by level when both records have them.
    HEURISTICVALUE operator+(const HEURISTICVALUE& other) const;
    HEURISTICVALUE operator*(const HEURISTICVALUE& other) const;
    // Adds 1 to each counter; the costs stay.
    HEURISTICVALUE& increment();
};

// Net decrease of must-be-true atoms, and its parts for support counts 2 and 3.
inline int32_t mbtDecrease(const HEURISTICVALUE& x) {
    return x.mbtResolved - x.mbtNew;
}
inline int32_t mbtDecrease2(const HEURISTICVALUE& x) {
    return x.mbtResolved2 - x.mbtEntered2;
}
inline int32_t mbtDecrease3(const HEURISTICVALUE& x) {
    return x.mbtLeft3 - x.mbtEntered3;
}
// Supporting rules per atom made true in non-hcf components, in unsigned arithmetic.
inline uint32_t supportRatio(const HEURISTICVALUE& x) {
    return (uint32_t)x.supportingRules * 1000u / ((uint32_t)x.trueInNonHCF + 1u);
}

// What a look-ahead criterion measures; larger is better unless said otherwise.
enum class CriterionMeasure : uint8_t {
    WEIGHTED_DECREASE,    // w0 * mbtDecrease + w2 * mbtDecrease2 + w4 * mbtDecrease3
    COUNTER,              // one counter
    RESOLVED_AT_ALL,      // whether mbtResolved is non-zero
    CLOSED_MINUS_BODIES,  // closedRulesSatisfied - bodiesTrue
    SUPPORT_RATIO,        // supportRatio
    VIOLATED_COST,        // violatedCost, lower is better
    SATISFIED_COST,       // satisfiedCost
    CHAIN,                // criteria 0, 2, 4, 15, 7, 8, 9, 10, 11 in turn; a wins when none decides
};

// One row of the criterion table, read by both comparisons: of plain records
// (compareHeuristicValues) and of records merged with their complements
// (compareCombinedCandidates), whose weights differ in sign for some criteria.
struct CriterionRow {
    unsigned criterion;
    CriterionMeasure measure;
    bool guarded;                      // undecided when exactly one side resolved no must-be-true atom
    int64_t weights[3];                // WEIGHTED_DECREASE on plain records
    int64_t combinedWeights[3];        // WEIGHTED_DECREASE on merged values
    int32_t HEURISTICVALUE::*counter;  // COUNTER
};
// The row of a criterion below 1000; null for a number that is no criterion.
const CriterionRow* criterionRow(unsigned criterion);
// Ends the run with "<n>: Invalid heuristic comparison index." and exit status 1.
[[noreturn]] void invalidCriterion(unsigned criterion);

// Positive when `a` is better by `criterion`, negative when `b` is, 0 when
// the criterion does not decide. A criterion of 1000 or more is the negation
// of criterion - 1000. An unknown criterion ends the run with
// "<n>: Invalid heuristic comparison index." and exit status 1.
int compareHeuristicValues(unsigned criterion, const HEURISTICVALUE& a, const HEURISTICVALUE& b);

// How a candidate's own look-ahead record (a) and its complement's (b) merge
// (--combinecomplpt, --combineheuristic): the value of combineValuePair.
enum CombinationKind : unsigned {
    COMBINE_SUM = 0,                    // a + b
    COMBINE_PRODUCT = 1,                // a * b
    COMBINE_SUM_AND_PRODUCT = 2,        // a + b + 1024ab, with a sign rule
    COMBINE_INCREMENTED_PRODUCT = 3,    // (a + 1)(b + 1)
    COMBINE_OWN_TWICE = 4,              // 2a + b
    COMBINE_WORSE = 5,                  // min
    COMBINE_BETTER = 6,                 // max
    COMBINE_WORSE_PLUS_TWICE_SUM = 7,   // min + 2(a + b)
    COMBINE_WORSE_PLUS_THRICE_SUM = 8,  // min + 3(a + b)
    COMBINATION_KIND_COUNT
};

// Any kind not listed gives 0. Signed 32-bit arithmetic that wraps.
int32_t combineValuePair(unsigned kind, int32_t a, int32_t b);

// Inlined into the key computation of every listed candidate.
[[gnu::always_inline]] inline int32_t combinePair(unsigned kind, int32_t a, int32_t b) {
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
[[gnu::always_inline]] inline uint32_t mergeField(unsigned kind, uint32_t a, uint32_t b, uint32_t w,
                                                  bool counter) {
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
