#include "generator/heuristicvalue.h"

#include <iostream>

#include "model/exit.h"

// Applies `op` to each of the twelve counters of the three records in step.
template <class OP>
static void eachCounter(HEURISTICVALUE& out, const HEURISTICVALUE& a, const HEURISTICVALUE& b, OP op) {
    for (auto counter : HEURISTICVALUE::counters) out.*counter = op(a.*counter, b.*counter);
}

template <class OP>
static void eachWord(COST& out, const COST& a, const COST& b, OP op) {
    if (a.count() != b.count()) return;
    for (unsigned l = 0; l < a.count(); ++l) out.words[l] = op(a.words[l], b.words[l]);
}

void HEURISTICVALUE::reset() {
    eachCounter(*this, *this, *this, [](int32_t, int32_t) { return 0; });
    for (uint32_t& w : violatedCost.words) w = 0;
    for (uint32_t& w : satisfiedCost.words) w = 0;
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

static int sign(int64_t x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

int compareHeuristicValues(unsigned criterion, const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    if (criterion >= 1000) return -compareHeuristicValues(criterion - 1000, a, b);
    // A weighted sum w0*q0 + w2*q2 + w4*q4 compared as a difference.
    auto weighted = [&](int64_t w0, int64_t w2, int64_t w4) {
        auto f = [&](const HEURISTICVALUE& x) {
            return w0 * mbtDecrease(x) + w2 * mbtDecrease2(x) + w4 * mbtDecrease3(x);
        };
        return (int)sign(f(a) - f(b));
    };
    const bool resolvedGuard = (a.mbtResolved == 0) == (b.mbtResolved == 0);
    switch (criterion) {
        case 0:
            return weighted(1, 0, 0);
        case 1:
            return resolvedGuard ? weighted(1, 0, 0) : 0;
        case 2:
            return weighted(0, 1, 0);
        case 3:
            return resolvedGuard ? weighted(0, 1, 0) : 0;
        case 4:
            return weighted(0, 0, 1);
        case 5:
            return resolvedGuard ? weighted(0, 0, 1) : 0;
        case 6:
            return sign((int64_t)a.rulesSatisfied - b.rulesSatisfied);
        case 7:
            return compareCosts(a.violatedCost, b.violatedCost, false);
        case 8:
            return compareCosts(a.satisfiedCost, b.satisfiedCost, true);
        case 9:
            return sign((int64_t)a.mbtResolved - b.mbtResolved);
        case 10:
            return sign((int64_t)a.mbtResolved2 - b.mbtResolved2);
        case 11:
            return sign((int64_t)a.mbtLeft3 - b.mbtLeft3);
        case 12:
            for (unsigned next : {0u, 2u, 4u, 15u, 7u, 8u, 9u, 10u, 11u})
                if (int result = compareHeuristicValues(next, a, b)) return result;
            return 1;
        case 13:
            return (a.mbtResolved != 0) - (b.mbtResolved != 0);
        case 14:
            return -weighted(1, 2, 1);
        case 15:
            return sign((int64_t)a.closedRulesSatisfied - b.closedRulesSatisfied);
        case 16:
            return sign(((int64_t)a.closedRulesSatisfied - a.bodiesTrue) -
                        ((int64_t)b.closedRulesSatisfied - b.bodiesTrue));
        case 21:
            return sign((int64_t)a.atomsAssigned - b.atomsAssigned);
        case 29:
            return weighted(1, -24, -4);
        case 30:
            return weighted(1, -8, -2);
        case 31:
            return weighted(1, -3, -1);
        case 33:
            return weighted(4, -5, -2);
        case 34:
            return weighted(9, -7, -3);
        case 37: {
            uint32_t ra = supportRatio(a), rb = supportRatio(b);
            return ra > rb ? 1 : ra < rb ? -1 : 0;
        }
        default:
            std::cerr << criterion << ": Invalid heuristic comparison index.\n";
            terminate(1);
    }
}
