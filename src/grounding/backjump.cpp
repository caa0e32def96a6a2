/*
 * Computes where the body matcher may resume after a failure or a solution, for one order of the
 * body's literals. init derives all targets from the first binder of each variable, so those must
 * be known before a position's targets are. During matching, conflict_ gathers the variables of
 * failed literals, and greatestBinderBelow turns them into a position to return to.
 */
#include "grounding/backjump.h"

#include <algorithm>

static_assert(SUBSTITUTION::SIZE <= 64, "variable sets are 64-bit masks");

BACKJUMPINFO::BACKJUMPINFO(const ORDEREDBODY& body, const std::vector<uint32_t>* headVariables)
    : body_(body),
      firstBinder_(SUBSTITUTION::SIZE, -1),
      failureTarget_(body.size(), -1),
      solutionTarget_(body.size(), -1) {
    addHeadVariables(headVariables);
}

void BACKJUMPINFO::addHeadVariables(const std::vector<uint32_t>* headVariables) {
    if (!headVariables) return;
    // Larger slots are skipped, since shifting a 64-bit mask by 64 or more is undefined.
    for (uint32_t v : *headVariables)
        if (v < SUBSTITUTION::SIZE) outputVariables_ |= uint64_t(1) << v;
}

void BACKJUMPINFO::reset(const std::vector<uint32_t>* headVariables) {
    addHeadVariables(headVariables);
    // init fills only entries that are still -1, so binders left from the previous order would
    // survive without this.
    std::fill(firstBinder_.begin(), firstBinder_.end(), -1);
    std::fill(failureTarget_.begin(), failureTarget_.end(), -1);
    std::fill(solutionTarget_.begin(), solutionTarget_.end(), -1);
    conflict_ = 0;
    greatestSolutionBinder_ = -1;
}

bool BACKJUMPINFO::isOpen(const LITERAL& literal, const uint8_t* deterministic,
                          const uint8_t* complete) const {
    // An aggregate is judged by the predicate of its inner atom.
    const uint32_t p =
        literal.atom.isAggregate() ? aggregateInnerAtom(literal.atom).predicate : literal.atom.predicate;
    return !complete[p] || !deterministic[p];
}

void BACKJUMPINFO::init(const uint8_t* deterministic, const uint8_t* complete, int statementKind) {
    const unsigned n = body_.size();
    for (unsigned i = 0; i < n; ++i) {
        const LITERAL& l = body_.literalAt(i);
        // Negative literals bind nothing; an aggregate binds only the variable it assigns.
        if (!l.negative) {
            if (!l.atom.isAggregate()) {
                for (uint32_t v : body_.variablesAt(i))
                    if (firstBinder_[v] < 0) firstBinder_[v] = (int32_t)i;
            } else if (l.atom.aggregate->assignment && l.atom.aggregate->lowerGuard.isVariable()) {
                uint32_t v = (uint32_t)l.atom.aggregate->lowerGuard.value;
                if (firstBinder_[v] < 0) firstBinder_[v] = (int32_t)i;
            }
        }
        // Binders at or after the literal itself cannot explain its failure.
        int target = -1;
        // With variables first bound at 0 and 2, the literal at 3 gets target 2; with no earlier
        // binder it stays -1.
        for (uint32_t v : body_.variablesAt(i))
            if (firstBinder_[v] < (int32_t)i) target = std::max(target, firstBinder_[v]);
        failureTarget_[i] = target;
        if (statementKind == STATEMENT_WEAK_CONSTRAINT || isOpen(l, deterministic, complete))
            for (uint32_t v : body_.variablesAt(i)) outputVariables_ |= uint64_t(1) << v;
    }
    std::vector<uint8_t> isSolutionBinder(n, 0);
    for (unsigned v = 0; v < SUBSTITUTION::SIZE; ++v)
        if (isOutputVariable(v) && firstBinder_[v] >= 0) isSolutionBinder[(unsigned)firstBinder_[v]] = 1;
    int greatest = -1;
    for (unsigned i = 0; i < n; ++i) {
        // Stored before the update, so a target lies strictly below its position: binders at 0 and
        // 2 of four literals give -1, 0, 0, 2.
        solutionTarget_[i] = greatest;
        if (isSolutionBinder[i]) greatest = (int)i;
    }
    greatestSolutionBinder_ = greatest;
}

void BACKJUMPINFO::markLiteralVariables(unsigned position) {
    for (uint32_t v : body_.variablesAt(position)) conflict_ |= uint64_t(1) << v;
}

void BACKJUMPINFO::clearBindingsOf(unsigned position) {
    // Variables first bound earlier keep their mark, because leaving this position does not
    // release them.
    for (uint32_t v : body_.variablesAt(position))
        if (firstBinder_[v] == (int32_t)position) conflict_ &= ~(uint64_t(1) << v);
}

int BACKJUMPINFO::greatestBinderBelow(int position) const {
    int best = -1;
    // Each round drops the lowest set bit; a marked variable without a binder yields -1 and cannot
    // raise best.
    for (uint64_t bits = conflict_; bits; bits &= bits - 1) {
        int b = firstBinder_[(unsigned)__builtin_ctzll(bits)];
        if (b < position && b > best) best = b;
    }
    return best;
}
