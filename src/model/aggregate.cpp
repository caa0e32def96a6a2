/*
 * Computes the aggregates' value bounds, stores equal ground sets and functions once, and compares
 * and prints aggregate atoms. For a function, reset() starts the bounds, addPossible() takes in an
 * element that may still count, and addDecided() moves the bounds once its truth is known; #times
 * also needs finish() between the first values and the later ones. A set or function is first
 * owned by its holder; sharing moves it into a global table and leaves an index, which set() and
 * func() follow. Shared objects are thus common to all holders of the same index.
 */
#include "model/aggregate.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "model/exit.h"
#include "model/ground.h"

GroundSetTable groundAggregateSets;
GroundFunctionTable groundAggregateFunctions;

const char* aggregateKeyword(int kind) {
    static const char* const keywords[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};
    // The table is indexed by kind, so its order must follow the numbering of the kinds, with
    // AGGREGATE_TIMES last. A kind outside it gives an empty string.
    return kind >= 0 && kind <= AGGREGATE_TIMES ? keywords[kind] : "";
}

int compareElements(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) {
    if (int c = TERM::compare(a.value, b.value)) return c;
    // Among equal values the order of atoms is reversed: atom 7 comes before atom 4.
    return a.atom > b.atom ? -1 : a.atom < b.atom;
}

// Keeps the elements sorted and free of duplicates. Equal sets thus hold equal sequences whatever
// the order of insertion, on which hash() and the element-wise comparison of aggregate atoms
// depend.
bool GroundSet::insert(AGGREGATEELEMENT element) {
    auto at = std::lower_bound(
        elements_.begin(), elements_.end(), element,
        [](const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) { return compareElements(a, b) < 0; });
    if (at != elements_.end() && *at == element) return false;
    elements_.insert(at, element);
    return true;
}

uint32_t GroundSet::hash() const {
    uint32_t h = (uint32_t)elements_.size();
    for (const AGGREGATEELEMENT& e : elements_)
        h = h * 31u + (((uint32_t)e.value.type << 29) ^ (uint32_t)e.value.value) * 0x9E3779B1u + e.atom;
    return h;
}

std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::create(int kind) {
    switch (kind) {
        case AGGREGATE_COUNT:
            return std::make_unique<COUNTFUNCTION>();
        case AGGREGATE_MAX:
            return std::make_unique<MAXFUNCTION>();
        case AGGREGATE_MIN:
            return std::make_unique<MINFUNCTION>();
        case AGGREGATE_SUM:
            return std::make_unique<SUMFUNCTION>();
        case AGGREGATE_TIMES:
            return std::make_unique<TIMESFUNCTION>();
        default:
            return nullptr;
    }
}

const GroundSet& AGGREGATEFUNCTION::set() const {
    // The own set takes precedence; without one, sharedSet must hold a valid index into the table.
    return groundSet ? *groundSet : groundAggregateSets[(unsigned)sharedSet];
}

void AGGREGATEFUNCTION::shareSet() {
    // Without an own set there is nothing to move, so a repeated call keeps the index.
    if (!groundSet) return;
    sharedSet = (int32_t)groundAggregateSets.intern(std::move(*groundSet));
    groundSet.reset();
}

int32_t AGGREGATEFUNCTION::integerValue(TERM value) const {
    if (value.type == TERM_INTEGER) return value.number();
    endWithError("Error: free variables inside the ", keyword(),
                 " aggregate must only be instantiated with integer values.");
}

// Callers compute in 64 bits, where a sum or product of two 32-bit values cannot overflow, and
// narrow the result here: 2147483647 + 1 arrives intact and is refused.
int32_t AGGREGATEFUNCTION::checkedBound(int64_t value) const {
    if (value >= INT32_MIN && value <= INT32_MAX) return (int32_t)value;
    endWithError("Error: the value of a ", keyword(),
                 " aggregate lies outside the range of 32-bit integers (", value, ").");
}

std::unique_ptr<AGGREGATEFUNCTION> COUNTFUNCTION::clone() const {
    return std::make_unique<COUNTFUNCTION>(*this);
}

