// Aggregate propagation: the bounds of the ground aggregate functions follow
// the decisions on their element atoms, and aggregate atoms and their
// elements constrain each other.
//
// Basic idea:
//  - Every ground aggregate function keeps bounds lower <= value <= upper over
//    its decided elements (must-be-true ones count as true): a #count or #sum
//    in its compact record, moved by one element's weight; the other kinds in
//    their function record, through its addDecided. Every word an update may
//    change is saved on the aggregate trail first.
//  - After each update every aggregate atom of the function is compared with
//    its guards [L, U]: bounds inside make it true, bounds outside false, and
//    a contradiction with its value is a conflict.
//  - An aggregate atom that must hold or must not hold while its bounds leave
//    it open looks one step ahead on each undefined element: an element whose
//    truth would settle the atom against its value is false, one whose
//    falsity would is must-be-true, and both is a conflict.
#include <algorithm>
#include <climits>
#include <utility>

#include "generator/aggregatesteps.h"
#include "generator/modelgenerator.h"
#include "model/exit.h"

namespace {

// What the aggregate's value may still be; arithmetic in 64 bits, so that no
// step of the look-ahead overflows.
struct AggregateRange {
    int64_t lo, hi;
};

// The values the guards admit: L <= value <= U, strict guards moved inwards.
struct AggregateGuards {
    int64_t L, U;
};

AggregateGuards guardsOf(const AGGREGATEATOM& A) {
    return {(int64_t)A.lowerGuard.number() + (A.lowerInclusive ? 0 : 1),
            (int64_t)A.upperGuard.number() - (A.upperInclusive ? 0 : 1)};
}

bool certainlyFalse(const AggregateRange& r, AggregateGuards g) {
    return g.U < g.L || r.hi < g.L || g.U < r.lo;
}

bool certainlyTrue(const AggregateRange& r, AggregateGuards g) {
    return g.L <= r.lo && r.hi <= g.U;
}

// Whether the range would settle an atom that must hold (or must not) against that value.
bool settlesAgainst(const AggregateRange& r, AggregateGuards g, bool mustHold) {
    return mustHold ? certainlyFalse(r, g) : certainlyTrue(r, g);
}

using AggregateState = AggregateState;

// The bounds of function f with state s. The function records of #min and
// #max already give an empty #min the value INT_MAX (upper = minTrue) and an
// empty #max INT_MIN (lower = maxTrue).
AggregateRange boundsOf(const AggregateState& s, uint32_t f) {
    if (s.counted()) return {s.lower, s.upper};
    const AGGREGATEFUNCTION& F = groundAggregateFunctions[f];
    return {F.lower, F.upper};
}

// The bounds of a #count, #sum or #times function if one more undefined
// element of weight v were true or false. An undefined element is still part
// of `upper` (and of the open zeros of #times), so removing it is exact.
AggregateRange countedWithElement(const AggregateState& s, int64_t v, bool isTrue) {
    return isTrue ? AggregateRange{s.lower + v, s.upper} : AggregateRange{s.lower, s.upper - v};
}

// Whether settleAggregate finds nothing to do for an atom of value v with
// guards g under the bounds r of a #count or #sum whose weights are at most
// w: a sufficient test on the bounds alone. It spares the look at the
// elements in the many updates that leave an aggregate atom far from being
// settled. An atom that must not hold is safe while even one more true
// element leaves the value below L, or one more false element above U; one
// that must hold while one more of either leaves it inside the guards.
bool settlesNothing(AggregateGuards g, int64_t w, int32_t v, const AggregateRange& r) {
    if (v == VALUE_FALSE) return certainlyFalse(r, g) || r.lo + w < g.L || r.hi - w > g.U;
    if (v == VALUE_UNDEFINED) return !certainlyFalse(r, g) && !certainlyTrue(r, g);
    return g.L <= g.U && r.lo + w <= g.U && r.hi - w >= g.L && (isTrueValue(v) || !certainlyTrue(r, g));
}

// The alarm of one aggregate atom: a pair (X, Y) such that settlesNothing
// holds for the atom whenever lo < X and hi > Y. Each test of settlesNothing
// reads one bound against one limit, except those that rule out a value
// inside the guards, which hold while either bound stays clear of its guard;
// of the two the alarm takes the one with more room at the bounds r. An
// undefined atom may take any value before its alarm is set again, so its
// alarm admits every value's; a must-be-true one may become true, whose
// alarm it admits already.
struct AggregateAlarm {
    int64_t lower, upper;
};

constexpr int64_t ALARM_NEVER = INT64_MAX / 4;

AggregateAlarm alarmOf(AggregateGuards g, int64_t w, int32_t v, const AggregateRange& r) {
    const AggregateAlarm always{-ALARM_NEVER, ALARM_NEVER};
    // Must not hold: quiet while one more true element leaves the value below L, or one more false one above
    // U.
    const AggregateAlarm notHolding = g.U < g.L ? AggregateAlarm{ALARM_NEVER, -ALARM_NEVER}
                                      : g.L - w - r.lo >= r.hi - (g.U + w)
                                          ? AggregateAlarm{g.L - w, -ALARM_NEVER}
                                          : AggregateAlarm{ALARM_NEVER, g.U + w};
    if (v == VALUE_FALSE) return notHolding;
    if (g.U < g.L) return always;
    // Holding: quiet while one more of either leaves the value inside the guards.
    AggregateAlarm a{g.U - w + 1, g.L + w - 1};
    if (v == VALUE_TRUE) return a;
    // Must-be-true or undefined: also while the value may still leave the guards.
    const bool byLower = g.L - r.lo >= r.hi - g.U;
    if (byLower)
        a.lower = std::min(a.lower, g.L);
    else
        a.upper = std::max(a.upper, g.U);
    if (v == VALUE_MUST_BE_TRUE) return a;
    // Undefined: while neither bound settles it.
    const AggregateAlarm open = byLower ? AggregateAlarm{g.L, g.L - 1} : AggregateAlarm{g.U + 1, g.U};
    return {std::min({a.lower, open.lower, notHolding.lower}),
            std::max({a.upper, open.upper, notHolding.upper})};
}

int32_t clampToInt32(int64_t x) {
    return (int32_t)std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
}

AggregateRange timesWithElement(const TIMESFUNCTION& T, int64_t v, bool isTrue) {
    const int64_t trueProduct = T.lower != 0 ? T.lower : T.product;
    const int64_t openZeros = T.openZeros - (v == 0 && T.openZeros > 0 ? 1 : 0);
    if (isTrue) {
        const int64_t p = trueProduct * v;
        return {openZeros > 0 || p == 0 ? 0 : p, p == 0 ? 0 : (int64_t)T.upper};
    }
    return {openZeros > 0 || trueProduct == 0 ? 0 : trueProduct, v > 0 ? T.upper / v : T.upper};
}

// #min and #max seen as a maximum over keys (the value for #max, its negation
// for #min), read from the interpretation: the greatest true key and the two
// greatest undefined keys. The value of no true element (INT_MIN for #max,
// INT_MAX for #min) lies below every element's key, so it acts as one more
// element that is always true.
constexpr int64_t NO_KEY = INT64_MIN / 4;

struct AggregateExtremes {
    int64_t sign = 1;
    int64_t top = NO_KEY;                     // greatest true key, the empty value's at least
    int64_t first = NO_KEY, second = NO_KEY;  // greatest undefined keys

