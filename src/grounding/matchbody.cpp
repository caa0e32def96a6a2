#include "grounding/matchbody.h"

#include <algorithm>

#include "grounding/aggregateliteral.h"

namespace {

// One run of the matcher over the variants of a body. States live by position;
// a position holds a state while the matcher is at or beyond it (positive and
// aggregate literals, and whatever stands at position 0).
class BodyMatcher {
  public:
    enum Outcome { NO_MORE, DONE, ENDED };

    BodyMatcher(ORDEREDBODY& body, MatchContext& context, const std::vector<uint32_t>* headVariables,
                InstanceCallback onInstance)
        : body_(body),
          context_(context),
          onInstance_(onInstance),
          jumps_(body, headVariables),
          states_(body.size()),
          hasState_(body.size(), 0),
          flagOffset_(body.size(), 0) {
        size_t total = 0;
        for (unsigned i = 0; i < body.size(); ++i) {
            flagOffset_[i] = total;
            total += body.literalAt(body.positionOfIndex(i)).atom.arity();
        }
        flags_.assign(total + 1, 0);
    }

    Outcome runVariant();
    BACKJUMPINFO& jumps() { return jumps_; }

  private:
    bool isAggregateAt(int position) const { return body_.literalAt((unsigned)position).atom.isAggregate(); }
    void enter(unsigned position);
    void backjumpTo(int target);
    bool backjumpAfterSolution();
    int skipAggregateTargets(int target);

    ORDEREDBODY& body_;
    MatchContext& context_;
    InstanceCallback onInstance_;
    BACKJUMPINFO jumps_;
    std::vector<LITERALSTATE> states_;
    std::vector<uint8_t> hasState_;
    std::vector<size_t> flagOffset_;  // by literal index
    std::vector<uint8_t> flags_;
    int lastSolutionTarget_ = -1;
    bool firstAttempt_ = false;
};

void BodyMatcher::enter(unsigned position) {
    body_.cursor = (int)position;
    const LITERAL& l = body_.literalAt(position);
    firstAttempt_ = true;
    if (l.negative && !l.atom.isAggregate() && position != 0) return;
    states_[position].enter(l, context_, body_.selectorAt(position),
                            flags_.data() + flagOffset_[body_.literalIndexAt(position)]);
    hasState_[position] = 1;
}

// Walks back to `target`, releasing the states it passes; the state at the
// target is unbound but kept, so that its literal continues after its last match.
void BodyMatcher::backjumpTo(int target) {
    while (body_.cursor != target && body_.cursor != 0) {
        const unsigned p = (unsigned)body_.cursor;
        if (hasState_[p]) {
            states_[p].unbind(body_.literalAt(p), context_.substitution);
            hasState_[p] = 0;
        }
        body_.cursor--;
    }
    const unsigned p = (unsigned)body_.cursor;
    if (hasState_[p]) {
        states_[p].unbind(body_.literalAt(p), context_.substitution);
        if (target == -1) hasState_[p] = 0;
    }
}

// Aggregate literals are no jump targets: evaluated again under the same
// bindings they give the same result. Their variables join the conflict.
int BodyMatcher::skipAggregateTargets(int target) {
    while (target != -1 && isAggregateAt(target)) {
        jumps_.markLiteralVariables((unsigned)target);
        target = jumps_.greatestBinderBelow(target);
    }
    return target;
}

// Returns false when no literal binds an output variable: the instance was the only one.
bool BodyMatcher::backjumpAfterSolution() {
    body_.cursor = (int)body_.size() - 1;
    int t = jumps_.greatestSolutionBinder();
    lastSolutionTarget_ = t;
    while (t != -1 && isAggregateAt(t)) {
        jumps_.markLiteralVariables((unsigned)t);
        lastSolutionTarget_ = jumps_.solutionTarget((unsigned)t);
        t = std::max(jumps_.greatestBinderBelow(t), lastSolutionTarget_);
    }
    if (t != -1) lastSolutionTarget_ = jumps_.solutionTarget((unsigned)t);
    backjumpTo(t);
    return t != -1;
}

BodyMatcher::Outcome BodyMatcher::runVariant() {
    const unsigned n = body_.size();
    lastSolutionTarget_ = -1;
    enter(0);
    for (;;) {
        const unsigned p = (unsigned)body_.cursor;
        const LITERAL& l = body_.literalAt(p);
        bool holds;
        if (l.atom.isAggregate()) {
            computeAggregateLiteral(l, context_);
            if (checkAggregateGuards(l, context_)) {
                jumps_.markLiteralVariables(p);
                int t = skipAggregateTargets(jumps_.failureTarget(p));
                backjumpTo(t);
                firstAttempt_ = false;
                if (t == -1) return DONE;
                continue;
            }
            if (context_.status == MatchStatus::ERROR) return ENDED;
            holds = true;
        } else if (l.negative) {
            holds = !isAtomCertainlyTrue(l, context_);
        } else {
            holds = matchPositive(l, states_[p], context_);
        }

        if (holds) {
            jumps_.clearBindingsOf(p);
            if (p + 1 < n) {
                enter(p + 1);
                continue;
            }
            onInstance_();
            if (context_.status == MatchStatus::CONSTRAINT_VIOLATED) return ENDED;
            bool more = backjumpAfterSolution();
            firstAttempt_ = false;
            if (!more) return DONE;
            continue;
        }

        if (p == 0) {
            hasState_[0] = 0;
            return NO_MORE;
        }
        jumps_.markLiteralVariables(p);
        int t;
        if (firstAttempt_) {
            t = skipAggregateTargets(jumps_.failureTarget(p));
        } else {
            // A first-attempt failure may have jumped below the pending solution
            // target; binders between that target and here were skipped soundly,
            // but the solution binders below this literal must still be revisited.
            if (lastSolutionTarget_ > (int)p) lastSolutionTarget_ = jumps_.solutionTarget(p);
            t = std::max(jumps_.greatestBinderBelow((int)p), lastSolutionTarget_);
            while (t != -1 && isAggregateAt(t)) {
                jumps_.markLiteralVariables((unsigned)t);
                if (t == lastSolutionTarget_) lastSolutionTarget_ = jumps_.solutionTarget((unsigned)t);
                t = std::max(jumps_.greatestBinderBelow(t), lastSolutionTarget_);
            }
            if (t != -1 && t == lastSolutionTarget_) lastSolutionTarget_ = jumps_.solutionTarget((unsigned)t);
        }
        backjumpTo(t);
        firstAttempt_ = false;
        if (t == -1) return NO_MORE;
    }
}

}  // namespace

void matchBody(ORDEREDBODY& body, MatchContext& context, int statementKind, bool exitMode,
               const std::vector<uint32_t>* headVariables, InstanceCallback onInstance) {
    if (body.size() == 0) return;
    BodyMatcher matcher(body, context, headVariables, onInstance);
    matcher.jumps().init(context.deterministic, context.complete, statementKind);
    for (;;) {
        if (matcher.runVariant() != BodyMatcher::NO_MORE) return;
        if (statementKind != STATEMENT_RULE || exitMode || body.isLastDeltaLiteral()) return;
        body.nextDeltaLiteral();
        while (body.isEmpty()) {
            if (body.isLastDeltaLiteral()) return;
            body.nextDeltaLiteral();
        }
        matcher.jumps().reset(headVariables);
        matcher.jumps().init(context.deterministic, context.complete, statementKind);
    }
}