void COUNTFUNCTION::reset() {
    lower = upper = 0;
}

// Counting ignores the value, so unlike the other functions it accepts terms that are not
// integers.
void COUNTFUNCTION::addPossible(TERM) {
    upper = checkedBound((int64_t)upper + 1);
}

// Expects the element to have been taken in by addPossible. Three possible elements give 0 to 3;
// one turning true gives 1 to 3, and another turning false 1 to 2.
void COUNTFUNCTION::addDecided(TERM, bool isTrue) {
    if (isTrue)
        lower = checkedBound((int64_t)lower + 1);
    else
        upper = checkedBound((int64_t)upper - 1);
}

std::unique_ptr<AGGREGATEFUNCTION> SUMFUNCTION::clone() const {
    return std::make_unique<SUMFUNCTION>(*this);
}

void SUMFUNCTION::reset() {
    lower = upper = 0;
}

void SUMFUNCTION::addPossible(TERM value) {
    int64_t v = integerValue(value);
    upper = checkedBound(upper + v);
}

// With the values 3 and 5 the bounds start at 0 and 8; 3 true gives 3 to 8, then 5 false gives 3
// to 3.
void SUMFUNCTION::addDecided(TERM value, bool isTrue) {
    int64_t v = integerValue(value);
    if (isTrue)
        lower = checkedBound(lower + v);
    else
        upper = checkedBound(upper - v);
}

// #max: the value is the greatest true element, so `lower` is the greatest
// true value and `upper` the greatest of all values that may still count.
std::unique_ptr<AGGREGATEFUNCTION> MAXFUNCTION::clone() const {
    return std::make_unique<MAXFUNCTION>(*this);
}

void MAXFUNCTION::reset() {
    // INT_MIN stands for "no value yet" in all four fields.
    lower = upper = maxPossible = maxTrue = INT_MIN;
}

void MAXFUNCTION::addPossible(TERM value) {
    maxPossible = std::max(maxPossible, integerValue(value));
    lower = maxTrue;
    upper = std::max(maxPossible, maxTrue);
}

// A false value changes nothing, since maxPossible keeps the greatest value taken in; among these
// methods only reset() lowers it. With 4 and 9 possible, 4 turning true gives the bounds 4 to 9.
void MAXFUNCTION::addDecided(TERM value, bool isTrue) {
    if (isTrue) maxTrue = std::max(maxTrue, integerValue(value));
    lower = maxTrue;
    upper = std::max(maxPossible, maxTrue);
}

bool MAXFUNCTION::hasNoValue() const {
    // An empty set whose bounds are still as reset() left them has no maximum.
    return set().empty() && lower == INT_MIN && upper == INT_MIN;
}

// #min mirrors #max; `minPossible` uses INT_MIN for "none", which therefore
// wins every minimum until a possible value arrives.
std::unique_ptr<AGGREGATEFUNCTION> MINFUNCTION::clone() const {
    return std::make_unique<MINFUNCTION>(*this);
}

void MINFUNCTION::reset() {
    // Setting upper to INT_MIN, although minTrue is INT_MAX, marks the untouched state that
    // hasNoValue() looks for. The first value taken in replaces it with minTrue.
    lower = upper = minPossible = INT_MIN;
    minTrue = INT_MAX;
}

// With 4 and 9 possible the bounds are 4 to INT_MAX, as nothing is true yet; 9 turning true makes
// them 4 to 9.
void MINFUNCTION::addPossible(TERM value) {
    int32_t v = integerValue(value);
    if (minPossible == INT_MIN || minPossible > v) minPossible = v;
    upper = minTrue;
    lower = std::min(minPossible, minTrue);
}

void MINFUNCTION::addDecided(TERM value, bool isTrue) {
    if (isTrue) {
        int32_t v = integerValue(value);
        minTrue = minTrue == INT_MAX ? v : std::min(minTrue, v);
    }
    upper = minTrue;
    lower = std::min(minTrue, minPossible);
}