    AggregateRange range() const { return {top, std::max(top, first)}; }
    // The range if the undefined element with key k were true or false.
    AggregateRange with(int64_t k, bool isTrue) const {
        const int64_t others = k == first ? second : first;
        const int64_t t = isTrue ? std::max(top, k) : top;
        return {t, std::max(t, others)};
    }
    AggregateGuards keyGuards(AggregateGuards g) const { return sign > 0 ? g : AggregateGuards{-g.U, -g.L}; }
};

AggregateExtremes extremesOf(const AGGREGATEFUNCTION& F, const INTERPRETATION& I) {
    AggregateExtremes x;
    x.sign = F.kind == AGGREGATE_MAX ? 1 : -1;
    const int32_t decidedTrue = F.kind == AGGREGATE_MAX ? F.getMaxTrue() : F.getMinTrue();
    x.top = x.sign * decidedTrue;
    for (const AGGREGATEELEMENT& e : F.set()) {
        const int64_t k = x.sign * e.value.number();
        if (I.value[e.atom] == VALUE_UNDEFINED) {
            if (k > x.first) {
                x.second = x.first;
                x.first = k;
            } else if (k > x.second) {
                x.second = k;
            }
        } else if (I.isTrueOrMustBeTrue(e.atom)) {
            x.top = std::max(x.top, k);
        }
    }
    return x;
}

}  // namespace

// ---- registration ----

