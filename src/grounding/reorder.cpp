// Dynamic body reordering (-OGo2): fills the positions one after another with
// the cheapest literal not yet placed, given the variables bound by the ones
// placed before it. Literals are first ranked by readiness class (evaluable
// built-ins, bound lookups, bound negations, open lookups, ready aggregates,
// open built-ins, open negations, unready aggregates); open lookups (class 3)
// are ranked by a cost estimate: the size, scaled for each repeated or bound
// variable by the predicate's column statistics against the variable's
// domain estimates D0 (initial) and D (narrowed by the literals placed so far).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "grounding/orderedbody.h"
#include "grounding/predicateindex.h"
#include "grounding/substitution.h"
#include "model/settings.h"

struct ORDEREDBODY::Estimates {
    std::vector<uint8_t> bound = std::vector<uint8_t>(SUBSTITUTION::SIZE, 0);
    std::vector<double> D0 = std::vector<double>(SUBSTITUTION::SIZE, 0.0);
    std::vector<double> D = std::vector<double>(SUBSTITUTION::SIZE, 0.0);
    std::vector<unsigned> occurrences = std::vector<unsigned>(SUBSTITUTION::SIZE, 0);
};

bool ORDEREDBODY::aggregateReady(const LITERAL& literal, unsigned index,
                                 const std::vector<uint8_t>& bound) const {
    unsigned unbound = 0;
    for (uint32_t v : variables_[index]) unbound += !bound[v];
    if (unbound == 0) return true;
    const AGGREGATEATOM& a = *literal.atom.aggregate;
    if (unbound != 1 || !a.assignment) return false;
    // The one unbound variable must be the assignment's; the inner predicate
    // must be decided so the value can be computed once and for all.
    const ATOM& inner = aggregateInnerAtom(literal.atom);
    for (TERM t : inner.arguments)
        if (t.isVariable() && !bound[(unsigned)t.value] &&
            std::find(variables_[index].begin(), variables_[index].end(), (uint32_t)t.value) !=
                variables_[index].end())
            return false;
    return complete_[inner.predicate] && deterministic_[inner.predicate];
}

int ORDEREDBODY::literalClass(const LITERAL& literal, const std::vector<uint8_t>& bound,
                              unsigned index) const {
    const uint32_t p = literal.atom.predicate;
    if (literal.atom.isAggregate()) return aggregateReady(literal, index, bound) ? 4 : 8;
    const int boundCount = countBoundArgumentsOf(bound, literal);
    if (PREDICATES::kind(p) == KIND_BUILTIN) {
        if (boundCount >= 2 || ((p == BUILTIN_INT || p == BUILTIN_SUCC) && boundCount == 1)) return 0;
        return p >= BUILTIN_INT ? 5 : 6;
    }
    const bool allBound = (unsigned)boundCount == PREDICATES::arity(p);
    if (literal.negative) return allBound ? 2 : 7;
    return allBound ? 1 : 3;
}

double ORDEREDBODY::estimateCost(const LITERAL& literal, unsigned size, const Estimates& e) const {
    double cost = size;
    const ATOM& atom = literal.atom;
    const bool incomplete = isIncompletePredicate(atom.predicate);
    for (unsigned i = 0; i < atom.arity(); ++i) {
        TERM t = atom.arguments[i];
        if (!t.isVariable()) continue;
        const unsigned v = (unsigned)t.value;
        const double d0Squared = e.D0[v] * e.D0[v];
        if (e.occurrences[v] > 1) cost = cost * e.D[v] / d0Squared;
        if (e.bound[v]) cost = cost * index_->selectivity(atom, incomplete, i, size) / d0Squared;
    }
    return cost;
}

// Whether the current best literal stays best against a later candidate: the
// lower class wins, the earlier literal on equal classes; among open lookups
// the cheaper, then the smaller, then the one with more unbound arguments, the
// candidate on a complete tie (and whenever a cost is not a number).
bool ORDEREDBODY::keepCurrentLiteral(unsigned current, unsigned candidate, int currentClass,
                                     int candidateClass, const Estimates& e) const {
    if (currentClass != 3 || candidateClass != 3) return currentClass <= candidateClass;
    const LITERAL& c = literalAt(current);
    const LITERAL& n = literalAt(candidate);
    const unsigned sc = literalSizeEstimate(order_[current]), sn = literalSizeEstimate(order_[candidate]);
    const double costC = estimateCost(c, sc, e), costN = estimateCost(n, sn, e);
    if (costN > costC || (costN == costC && sc < sn)) return true;
    if (costN != costC || sc != sn) return false;
    const int unboundC = (int)PREDICATES::arity(c.atom.predicate) - countBoundArgumentsOf(e.bound, c);
    const int unboundN = (int)PREDICATES::arity(n.atom.predicate) - countBoundArgumentsOf(e.bound, n);
    return unboundC > unboundN;
}