bool MINFUNCTION::hasNoValue() const {
    return set().empty() && lower == INT_MIN && upper == INT_MIN;
}

// #times: `upper` is the product of the positive possible values, `product`
// collects the true values until finish() makes it the lower bound; after
// that true values multiply `lower` directly. While an element of value 0 is
// undecided the lower bound stays 0; `openZeros` counts those elements, so
// the bound returns to the product only when the last of them is false.
std::unique_ptr<AGGREGATEFUNCTION> TIMESFUNCTION::clone() const {
    return std::make_unique<TIMESFUNCTION>(*this);
}

void TIMESFUNCTION::reset() {
    lower = 0;
    // Both products start at 1, the neutral factor, so an empty set has the value 1 after
    // finish().
    upper = 1;
    product = 1;
    openZeros = 0;
}

void TIMESFUNCTION::addPossible(TERM value) {
    int64_t v = integerValue(value);
    if (v > 0) upper = checkedBound(upper * v);
}

// With the values 0 and 2, upper is 2 and finish() leaves lower at 0 with one open zero. When 2
// turns true, product becomes 2; when the zero turns false, lower takes over that 2 and the bounds
// meet.
void TIMESFUNCTION::addDecided(TERM value, bool isTrue) {
    int64_t v = integerValue(value);
    if (v == 0 && openZeros > 0) --openZeros;
    // A true zero has settled the value at 0, and later elements cannot change it.
    if (lower == 0 && upper == 0 && product == 0) return;
    if (isTrue) {
        if (lower != 0)
            lower = checkedBound(lower * v);
        else
            product = checkedBound(product * v);
        // A factor of 0 fixes the whole product, whatever is still undecided.
        if (product == 0) upper = 0;
    } else if (v != 0) {
        upper = checkedBound(upper / v);
    } else if (openZeros == 0) {
        lower = product;
    }
}

void TIMESFUNCTION::finish() {
    openZeros = 0;
    for (const AGGREGATEELEMENT& e : set()) {
        // Counting stops at the first other value, so it relies on the set's order placing the
        // zeros at the front.
        if (!(e.value.type == TERM_INTEGER && e.value.number() == 0)) break;
        ++openZeros;
    }
    if (openZeros == 0) lower = product;
    if (product == 0) upper = 0;
}

// An own function is cloned, so the copies change independently; of a shared one only the index is
// copied, and both atoms refer to the same function.
AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& other)
    : function(other.function ? other.function->clone() : nullptr),
      sharedFunction(other.sharedFunction),
      lowerGuard(other.lowerGuard),
      lowerInclusive(other.lowerInclusive),
      upperGuard(other.upperGuard),
      upperInclusive(other.upperInclusive),
      assignment(other.assignment) {}

AGGREGATEATOM& AGGREGATEATOM::operator=(const AGGREGATEATOM& other) {
    // The temporary is meant for the move assignment. Without one this line would call itself
    // without end.
    if (this != &other) *this = AGGREGATEATOM(other);
    return *this;
}

// Changes made through the result reach each atom that shares the function, once it is shared.
AGGREGATEFUNCTION& AGGREGATEATOM::func() {
    return function ? *function : groundAggregateFunctions[(unsigned)sharedFunction];
}

const AGGREGATEFUNCTION& AGGREGATEATOM::func() const {
    return function ? *function : groundAggregateFunctions[(unsigned)sharedFunction];
}

void AGGREGATEATOM::shareFunction() {
    if (!function) return;
    // The table clones what it needs, so the own function can be dropped afterwards and only the
    // index remains.
    sharedFunction = (int32_t)groundAggregateFunctions.intern(*function);
    function.reset();
}

static int compareGuard(bool aInclusive, TERM a, bool bInclusive, TERM b) {
    // Inclusiveness outranks the terms: a strict guard sorts before an inclusive one, whatever
    // their values.
    if (aInclusive != bInclusive) return (int)aInclusive - (int)bInclusive;
    return TERM::compare(a, b);
}