// Ground aggregate atoms share their functions (internGroundAtom), so the
// function index names the bounds that every atom over the same set reads.
static uint32_t functionOf(const AGGREGATEATOM& A) {
    if (A.function) internalError("MODELGENERATOR::initAggregates: unshared aggregate function");
    return (uint32_t)A.sharedFunction;
}

void MODELGENERATOR::clearAggregateTables() {
    aggregates.aggregateOccurrenceStart.clear();
    aggregates.aggregateOccurrences.clear();
    aggregates.aggregateStates.clear();
    aggregates.aggregateElementAtoms.clear();
    aggregates.aggregateElementWeights.clear();
    aggregates.largestWeightUpTo.clear();
    aggregates.aggregateSlots.clear();
    aggregates.aggregateRole.clear();
    aggregates.aggregateLinks.clear();
}

void MODELGENERATOR::initAggregates() {
    clearAggregateTables();
    const uint32_t atoms = groundAtoms.size();
    aggregates.aggregateRole.assign(atoms, AGGREGATE_NO_ROLE);
    std::vector<uint32_t> bodyAggregates;
    auto visit = [&](const GCONJUNCTION& body) {
        for (const GLITERAL& l : body)
            if (isAggregateAtom(l.atom) && aggregates.aggregateRole[l.atom] == AGGREGATE_NO_ROLE) {
                aggregates.aggregateRole[l.atom] = AGGREGATE_ATOM_IN_BODY;
                bodyAggregates.push_back(l.atom);
            }
    };
    for (const GRULE& r : *rules) visit(r.body);
    for (const GCONSTRAINT& c : *constraints) visit(c.body);
    for (const GWEAKCONSTRAINT& w : *weakConstraints) visit(w.body);
    if (bodyAggregates.empty()) return;

    const uint32_t functions =
        std::max<uint32_t>((uint32_t)aggregateFunctionCount, groundAggregateFunctions.size());
    std::vector<uint32_t> atomCount(functions + 1, 0), elementCount(atoms + 1, 0);
    std::vector<uint8_t> functionSeen(functions, 0);
    for (uint32_t a : bodyAggregates) {
        const uint32_t f = functionOf(groundAtoms.aggregate(a));
        ++atomCount[f];
        if (functionSeen[f]++) continue;
        for (const AGGREGATEELEMENT& e : groundAggregateFunctions[f].set()) ++elementCount[e.atom];
    }
    // Counts to start positions, then fill in order of registration.
    auto starts = [](std::vector<uint32_t>& count) {
        uint32_t sum = 0;
        for (uint32_t& c : count) sum += std::exchange(c, sum);
        return sum;
    };
    aggregates.aggregateSlots.resize(starts(atomCount));
    aggregates.aggregateOccurrences.resize(starts(elementCount));
    aggregates.aggregateOccurrenceStart = elementCount;
    aggregates.aggregateStates.assign(functions, AggregateState{});
    for (uint32_t f = 0; f < functions; ++f) {
        aggregates.aggregateStates[f].slotStart = atomCount[f];
        aggregates.aggregateStates[f].slotEnd = atomCount[f + 1];
    }
    std::fill(functionSeen.begin(), functionSeen.end(), 0);
    aggregates.aggregateLinks.assign(atoms, AggregateLink{});
    // Each slot is filled in with its function's largest weight below.
    for (uint32_t a : bodyAggregates) {
        const AGGREGATEATOM& A = groundAtoms.aggregate(a);
        const AggregateGuards g = guardsOf(A);
        const uint32_t f = functionOf(A);
        aggregates.aggregateLinks[a].ref = atomCount[f];
        aggregates.aggregateSlots[atomCount[f]++] = {g.L, g.U, f, a, 0};
        if (functionSeen[f]++) continue;
        const AGGREGATEFUNCTION& F = groundAggregateFunctions[f];
        AggregateState& s = aggregates.aggregateStates[f];
        s.kind = F.kind;
        s.lower = F.lower;
        s.upper = F.upper;
        s.elementStart = (uint32_t)aggregates.aggregateElementAtoms.size();
        int32_t largest = INT32_MIN;
        for (const AGGREGATEELEMENT& e : F.set()) {
            // Only #count admits elements whose values are no numbers; it counts them all alike.
            const int32_t weight = F.kind == AGGREGATE_COUNT ? 1 : e.value.number();
            aggregates.aggregateOccurrences[elementCount[e.atom]++] = {
                f, (int32_t)(aggregates.aggregateElementAtoms.size() - s.elementStart), weight, s.counted()};
            // An atom of one #count or #sum set keeps its function and weight at hand.
            const bool lone = aggregates.aggregateOccurrenceStart[e.atom + 1] -
                                  aggregates.aggregateOccurrenceStart[e.atom] ==
                              1;
            aggregates.aggregateRole[e.atom] =
                lone && s.counted() ? AGGREGATE_COUNTED_ELEMENT : AGGREGATE_ELEMENT;
            aggregates.aggregateLinks[e.atom] = {f, weight};
            aggregates.aggregateElementAtoms.push_back(e.atom);
            aggregates.aggregateElementWeights.push_back(weight);
            largest = std::max(largest, weight);
            aggregates.largestWeightUpTo.push_back(largest);
            if (s.counted()) s.total += weight;
        }
        s.elementEnd = (uint32_t)aggregates.aggregateElementAtoms.size();
        s.undefinedTop = (int32_t)F.set().size() - 1;
    }
    for (AggregateSlot& slot : aggregates.aggregateSlots) {
        const AggregateState& s = aggregates.aggregateStates[slot.function];
        slot.largestWeight =
            s.elementEnd > s.elementStart ? aggregates.largestWeightUpTo[s.elementEnd - 1] : 0;
    }
}