void ORDEREDBODY::applySelectivity(const LITERAL& literal, unsigned size, Estimates& e) const {
    const ATOM& atom = literal.atom;
    const bool builtin = PREDICATES::kind(atom.predicate) == KIND_BUILTIN;
    const bool incomplete = isIncompletePredicate(atom.predicate);
    for (unsigned i = 0; i < atom.arity(); ++i) {
        TERM t = atom.arguments[i];
        if (!t.isVariable()) continue;
        const unsigned v = (unsigned)t.value;
        double x = builtin ? 1.0 : index_->selectivity(atom, incomplete, i, size);
        e.D[v] = x * e.D[v] / e.D0[v];
    }
}

void ORDEREDBODY::initDomainEstimates(Estimates& e) const {
    for (unsigned p = 0; p < literalCount_; ++p) {
        const LITERAL& l = literalAt(p);
        if (l.negative || l.atom.isAggregate() || l.atom.arguments.empty()) continue;
        const bool builtin = PREDICATES::kind(l.atom.predicate) == KIND_BUILTIN;
        const bool incomplete = isIncompletePredicate(l.atom.predicate);
        const unsigned size = literalSizeEstimate(order_[p]);
        for (unsigned i = 0; i < l.atom.arity(); ++i) {
            TERM t = l.atom.arguments[i];
            if (!t.isVariable()) continue;
            const unsigned v = (unsigned)t.value;
            e.occurrences[v]++;
            double x = builtin ? (double)maxint : index_->selectivity(l.atom, incomplete, i, size);
            if (x > e.D0[v]) e.D0[v] = x;
        }
    }
}

// The pass keeps the unplaced literals in one position-ordered set per class,
// so a step takes the first literal of the lowest class without looking at
// the others. A class changes only when one of the literal's variables gets
// bound, which happens at most once per variable; the literals of a variable
// are then classified again. Only the open lookups (class 3) compare costs,
// scanning their set in position order as the full scan would; placing one
// binds a new variable, so there are at most as many such scans as variables.
void ORDEREDBODY::reorder() {
    const unsigned rangeEnd = literalCount_ - endCount_;
    if (aggregates_ == Aggregates::NONE && rangeEnd <= 1) return;
    Estimates e;
    initDomainEstimates(e);
    e.D = e.D0;
    constexpr int CLASSES = 9;
    std::vector<int> classAt(rangeEnd);
    std::vector<std::set<unsigned>> byClass(CLASSES);
    std::vector<std::vector<uint32_t>> literalsOf(SUBSTITUTION::SIZE);  // literal indices by variable
    for (unsigned q = 0; q < rangeEnd; ++q) {
        classAt[q] = literalClass(literalAt(q), e.bound, order_[q]);
        byClass[(size_t)classAt[q]].insert(q);
        for (uint32_t v : variables_[order_[q]]) literalsOf[v].push_back(order_[q]);
    }
    auto bind = [&](unsigned v, unsigned placed) {
        if (e.bound[v]) return;
        e.bound[v] = 1;
        for (uint32_t index : literalsOf[v]) {
            const unsigned q = position_[index];
            if (q <= placed || q >= rangeEnd) continue;
            const int c = literalClass(literalAt(q), e.bound, index);
            if (c == classAt[q]) continue;
            byClass[(size_t)classAt[q]].erase(q);
            byClass[(size_t)c].insert(q);
            classAt[q] = c;
        }
    };
    for (unsigned p = 0; p < rangeEnd; ++p) {
        int bestClass = 0;
        while (byClass[(size_t)bestClass].empty()) ++bestClass;
        std::set<unsigned>& candidates = byClass[(size_t)bestClass];
        unsigned best = *candidates.begin();
        if (bestClass == 3)
            for (unsigned q : candidates)
                if (!keepCurrentLiteral(best, q, 3, 3, e)) best = q;
        if (bestClass == 8) {
            const LITERAL& l = literalAt(best);
            const ATOM& inner = aggregateInnerAtom(l.atom);
            if (complete_[inner.predicate] && deterministic_[inner.predicate]) {
                std::cout.flush();
                std::cerr << "Cyclic assignment dependency for _"
                          << (uint32_t)l.atom.aggregate->lowerGuard.value << " in " << l << std::endl;
                aggregates_ = Aggregates::CYCLIC_ASSIGNMENT;
            }
            return;
        }
        candidates.erase(best);
        if (best != p) {
            // The literal at p takes the best one's place.
            byClass[(size_t)classAt[p]].erase(p);
            byClass[(size_t)classAt[p]].insert(best);
            classAt[best] = classAt[p];
        }
        swapBodyPositions(p, best);
        const LITERAL& l = literalAt(p);
        if (l.atom.isAggregate()) {
            const ATOM& inner = aggregateInnerAtom(l.atom);
            if (!index_->isPrepared(inner.predicate)) index_->prepare(inner, false, 1, true);
            const AGGREGATEATOM& a = *l.atom.aggregate;
            if (!l.negative && a.assignment && a.lowerGuard.isVariable())
                bind((unsigned)a.lowerGuard.value, p);
        } else if (!l.negative && !l.atom.arguments.empty()) {
            applySelectivity(l, literalSizeEstimate(order_[p]), e);
            for (TERM t : l.atom.arguments)
                if (t.isVariable()) bind((unsigned)t.value, p);
        }
    }
    if (statsGrounding) print(std::cerr);
}