int AGGREGATEATOM::compare(const AGGREGATEATOM& a, const AGGREGATEATOM& b) {
    if (int c = compareGuard(a.lowerInclusive, a.lowerGuard, b.lowerInclusive, b.lowerGuard)) return c;
    if (int c = compareGuard(a.upperInclusive, a.upperGuard, b.upperInclusive, b.upperGuard)) return c;
    if (a.assignment != b.assignment) return (int)a.assignment - (int)b.assignment;
    const AGGREGATEFUNCTION& fa = a.func();
    const AGGREGATEFUNCTION& fb = b.func();
    if (int c = compareArguments(fa.variables, fb.variables)) return c;
    if (fa.conjunction.empty() || fb.conjunction.empty()) {
        // Keeps conjunction[0] from being read on an empty conjunction. An empty one sorts before
        // a non-empty one, and two empty ones leave the decision to the sets.
        if (int c = (int)fa.conjunction.empty() - (int)fb.conjunction.empty()) return -c;
    } else if (int c = ATOM::compare(fa.conjunction[0].atom, fb.conjunction[0].atom)) {
        return c;
    }
    const GroundSet& sa = fa.set();
    const GroundSet& sb = fb.set();
    // The smaller set comes first, so the loop below can index both sets by the same range.
    if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
    for (size_t i = 0; i < sa.size(); ++i)
        if (int c = compareElements(sa[i], sb[i])) return c;
    return fa.lower < fb.lower ? -1 : fa.lower > fb.lower;
}

static void printGuard(std::ostream& out, TERM guard) {
    if (guard.type == TERM_VARIABLE || guard.type == TERM_INTEGER) TERM::print(guard, out);
}

std::ostream& operator<<(std::ostream& out, const AGGREGATEATOM& aggregate) {
    const AGGREGATEFUNCTION& f = aggregate.func();
    printGuard(out, aggregate.lowerGuard);
    out << (aggregate.lowerInclusive ? " <= " : " < ") << f.keyword() << '{';
    const GroundSet& set = f.set();
    // A ground set is printed as its pairs of value and atom; without one the variables and the
    // first atom of the conjunction appear, as in 1 <= #count{X : p(X)} <= 3.
    if (!set.empty()) {
        for (size_t i = 0; i < set.size(); ++i) {
            if (i) out << ',';
            out << '<' << set[i].value << ',';
            groundAtoms.print(out, set[i].atom) << '>';
        }
    } else {
        for (size_t i = 0; i < f.variables.size(); ++i) {
            if (i) out << ',';
            out << f.variables[i];
        }
        out << " : ";
        if (!f.conjunction.empty()) out << f.conjunction[0].atom;
    }
    out << '}' << (aggregate.upperInclusive ? " <= " : " < ");
    printGuard(out, aggregate.upperGuard);
    return out;
}

unsigned GroundSetTable::intern(GroundSet&& set) {
    uint32_t h = set.hash();
    auto [first, last] = byHash_.equal_range(h);
    // Different sets may share a hash, so only the full comparison decides.
    for (auto it = first; it != last; ++it)
        if (sets_[it->second] == set) return it->second;
    unsigned index = (unsigned)sets_.size();
    // Sets are only appended here, so indexes given out earlier keep their meaning.
    sets_.push_back(std::move(set));
    byHash_.emplace(h, index);
    return index;
}

unsigned GroundFunctionTable::intern(const AGGREGATEFUNCTION& function) {
    std::unique_ptr<AGGREGATEFUNCTION> copy = function.clone();
    // Must precede the key, which needs the index of the interned set; the caller's function keeps
    // its own set.
    copy->shareSet();
    // Only kind and set make up the key. Bounds, variables and conjunction are not compared, so
    // the first function entered, with its state, serves for all later ones of the same key.
    uint64_t key = ((uint64_t)(uint32_t)copy->kind << 32) | (uint32_t)copy->sharedSet;
    auto [it, inserted] = byKey_.emplace(key, (unsigned)functions_.size());
    if (inserted) functions_.push_back(std::move(copy));
    return it->second;
}