namespace {

// The steps of the aggregate propagation behind updateAggregates,
// settleCountedAggregates and aggregateAtomDecided, on the generator `m`.
struct AggregateSteps {
    // Records every bound word of a #min, #max or #times function that an
    // element's update may change.
    static void saveBounds(MODELGENERATOR& m, AGGREGATEFUNCTION& F);
    static int64_t largestWeightTo(const MODELGENERATOR& m, const AggregateState& s, int32_t top);
    static void setUndefinedTop(MODELGENERATOR& m, AggregateState& s, int32_t top, const INTERPRETATION& I);
    // Lowers the function's undefinedTop past the decided elements it names.
    static void lowerUndefinedTop(MODELGENERATOR& m, AggregateState& s, const INTERPRETATION& I);
    // Sets the alarms of a #count or #sum function from its bounds, its
    // undefinedTop and the values of its aggregate atoms.
    static void setAlarms(MODELGENERATOR& m, AggregateState& s, const INTERPRETATION& I);
    // Whether the element walk may infer an element of a #count or #sum.
    template <class SETTLES>
    static bool mayInferElement(MODELGENERATOR& m, AggregateState& s, const SETTLES& settlesAgainst,
                                const INTERPRETATION& I);
    // Compares the bounds of the aggregate atom of a slot with its guards:
    // decides it, or draws the element inferences of its value; false on a
    // conflict.
    static bool settleAggregate(MODELGENERATOR& m, uint32_t slot, INTERPRETATION& I);
    // An update of a #min, #max or #times function.
    static bool updateUncountedAggregate(MODELGENERATOR& m, const AggregateOccurrence& occurrence,
                                         INTERPRETATION& I, bool becameTrue);
    // Inferences on the elements of the aggregate atom of a slot that must
    // hold (must-be-true or true) or must not (false). False when the atom
    // cannot take its value.
    static bool propagateAggregateElements(MODELGENERATOR& m, uint32_t slot, bool mustHold,
                                           INTERPRETATION& I);
    // Its element walk, once the bounds leave the atom open.
    template <class GUARDS, class EXTREMES>
    static bool inferElements(MODELGENERATOR& m, uint32_t slot, bool mustHold, const GUARDS& g,
                              const EXTREMES& x, INTERPRETATION& I);
};

}  // namespace

// ---- bounds ----

// Invariants: backtracking restores every bound exactly from the aggregate
// trail, and a run leaves the function records as grounding left them.
void AggregateSteps::saveBounds(MODELGENERATOR& m, AGGREGATEFUNCTION& F) {
    m.aggregateTrail.push(m.level, &F.lower);
    m.aggregateTrail.push(m.level, &F.upper);
    switch (F.kind) {
        case AGGREGATE_MAX: {
            MAXFUNCTION& M = static_cast<MAXFUNCTION&>(F);
            m.aggregateTrail.push(m.level, &M.maxPossible);
            m.aggregateTrail.push(m.level, &M.maxTrue);
            break;
        }
        case AGGREGATE_MIN: {
            MINFUNCTION& M = static_cast<MINFUNCTION&>(F);
            m.aggregateTrail.push(m.level, &M.minPossible);
            m.aggregateTrail.push(m.level, &M.minTrue);
            break;
        }
        case AGGREGATE_TIMES: {
            TIMESFUNCTION& T = static_cast<TIMESFUNCTION&>(F);
            m.aggregateTrail.push(m.level, &T.product);
            m.aggregateTrail.push(m.level, &T.openZeros);
            break;
        }
        default:
            break;
    }
}

namespace {

// From the greatest element down: the first undefined one is the greatest
// possible value, the first true or must-be-true one may raise the true maximum.
void refreshMaxBounds(MAXFUNCTION& F, const INTERPRETATION& I) {
    const GroundSet& S = F.set();
    F.setMaxPossible(INT_MIN);
    bool possibleFound = false, trueFound = false;
    for (size_t i = S.size(); i-- > 0 && !(possibleFound && trueFound);) {
        const uint32_t atom = S[i].atom;
        if (!possibleFound && I.value[atom] == VALUE_UNDEFINED) {
            F.setMaxPossible(S[i].value.number());
            possibleFound = true;
        } else if (!trueFound && I.isTrueOrMustBeTrue(atom)) {
            F.setMaxTrue(std::max(F.getMaxTrue(), S[i].value.number()));
            trueFound = true;
        }
    }
}

void refreshMinBounds(MINFUNCTION& F, const INTERPRETATION& I) {
    const GroundSet& S = F.set();
    F.setMinPossible(INT_MAX);
    bool possibleFound = false, trueFound = false;
    for (size_t i = 0; i < S.size() && !(possibleFound && trueFound); ++i) {
        const uint32_t atom = S[i].atom;
        if (!possibleFound && I.value[atom] == VALUE_UNDEFINED) {
            F.setMinPossible(S[i].value.number());
            possibleFound = true;
        } else if (!trueFound && I.isTrueOrMustBeTrue(atom)) {
            F.setMinTrue(std::min(F.getMinTrue(), S[i].value.number()));
            trueFound = true;
        }
    }
}

// Recomputes the extreme undefined and true values of a #min or #max
// function when the element of `weight` was its extreme possible value.
void refreshMinMaxBounds(AGGREGATEFUNCTION& F, int32_t weight, const INTERPRETATION& I) {
    if (F.kind == AGGREGATE_MAX && weight == F.getMaxPossible())
        refreshMaxBounds(static_cast<MAXFUNCTION&>(F), I);
    else if (F.kind == AGGREGATE_MIN && weight == F.getMinPossible())
        refreshMinBounds(static_cast<MINFUNCTION&>(F), I);
}

}  // namespace

// The largest weight among the elements up to position t of the function's set; 0 for none.
[[gnu::always_inline]] inline int64_t AggregateSteps::largestWeightTo(const MODELGENERATOR& m,
                                                                      const AggregateState& s, int32_t t) {
    return t < 0 ? 0 : m.aggregates.largestWeightUpTo[s.elementStart + (uint32_t)t];
}

// Lowers undefinedTop to t; the alarms follow when the largest weight up to it shrinks.
[[gnu::always_inline]] inline void AggregateSteps::setUndefinedTop(MODELGENERATOR& m, AggregateState& s,
                                                                   int32_t t, const INTERPRETATION& I) {
    const bool lighter = largestWeightTo(m, s, t) < largestWeightTo(m, s, s.undefinedTop);
    m.aggregateTrail.push(m.level, &s.undefinedTop);
    s.undefinedTop = t;
    if (lighter) setAlarms(m, s, I);
}

void AggregateSteps::lowerUndefinedTop(MODELGENERATOR& m, AggregateState& s, const INTERPRETATION& I) {
    const uint32_t* atoms = m.aggregates.aggregateElementAtoms.data() + s.elementStart;
    int32_t t = s.undefinedTop;
    while (t >= 0 && I.value[atoms[t]] != VALUE_UNDEFINED) --t;
    if (t == s.undefinedTop) return;
    setUndefinedTop(m, s, t, I);
}

// The alarms of the function: the least X and the greatest Y of the alarms
// of its aggregate atoms, for the largest weight up to undefinedTop. They are
// set again whenever an aggregate atom of the function is decided or
// undefinedTop is lowered past its largest weight, and stay sound in between: the atoms' values only
// move to those their alarms admit, and the weights of the undefined elements
// only shrink, which makes settlesNothing hold more often. Backtracking
// restores them with the values and weights they were set for. Bounds
// outside int32_t are clamped, which only makes the alarm ring sooner.
void AggregateSteps::setAlarms(MODELGENERATOR& m, AggregateState& s, const INTERPRETATION& I) {
    const int64_t w = largestWeightTo(m, s, s.undefinedTop);
    const AggregateRange r{s.lower, s.upper};
    int64_t x = ALARM_NEVER, y = -ALARM_NEVER;
    for (const AggregateSlot& slot : m.aggregates.slotsOf(s)) {
        const AggregateAlarm a = alarmOf({slot.lower, slot.upper}, w, I.value[slot.atom], r);
        x = std::min(x, a.lower);
        y = std::max(y, a.upper);
    }
    const int32_t lowerAlarm = clampToInt32(x), upperAlarm = clampToInt32(y);
    if (lowerAlarm != s.lowerAlarm) {
        m.aggregateTrail.push(m.level, &s.lowerAlarm);
        s.lowerAlarm = lowerAlarm;
    }
    if (upperAlarm != s.upperAlarm) {
        m.aggregateTrail.push(m.level, &s.upperAlarm);
        s.upperAlarm = upperAlarm;
    }
}

// Whether the element walk of a #count or #sum can infer anything. For these
// kinds an element's being true or false moves the bounds by its weight
// alone, and both tests of the walk only grow more likely to hold as the
// weight grows. So if neither holds for the largest weight among the
// elements that may still be undefined, the walk infers nothing. The
// function's undefinedTop only bounds the undefined elements from above: it
// is lowered past decided elements here, before its weight is read, and
// after each walk, and trailed, so that backtracking brings it back.
template <class SETTLES>
[[gnu::always_inline]] inline bool AggregateSteps::mayInferElement(MODELGENERATOR& m, AggregateState& s,
                                                                   const SETTLES& settlesAgainst,
                                                                   const INTERPRETATION& I) {
    lowerUndefinedTop(m, s, I);
    const int32_t t = s.undefinedTop;
    if (t < 0) return false;
    const int64_t v = m.aggregates.largestWeightUpTo[s.elementStart + (uint32_t)t];
    return settlesAgainst(countedWithElement(s, v, true)) || settlesAgainst(countedWithElement(s, v, false));
}

// ---- deciding aggregate atoms ----

[[gnu::always_inline]] inline bool AggregateSteps::settleAggregate(MODELGENERATOR& m, uint32_t slotIndex,
                                                                   INTERPRETATION& I) {
    const AggregateSlot& slot = m.aggregates.aggregateSlots[slotIndex];
    AggregateState& s = m.aggregates.aggregateStates[slot.function];
    const AggregateGuards g{slot.lower, slot.upper};
    const AggregateRange r = boundsOf(s, slot.function);
    const uint32_t a = slot.atom;
    const int32_t v = I.value[a];
    if (certainlyFalse(r, g)) {
        if (v == VALUE_FALSE) return true;
        const bool byUpper = !(g.U < r.lo) && r.hi < g.L;
        const Reason why = m.aggregateReason(slot.function, !byUpper, byUpper);
        if (v != VALUE_UNDEFINED) return m.noteConflict(why), false;
        m.assignFalse(a, I, why);
        return true;
    }
    if (certainlyTrue(r, g)) {
        if (isTrueValue(v)) return true;
        const Reason why = m.aggregateReason(slot.function, g.L > 0, s.total > g.U);
        if (v == VALUE_UNDEFINED)
            m.assignTrueFromUndefined(a, I, why);
        else if (v == VALUE_MUST_BE_TRUE)
            m.assignTrueFromMustBeTrue(a, I, why);
        if (v != VALUE_FALSE) return true;
        return m.noteConflict(why), false;
    }
    if (v == VALUE_UNDEFINED) return true;
    // The bounds are open: the element walk of a #count or #sum infers
    // nothing unless one element could settle the atom against its value.
    const bool mustHold = v != VALUE_FALSE;
    // The walk of a #count or #sum starts at once: the bounds were just compared.
    if (!s.counted()) return propagateAggregateElements(m, slotIndex, mustHold, I);
    if (!mayInferElement(
            m, s, [&](const AggregateRange& x) { return settlesAgainst(x, g, mustHold); }, I))
        return true;
    return inferElements(m, slotIndex, mustHold, g, AggregateExtremes{}, I);
}

bool MODELGENERATOR::settleAggregateAtoms(INTERPRETATION& I) {
    for (uint32_t i = 0; i < aggregates.aggregateSlots.size(); ++i)
        if (!AggregateSteps::settleAggregate(*this, i, I)) return false;
    for (AggregateState& s : aggregates.aggregateStates)
        if (s.counted() && s.slotEnd > s.slotStart) AggregateSteps::setAlarms(*this, s, I);
    return true;
}

bool MODELGENERATOR::aggregateAtomDecided(uint32_t slotIndex, bool mustHold, INTERPRETATION& I) {
    AggregateState& s = aggregates.aggregateStates[aggregates.aggregateSlots[slotIndex].function];
    if (s.counted()) AggregateSteps::setAlarms(*this, s, I);
    return AggregateSteps::propagateAggregateElements(*this, slotIndex, mustHold, I);
}

// A counted element (AGGREGATE_COUNTED_ELEMENT) takes updateCountedAggregate
// alone. Each update of a #count or #sum moves one bound and compares the bounds
// with the function's alarms; only an update outside them looks at the
// function's aggregate atoms.
bool MODELGENERATOR::updateAggregates(uint32_t atom, INTERPRETATION& I, bool becameTrue) {
    for (uint32_t i = aggregates.aggregateOccurrenceStart[atom];
         i < aggregates.aggregateOccurrenceStart[atom + 1]; ++i) {
        const AggregateOccurrence& o = aggregates.aggregateOccurrences[i];
        if (!o.counted) {
            if (!AggregateSteps::updateUncountedAggregate(*this, o, I, becameTrue)) return false;
            continue;
        }
        if (!updateCountedAggregate(aggregates.aggregateStates[o.function], o.weight, becameTrue, I))
            return false;
    }
    return true;
}

bool MODELGENERATOR::settleCountedAggregates(const AggregateState& s, INTERPRETATION& I) {
    for (uint32_t i = s.slotStart; i < s.slotEnd; ++i) {
        const AggregateSlot& slot = aggregates.aggregateSlots[i];
        if (settlesNothing({slot.lower, slot.upper}, slot.largestWeight, I.value[slot.atom],
                           {s.lower, s.upper}))
            continue;
        if (!AggregateSteps::settleAggregate(*this, i, I)) return false;
    }
    return true;
}

bool AggregateSteps::updateUncountedAggregate(MODELGENERATOR& m, const AggregateOccurrence& o,
                                              INTERPRETATION& I, bool becameTrue) {
    const AggregateState& s = m.aggregates.aggregateStates[o.function];
    AGGREGATEFUNCTION& F = groundAggregateFunctions[o.function];
    saveBounds(m, F);
    refreshMinMaxBounds(F, o.weight, I);
    F.addDecided(F.set()[(size_t)o.position].value, becameTrue);
    for (uint32_t slot = s.slotStart; slot < s.slotEnd; ++slot)
        if (!settleAggregate(m, slot, I)) return false;
    return true;
}

// ---- element inferences ----

// Invariants: bounds may lag behind the interpretation (elements assigned but
// still queued), but they remain bounds, so every inference drawn from them is
// sound; once every element is decided they are exact and every aggregate
// atom is decided. Element values and guards are non-negative integers (the
// language has no negative numbers), so a true element never lowers a #sum.
// #count, #sum and #times look ahead on the function's bounds, #min and #max
// on the extremes of the set under the interpretation; a #min without a true
// element is the largest integer and a #max the smallest, so the empty
// minimum meets the default upper guard 2147483647 and the empty maximum no
// guard at all.
bool AggregateSteps::propagateAggregateElements(MODELGENERATOR& m, uint32_t slotIndex, bool mustHold,
                                                INTERPRETATION& I) {
    const AggregateSlot& slot = m.aggregates.aggregateSlots[slotIndex];
    const uint32_t a = slot.atom, f = slot.function;
    AggregateState& s = m.aggregates.aggregateStates[f];
    const bool extreme = s.kind == AGGREGATE_MAX || s.kind == AGGREGATE_MIN;
    AggregateGuards g{slot.lower, slot.upper};
    AggregateExtremes x;
    if (extreme) {
        x = extremesOf(groundAggregateFunctions[f], I);
        g = x.keyGuards(g);
    }
    const AggregateRange now = extreme ? x.range() : boundsOf(s, f);
    // What an inference reads of the bounds: the lower bound (true elements),
    // the upper one (false elements) or both; #min, #max and #times read both.
    auto reads = [&](bool lower, bool upper) { return m.aggregateReason(f, lower, upper); };
    auto readsGuards = [&] { return reads(g.L > 0, s.total > g.U); };
    if (certainlyTrue(now, g)) {
        const Reason why = readsGuards();
        if (mustHold && I.value[a] == VALUE_MUST_BE_TRUE) m.assignTrueFromMustBeTrue(a, I, why);
        if (!mustHold) m.noteConflict(why);
        return mustHold;
    }
    if (certainlyFalse(now, g)) {
        const bool byUpper = !extreme && !(g.U < now.lo) && now.hi < g.L;
        if (mustHold) m.noteConflict(reads(!byUpper, byUpper));
        return !mustHold;
    }
    if (s.counted() && !mayInferElement(
                           m, s, [&](const AggregateRange& r) { return settlesAgainst(r, g, mustHold); }, I))
        return true;
    return inferElements(m, slotIndex, mustHold, g, x, I);
}

// The element walk of an aggregate atom whose bounds leave it open, with
// the guards g (on keys for #min and #max) and the extremes x of a #min or
// #max.
template <class GUARDS, class EXTREMES>
bool AggregateSteps::inferElements(MODELGENERATOR& m, uint32_t slotIndex, bool mustHold, const GUARDS& g,
                                   const EXTREMES& x, INTERPRETATION& I) {
    const uint32_t f = m.aggregates.aggregateSlots[slotIndex].function;
    AggregateState& s = m.aggregates.aggregateStates[f];
    const bool extreme = s.kind == AGGREGATE_MAX || s.kind == AGGREGATE_MIN;
    auto reads = [&](bool lower, bool upper) { return m.aggregateReason(f, lower, upper); };
    auto readsGuards = [&] { return reads(g.L > 0, s.total > g.U); };
    auto settlesAgainst = [&](const AggregateRange& r) { return ::settlesAgainst(r, g, mustHold); };
    const bool counted = s.counted();
    auto withElement = [&](int64_t v, bool isTrue) {
        return counted ? countedWithElement(s, v, isTrue)
                       : timesWithElement(static_cast<const TIMESFUNCTION&>(groundAggregateFunctions[f]), v,
                                          isTrue);
    };
    // Every #count element moves the bounds alike: its tests hold for all or none.
    const bool countNotTrue = s.kind == AGGREGATE_COUNT && settlesAgainst(countedWithElement(s, 1, true));
    const bool countNotFalse = s.kind == AGGREGATE_COUNT && settlesAgainst(countedWithElement(s, 1, false));
    // A #count or #sum walk stops at the function's undefinedTop, and lowers
    // it to the last element it leaves undefined: the elements it decides are
    // queued and would otherwise be walked again by each other's updates.
    const uint32_t* atoms = m.aggregates.aggregateElementAtoms.data() + s.elementStart;
    const int32_t* weights = m.aggregates.aggregateElementWeights.data() + s.elementStart;
    const int32_t last = counted ? s.undefinedTop : (int32_t)(s.elementEnd - s.elementStart) - 1;
    // Holding, an element that cannot be true reads the lower bound, one
    // that cannot be false the upper; not holding, both may count.
    const Reason notTrueWhy = mustHold ? reads(true, false) : readsGuards();
    const Reason notFalseWhy = mustHold ? reads(false, true) : readsGuards();
    const bool isCount = s.kind == AGGREGATE_COUNT;
    int32_t leftUndefined = -1;
    for (int32_t i = 0; i <= last; ++i) {
        const uint32_t e = atoms[i];
        if (I.value[e] != VALUE_UNDEFINED) continue;
        bool notTrue = countNotTrue, notFalse = countNotFalse;
        if (!isCount) {
            const int64_t v = weights[i];
            notTrue = settlesAgainst(extreme ? x.with(x.sign * v, true) : withElement(v, true));
            notFalse = settlesAgainst(extreme ? x.with(x.sign * v, false) : withElement(v, false));
        }
        if (notTrue && notFalse) return m.noteConflict(reads(true, true)), false;
        if (notTrue)
            m.assignFalse(e, I, notTrueWhy);
        else if (notFalse)
            m.assignMustBeTrue(e, I, notFalseWhy);
        else
            leftUndefined = i;
    }
    if (counted && leftUndefined < last) setUndefinedTop(m, s, leftUndefined, I);
    return true;
}
