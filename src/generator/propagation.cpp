// Propagation: the four assignment steps, the queue that announces every new
// value, and the consequences of each value for the rules, constraints and
// weak constraints that mention the atom.
//
// Basic idea:
//  - Every rule keeps counts of its undefined head and body atoms (must-be-true
//    atoms counted apart), every constraint of its undefined literals; one open
//    literal left forces it, none left is a conflict. Counters change only
//    through set(), which records the old value on the counter trail.
//  - supportCount[a] counts the rules that can still support a; 0 makes an
//    undefined atom false, and one left for a true or must-be-true atom forces
//    that rule.
//  - Must-be-true atoms count as true in constraints and negative bodies, but
//    cannot make a body true for support.
//  - Every value of an aggregate element or atom ends with its aggregate step
//    (aggregates.cpp).

#include "generator/aggregatesteps.h"
#include "generator/modelgenerator.h"

// ---- assignment steps ----

// Inline in the loss of support through a false body, whose end in it is
// the most frequent assignment of many programs, and in the forcing of a
// constraint's partner, that of programs of two-literal constraints; every
// other caller takes assignFalse.
[[gnu::always_inline]] inline void MODELGENERATOR::assignFalseInline(uint32_t atom, INTERPRETATION& I,
                                                                     Reason why) {
    noteAssignment(backjump.assigned[atom], I, why);
    ++runningCounters.atomsAssigned;
    I.assignFrom(atom, VALUE_UNDEFINED, VALUE_FALSE);
    propagation.announce(VALUE_FALSE, atom);
}

void MODELGENERATOR::assignFalse(uint32_t atom, INTERPRETATION& I, Reason why) {
    assignFalseInline(atom, I, why);
}

void MODELGENERATOR::assignMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why) {
    noteAssignment(backjump.assigned[atom], I, why);
    ++runningCounters.atomsAssigned;
    ++runningCounters.mbtNew;
    if (supportCount[atom] == 2) ++runningCounters.mbtEntered2;
    if (supportCount[atom] == 3) ++runningCounters.mbtEntered3;
    ++I.mustBeTrueCount;
    I.assignFrom(atom, VALUE_UNDEFINED, VALUE_MUST_BE_TRUE);
    propagation.announce(VALUE_MUST_BE_TRUE, atom);
}

void MODELGENERATOR::assignTrueFromMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why) {
    noteAssignment(backjump.resolved[atom], I, why);
    ++runningCounters.mbtResolved;
    if (supportCount[atom] == 2) ++runningCounters.mbtResolved2;
    if (supportCount[atom] == 3) ++runningCounters.mbtLeft3;
    --I.mustBeTrueCount;
    I.assignFrom(atom, VALUE_MUST_BE_TRUE, VALUE_TRUE);
    propagation.announce(VALUE_TRUE, atom);
    if (propagation.inNonHCFComponent(atom)) ++runningCounters.trueInNonHCF;
}

void MODELGENERATOR::assignTrueFromUndefined(uint32_t atom, INTERPRETATION& I, Reason why) {
    noteAssignment(backjump.assigned[atom], I, why);
    I.assignFrom(atom, VALUE_UNDEFINED, VALUE_TRUE_BY_CHOICE);
    propagation.announce(VALUE_TRUE_BY_CHOICE, atom);
    ++runningCounters.atomsAssigned;
    if (propagation.inNonHCFComponent(atom)) ++runningCounters.trueInNonHCF;
}

bool MODELGENERATOR::isPossiblyTrue(uint32_t atom, const INTERPRETATION& I) const {
    if (I.value[atom] != VALUE_UNDEFINED) return false;
    if (hasAggregates && isAggregateAtom(atom)) {
        const uint32_t c = groundGraph->componentOf(atom);
        for (const GRULE* r : positiveOccurrences.of(atom))
            for (uint32_t h : r->head)
                if (h != atom && groundGraph->componentOf(h) == c) return true;
        return false;
    }
    for (uint32_t r : OccurrenceRuns::part<RUN_HEAD>(propagation.runs.of(atom)))
        if (propagation.ruleStatus[r] == RULE_OPEN &&
            propagation.bodyTrueForSupport(propagation.ruleStates[r]))
            return true;
    return false;
}

// ---- decision levels ----

void MODELGENERATOR::openLevel(INTERPRETATION& I) {
    I.openLevel();
    ++level;
    openTrails();
    if (backjump.reasonPoolMarks.size() <= (size_t)level) backjump.reasonPoolMarks.resize(level + 1);
    backjump.reasonPoolMarks[level] = backjump.reasonPool.size();
}

void MODELGENERATOR::undoLevel(INTERPRETATION& I) {
    if (reuse.lookaheadCacheOn) undoLookaheadCache(I);
    I.undoLevel();
    backjump.reasonPool.resize(backjump.reasonPoolMarks[level]);
    --level;
    counterTrail.undo(level);
    propagation.ruleCounterTrail.undo(level);
    propagation.statusTrail.undo(level);
    supportTrail.undo(level);
    aggregateTrail.undo(level);
}

// ---- the propagation loop ----

// Must-be-true elements count as true in their aggregate step, so their
// later change to true has none.
// Invariant at a fixpoint (queue empty): every maintained counter equals its
// recount from the interpretation (consistency.cpp).
bool MODELGENERATOR::propagate(INTERPRETATION& I) {
    noteConflict({});
    bool consistent = true;
    do {
        weakConstraintRecheck = false;
        while (consistent && !propagation.queue.empty()) {
            QueuedAtom q = propagation.queue.pop();
            // The next atom's run, which its step reads first, is then on
            // its way while this step runs.
            if (!propagation.queue.empty())
                __builtin_prefetch(propagation.runs.of(propagation.queue.front().atom));
            // Most queued atoms of most programs are false: theirs is the
            // first test.
            if (q.kind == VALUE_FALSE) [[likely]] {
                consistent = propagateFalse(q.atom, I);
                continue;
            }
            switch (q.kind) {
                case VALUE_MUST_BE_TRUE:
                    consistent = propagateMustBeTrue(q.atom, I);
                    break;
                case VALUE_TRUE:
                    consistent = propagateTrue(q.atom, I);
                    break;
                default:
                    consistent = propagateTrueFromUndefined(q.atom, I);
                    break;
            }
        }
        while (consistent && gusActive && !componentQueue.empty()) {
            const uint32_t c = componentQueue.pop();
            consistent = checkComponentGUS(c, I);
            componentQueued[c] = 0;
        }
        if (consistent && weakConstraintRecheck && anyWeakConstraintMayExceed(I.cost))
            forceExpensiveWeakConstraints(I);
    } while (consistent && !propagation.queue.empty());
    if (!consistent) {
        propagation.queue.clear();
        if (gusActive) {
            for (const uint32_t c : componentQueue.waiting()) componentQueued[c] = 0;
            componentQueue.clear();
        }
    }
    return consistent;
}

// ---- shared steps ----

// The first literal whose atom is undefined, or none: an atom whose value is
// set but still queued is passed over.
static const GLITERAL* firstUndefined(std::span<const GLITERAL> literals, const INTERPRETATION& I) {
    for (const GLITERAL& l : literals)
        if (I.value[l.atom] == VALUE_UNDEFINED) return &l;
    return nullptr;
}

void MODELGENERATOR::forceLiteral(const GCONJUNCTION& body, bool negativePart, INTERPRETATION& I,
                                  Reason why) {
    const GLITERAL* l = firstUndefined(negativePart ? body.negative() : body.positive(), I);
    if (!l) return;
    if (negativePart)
        assignMustBeTrue(l->atom, I, why);
    else
        assignFalse(l->atom, I, why);
}

// Flattened, as is propagateRule: the assignment step that ends most of their
// calls then stands inline.
[[gnu::flatten]] bool MODELGENERATOR::forceConstraintLiteral(const ConstraintCounts& c, bool negativePart,
                                                             INTERPRETATION& I, Reason why) {
    const uint32_t sign = negativePart;
    auto force = [&](uint32_t l) {
        if ((l & 1) != sign || I.value[l >> 1] != VALUE_UNDEFINED) return false;
        if (negativePart)
            assignMustBeTrue(l >> 1, I, why);
        else
            assignFalse(l >> 1, I, why);
        return true;
    };
    if (c.literals[0] != ConstraintCounts::LONG_CONSTRAINT) {
        if (c.literals[0] != ConstraintCounts::NO_LITERAL && force(c.literals[0])) return true;
        return c.literals[1] != ConstraintCounts::NO_LITERAL && force(c.literals[1]);
    }
    const uint32_t* pool = propagation.constraintLiteralPool.data() + c.literals[1];
    for (uint32_t i = 1; i <= pool[0]; ++i)
        if (force(pool[i])) return true;
    return false;
}

// The constraint steps stand in the loops over an atom's constraints.
[[gnu::always_inline]] inline void MODELGENERATOR::satisfyWeakConstraint(GWEAKCONSTRAINT& w) {
    set(w.satisfied, 1);
    if (runningCounters.satisfiedCost.count())
        runningCounters.satisfiedCost.add(weakCost(w).level, weakCost(w).weight);
}

// Its trail room is made by constraintLiteralsTrue.
// A step that forces the constraint's last open literal leaves its counter
// as it was, unrecorded: that literal was undefined, so its own step, queued
// now, satisfies the constraint, and until then no step reads the counters
// (every other literal has taken its step). A satisfied constraint's
// counters are read by nothing, and the undo of the level has nothing of
// them to restore.
[[gnu::always_inline]] inline bool MODELGENERATOR::constraintLiteralTrue(uint32_t constraint, bool negative,
                                                                         INTERPRETATION& I) {
    ConstraintCounts& c = propagation.constraintCounts[constraint];
    uint32_t& count = negative ? c.undefinedNegative : c.undefinedPositive;
    const uint32_t open = c.undefinedPositive + c.undefinedNegative - 1;
    if (open == 1) {
        const uint32_t positive = c.undefinedPositive - !negative;
        if (forceConstraintLiteral(c, positive != 1, I, {REASON_CONSTRAINT, constraint})) return true;
    }
    counterTrail.record(&count);
    --count;
    if (open != 0) return true;
    return noteConflict({REASON_CONSTRAINT, constraint}), false;
}

bool MODELGENERATOR::weakLiteralTrue(GWEAKCONSTRAINT& w, bool negative, INTERPRETATION& I) {
    uint32_t& count = negative ? w.undefinedNegative : w.undefinedPositive;
    set(count, count - 1);
    uint32_t open = w.undefinedPositive + w.undefinedNegative;
    if (open == 1) forceWeakConstraint(w, I);
    if (open != 0) return true;
    const WeakCost& c = weakCost(w);
    const bool over = costTested(I.cost, c.level, c.weight);
    I.addCost(c.level, c.weight);
    if (over) return false;
    weakConstraintRecheck = true;
    return true;
}

// The constraint steps of one atom: the value makes the atom's literals of
// one sign false, which satisfies their (weak) constraints, or true, which
// counts them down. Most atoms of most programs occur in no constraint: their
// steps find the parts of their runs empty. The steps are inlined.
// Both loops over the constraints make their trail room once; satisfying,
// the longest loop of most false atoms, also counts once after the loop and
// keeps its trail cursor in a register.
[[gnu::always_inline]] inline void MODELGENERATOR::satisfyConstraints(uint32_t a,
                                                                      std::span<const uint32_t> ids,
                                                                      bool negative) {
    if (!ids.empty()) {
        // Locals, which the stores into the bytes cannot alias.
        auto run = propagation.statusTrail.openRun(level, ids.size());
        uint8_t* const constraintSatisfied = propagation.constraintSatisfied.data();
        int32_t satisfied = 0;
        for (uint32_t c : ids) {
            uint8_t& s = constraintSatisfied[c];
            if (s) continue;
            run.record(&s);
            s = 1;
            ++satisfied;
        }
        propagation.statusTrail.closeRun(run);
        runningCounters.rulesSatisfied += satisfied;
        runningCounters.closedRulesSatisfied += satisfied;
    }
    if (!propagation.weakConstraintsListed) return;
    for (GWEAKCONSTRAINT* w : (negative ? weakNegativeOccurrences : weakPositiveOccurrences).of(a))
        if (!w->satisfied) satisfyWeakConstraint(*w);
}

// A constraint of two literals whose partner is undefined is unsatisfied
// (no literal false), and its counters count both literals: the step of the
// partner forces it as constraintLiteralTrue would, leaving the counters
// unread and unrecorded.
[[gnu::always_inline]] inline bool MODELGENERATOR::constraintLiteralsTrue(uint32_t a,
                                                                          std::span<const uint32_t> ids,
                                                                          const uint32_t* partners,
                                                                          bool negative, INTERPRETATION& I) {
    if (!ids.empty()) {
        counterTrail.reserve(level, ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const uint32_t c = ids[i], partner = partners[i];
            if (partner != OccurrenceRuns::NO_PARTNER && I.value[partner >> 1] == VALUE_UNDEFINED) {
                if (partner & 1)
                    assignMustBeTrue(partner >> 1, I, {REASON_CONSTRAINT, c});
                else
                    assignFalseInline(partner >> 1, I, {REASON_CONSTRAINT, c});
                continue;
            }
            if (!propagation.constraintSatisfied[c] && !constraintLiteralTrue(c, negative, I)) return false;
        }
    }
    if (!propagation.weakConstraintsListed) return true;
    for (GWEAKCONSTRAINT* w : (negative ? weakNegativeOccurrences : weakPositiveOccurrences).of(a))
        if (!w->satisfied && !weakLiteralTrue(*w, negative, I)) return false;
    return true;
}

// The support steps stand in the inner loops of the propagation of true and
// false atoms, so they are inlined there, with the ends of a support count
// that most atoms reach (an undefined atom left without support is false);
// the rare ends of a true or must-be-true atom (none or one left, two or
// three for a must-be-true one) are not.
// The rules that can support an atom are the open rules with it in the head
// and those whose only true head atom it is (their supportedHead).
// The loss through a true head atom inlines no assignment: in the loop over
// the rules of a true atom, which most support losses of programs with long
// heads pass through, its registers cost more than the calls it saves.
template <SupportLoss LOSS>
[[gnu::always_inline]] inline bool MODELGENERATOR::loseSupport(uint32_t h, INTERPRETATION& I) {
    // Taken once: the trail's store of the cell's address may alias the
    // count vector's own, which supportCount[h] would read again. The count
    // is read before the record, whose store of the old count may alias the
    // cell and would have the decrement read it again.
    uint32_t& support = supportCount[h];
    const uint32_t count = support - 1;
    supportTrail.push(level, &support);
    support = count;
    const int32_t v = I.value[h];
    if (gusActive && v != VALUE_FALSE) queueComponentOf(h);
    if (count > 3 || (count > 1 && v != VALUE_MUST_BE_TRUE)) [[likely]]
        return true;
    if (v == VALUE_UNDEFINED) {
        if (count != 0) return true;
        if constexpr (LOSS == SUPPORT_LOSS_BODY_FALSE)
            assignFalseInline(h, I, {REASON_SUPPORT, h});
        else
            assignFalse(h, I, {REASON_SUPPORT, h});
        return true;
    }
    return v == VALUE_FALSE || fewSupportsLeft(h, count, I);
}

bool MODELGENERATOR::fewSupportsLeft(uint32_t h, uint32_t count, INTERPRETATION& I) {
    switch (count) {
        case 0:
            // A true atom without support cannot be part of an answer set,
            // however it became true.
            noteConflict({REASON_SUPPORT, h});
            return false;
        case 1:
            return propagateSingleSupport(h, I);
        case 2:
            ++runningCounters.mbtEntered2;
            ++runningCounters.mbtLeft3;
            return true;
        default:
            ++runningCounters.mbtEntered3;
            return true;
    }
}

[[gnu::always_inline]] inline bool MODELGENERATOR::dropTrueHeadSupport(uint32_t rule) {
    const uint32_t h = propagation.supportedHead[rule];
    uint32_t& support = supportCount[h];
    supportTrail.push(level, &support);
    const uint32_t count = --support;
    if (gusActive) queueComponentOf(h);
    if (count == 0) return noteConflict({REASON_SUPPORT, h}), false;
    set(propagation.ruleStatus[rule], propagation.ruleStatus[rule] & ~RULE_SUPPORTS_TRUE_HEAD);
    return true;
}

// A rule with a must-be-true head atom turns it true only once its body is
// true without must-be-true atoms.
bool MODELGENERATOR::resolveMustBeTrueHead(uint32_t rule, INTERPRETATION& I) {
    const GRULESTATE& r = propagation.ruleStates[rule];
    const std::span<const uint32_t> head = propagation.headOf(r);
    for (size_t i = 0; i < head.size(); ++i) {
        uint32_t h = head[i];
        int32_t v = I.value[h];
        if (isTrueValue(v)) return true;
        if (v != VALUE_MUST_BE_TRUE) continue;
        if (supportCount[h] == 1 && propagation.count(r, MUST_BE_TRUE_HEAD) > 1)
            return noteConflict({REASON_SUPPORT, h}, {REASON_RULE, rule}), false;
        for (size_t j = i + 1; j < head.size(); ++j)
            if (I.isTrue(head[j])) return true;
        assignTrueFromMustBeTrue(h, I, {REASON_RULE, rule});
        checkMarks[h] = 1;
        markedAtoms.push_back(h);
        return true;
    }
    return true;
}

[[gnu::always_inline]] inline bool MODELGENERATOR::removeSupport(std::span<const uint32_t> head, uint32_t a,
                                                                 INTERPRETATION& I) {
    for (uint32_t h : head)
        if (h != a && !loseSupport<SUPPORT_LOSS_HEAD_TRUE>(h, I)) return false;
    return true;
}

[[gnu::always_inline]] inline bool MODELGENERATOR::headBecameTrue(uint32_t rule, uint32_t atom,
                                                                  INTERPRETATION& I) {
    uint8_t& s = propagation.ruleStatus[rule];
    switch (s) {
        case RULE_OPEN: {
            const GRULESTATE& r = propagation.ruleStates[rule];
            if (propagation.count(r, UNDEFINED_HEAD) == 0 || propagation.bodyOpenCount(r) == 0)
                ++runningCounters.closedRulesSatisfied;
            ++runningCounters.rulesSatisfied;
            if (propagation.bodyTrueForSupport(r) && !r.outsideNonHCF) ++runningCounters.supportingRules;
            // Read before the status record, whose byte stores may alias
            // the rule's state and would have it read again.
            const std::span<const uint32_t> head = propagation.headOf(r);
            // The rule has the atom in its head, so it supports it from now
            // on, set before the losses of the other head atoms: of them
            // canSupport reads the same either way. The write of supportedHead
            // is not recorded on a trail: it is read only while the status
            // says it is set, which the undo of the status (recorded here)
            // ends before the atom could be written again.
            propagation.supportedHead[rule] = atom;
            set(s, RULE_HEAD_TRUE | RULE_SUPPORTS_TRUE_HEAD);
            return removeSupport(head, atom, I);
        }
        case RULE_BODY_FALSE:
            set(s, RULE_BODY_FALSE | RULE_HEAD_TRUE);
            return true;
        case RULE_HEAD_TRUE | RULE_SUPPORTS_TRUE_HEAD:
            return dropTrueHeadSupport(rule);
        default:
            return true;
    }
}

// ---- consequences of false and must-be-true atoms ----

// A body literal of an open rule (or of one whose head is true) became true:
// one open literal fewer in the counter `undefined`; the rule may now infer,
// support a must-be-true head atom, or have a true body.
[[gnu::always_inline]] inline bool MODELGENERATOR::bodyLiteralBecameTrue(uint32_t rule, RuleCounter undefined,
                                                                         INTERPRETATION& I) {
    const int32_t status = propagation.statusOf(rule);
    if (status != RULE_OPEN && status != RULE_HEAD_TRUE) return true;
    GRULESTATE& r = propagation.ruleStates[rule];
    addToCount(r, undefined, -1);
    if (status == RULE_HEAD_TRUE) {
        if (propagation.bodyTrueForSupport(r) && !r.outsideNonHCF) ++runningCounters.supportingRules;
        return true;
    }
    if (propagation.openCount(r) < 2) {
        if (!propagateRule(rule, I)) return false;
    } else if (propagation.count(r, MUST_BE_TRUE_HEAD) != 0 && propagation.bodyTrueForSupport(r)) {
        if (!resolveMustBeTrueHead(rule, I)) return false;
    }
    if (propagation.bodyOpenCount(r) == 0) ++runningCounters.bodiesTrue;
    return true;
}

[[gnu::always_inline]] inline bool MODELGENERATOR::propagateBodyFalse(uint32_t rule, INTERPRETATION& I) {
    uint8_t& s = propagation.ruleStatus[rule];
    if (s != RULE_OPEN) {
        if ((s & RULE_STATUS_BITS) == RULE_HEAD_TRUE) set(s, s | RULE_BODY_FALSE);
        return !(s & RULE_SUPPORTS_TRUE_HEAD) || dropTrueHeadSupport(rule);
    }
    const GRULESTATE& r = propagation.ruleStates[rule];
    if (propagation.count(r, UNDEFINED_HEAD) == 0 || propagation.bodyOpenCount(r) == 0)
        ++runningCounters.closedRulesSatisfied;
    ++runningCounters.rulesSatisfied;
    set(s, RULE_BODY_FALSE);
    for (uint32_t h : propagation.headOf(r))
        if (!loseSupport<SUPPORT_LOSS_BODY_FALSE>(h, I)) return false;
    return true;
}

bool MODELGENERATOR::propagateFalse(uint32_t a, INTERPRETATION& I) {
    const uint32_t* run = propagation.runs.of(a);
    for (uint32_t r : OccurrenceRuns::part<RUN_POSITIVE>(run))
        if (!propagateBodyFalse(r, I)) return false;
    satisfyConstraints(a, OccurrenceRuns::part<RUN_CONSTRAINT_POSITIVE>(run), false);
    for (uint32_t r : OccurrenceRuns::part<RUN_NEGATIVE>(run))
        if (!bodyLiteralBecameTrue(r, UNDEFINED_NEGATIVE, I)) return false;
    for (uint32_t rule : OccurrenceRuns::part<RUN_HEAD>(run)) {
        if (propagation.ruleStatus[rule] != RULE_OPEN) continue;
        GRULESTATE& r = propagation.ruleStates[rule];
        addToCount(r, UNDEFINED_HEAD, -1);
        if (propagation.openCount(r) < 2 && !propagateRule(rule, I)) return false;
        if (propagation.count(r, UNDEFINED_HEAD) == 0) ++runningCounters.bodiesTrue;
    }
    if (!constraintLiteralsTrue(a, OccurrenceRuns::part<RUN_CONSTRAINT_NEGATIVE>(run),
                                OccurrenceRuns::partners<RUN_CONSTRAINT_NEGATIVE>(run), true, I))
        return false;
    return aggregateConsequences(a, false, I);
}

bool MODELGENERATOR::propagateMustBeTrue(uint32_t a, INTERPRETATION& I) {
    const uint32_t* run = propagation.runs.of(a);
    for (uint32_t r : OccurrenceRuns::part<RUN_NEGATIVE>(run))
        if (!propagateBodyFalse(r, I)) return false;
    satisfyConstraints(a, OccurrenceRuns::part<RUN_CONSTRAINT_NEGATIVE>(run), true);
    if (supportCount[a] == 1 && !propagateSingleSupport(a, I)) return false;
    for (uint32_t rule : OccurrenceRuns::part<RUN_HEAD>(run)) {
        if (propagation.ruleStatus[rule] != RULE_OPEN) continue;
        GRULESTATE& r = propagation.ruleStates[rule];
        addToCount(r, MUST_BE_TRUE_HEAD, +1);
        if (propagation.bodyTrueForSupport(r) && !resolveMustBeTrueHead(rule, I)) return false;
    }
    for (uint32_t rule : OccurrenceRuns::part<RUN_POSITIVE>(run)) {
        if (propagation.ruleStatus[rule] != RULE_OPEN) continue;
        GRULESTATE& r = propagation.ruleStates[rule];
        addToCount(r, MUST_BE_TRUE_POSITIVE, +1);
        if (propagation.openCount(r) < 2 && !propagateRule(rule, I)) return false;
        if (propagation.bodyOpenCount(r) == 0) ++runningCounters.bodiesTrue;
    }
    if (!constraintLiteralsTrue(a, OccurrenceRuns::part<RUN_CONSTRAINT_POSITIVE>(run),
                                OccurrenceRuns::partners<RUN_CONSTRAINT_POSITIVE>(run), false, I))
        return false;
    return aggregateConsequences(a, true, I);
}

// ---- consequences of true atoms ----

// Invariants: an atom turned true here was must-be-true, and its step as
// must-be-true ran before (the queue is first in, first out). Once the
// support count of a must-be-true or true atom is 1, its single support has
// been forced: by its must-be-true step when the count was 1 already, else
// by the loss of support that brought the count to 1 (loseSupport). The
// rules that can support an atom only leave, each with a decrement, so a
// count still 1 names the same rule; and the values that forcing wrote (the
// other head atoms false, the body literals decided or must-be-true) only
// move on. Forcing it again here would assign nothing and find no conflict.
bool MODELGENERATOR::propagateTrue(uint32_t a, INTERPRETATION& I) {
    const uint32_t* run = propagation.runs.of(a);
    for (uint32_t r : OccurrenceRuns::part<RUN_HEAD>(run))
        if (!headBecameTrue(r, a, I)) return false;
    for (uint32_t rule : OccurrenceRuns::part<RUN_POSITIVE>(run)) {
        const int32_t status = propagation.statusOf(rule);
        if (status != RULE_OPEN && status != RULE_HEAD_TRUE) continue;
        GRULESTATE& r = propagation.ruleStates[rule];
        addToCount(r, UNDEFINED_POSITIVE, -1);
        if (status == RULE_HEAD_TRUE) {
            if (propagation.bodyTrueForSupport(r) && !r.outsideNonHCF) ++runningCounters.supportingRules;
            continue;
        }
        addToCount(r, MUST_BE_TRUE_POSITIVE, -1);
        if (propagation.openCount(r) < 2) {
            if (!propagateRule(rule, I)) return false;
        } else if (propagation.count(r, MUST_BE_TRUE_HEAD) != 0 && propagation.bodyTrueForSupport(r)) {
            if (!resolveMustBeTrueHead(rule, I)) return false;
        }
    }
    return true;
}

bool MODELGENERATOR::propagateTrueFromUndefined(uint32_t a, INTERPRETATION& I) {
    const uint32_t* run = propagation.runs.of(a);
    for (uint32_t r : OccurrenceRuns::part<RUN_NEGATIVE>(run))
        if (!propagateBodyFalse(r, I)) return false;
    for (uint32_t r : OccurrenceRuns::part<RUN_HEAD>(run))
        if (!headBecameTrue(r, a, I)) return false;
    satisfyConstraints(a, OccurrenceRuns::part<RUN_CONSTRAINT_NEGATIVE>(run), true);
    if (supportCount[a] == 1 && !singleSupportForcesNothing(a, run, I) && !propagateSingleSupport(a, I))
        return false;
    for (uint32_t r : OccurrenceRuns::part<RUN_POSITIVE>(run))
        if (!bodyLiteralBecameTrue(r, UNDEFINED_POSITIVE, I)) return false;
    if (!constraintLiteralsTrue(a, OccurrenceRuns::part<RUN_CONSTRAINT_POSITIVE>(run),
                                OccurrenceRuns::partners<RUN_CONSTRAINT_POSITIVE>(run), false, I))
        return false;
    return aggregateConsequences(a, true, I);
}

// ---- rule inference and support ----

// With a must-be-true positive body atom the body cannot support yet: the last
// open head atom then becomes must-be-true instead of true.
[[gnu::flatten]] bool MODELGENERATOR::propagateRule(uint32_t rule, INTERPRETATION& I) {
    const GRULESTATE& r = propagation.ruleStates[rule];
    const bool mustBeTrueBody = propagation.count(r, MUST_BE_TRUE_POSITIVE) != 0;
    const Reason why{REASON_RULE, rule};
    if (propagation.count(r, UNDEFINED_HEAD) == 1) {
        for (uint32_t h : propagation.headOf(r)) {
            int32_t v = I.value[h];
            if (v == VALUE_UNDEFINED) {
                if (mustBeTrueBody)
                    assignMustBeTrue(h, I, why);
                else
                    assignTrueFromUndefined(h, I, why);
                return true;
            }
            if (v == VALUE_MUST_BE_TRUE) {
                if (!mustBeTrueBody) assignTrueFromMustBeTrue(h, I, why);
                return true;
            }
        }
        return true;
    }
    const uint32_t openPositive =
        propagation.count(r, UNDEFINED_POSITIVE) - propagation.count(r, MUST_BE_TRUE_POSITIVE);
    if (openPositive == 1 || propagation.count(r, UNDEFINED_NEGATIVE) == 1) {
        forceLiteral((*rules)[rule].body, openPositive != 1, I, why);
        return true;
    }
    noteConflict(why);
    return false;
}

// Most true atoms of most programs have one rule, whose other head atoms
// their loss of support has just made false.
[[gnu::always_inline]] inline bool MODELGENERATOR::singleSupportForcesNothing(uint32_t a, const uint32_t* run,
                                                                              const INTERPRETATION& I) const {
    const std::span<const uint32_t> heads = OccurrenceRuns::part<RUN_HEAD>(run);
    if (heads.size() != 1) return false;
    const GRULESTATE& r = propagation.ruleStates[heads[0]];
    if (!propagation.bodyTrueForSupport(r) || propagation.count(r, MUST_BE_TRUE_HEAD) >= 2) return false;
    for (uint32_t h : propagation.headOf(r))
        if (h != a && I.value[h] != VALUE_FALSE) return false;
    return true;
}

bool MODELGENERATOR::propagateSingleSupport(uint32_t a, INTERPRETATION& I) {
    uint32_t support = NO_RULE;
    const std::span<const uint32_t> heads = OccurrenceRuns::part<RUN_HEAD>(propagation.runs.of(a));
    // Invariants: every call comes with the atom's support count at 1, and
    // the count is the number of entries of the atom's head run that can
    // support it (a rule that stops supporting it decrements the count in
    // the step that changes the rule, before it could force for the atom).
    // A run of one entry is then that rule, which needs no test.
    if (heads.size() == 1)
        support = heads[0];
    else
        for (uint32_t rule : heads) {
            if (propagation.canSupport(rule, a)) {
                support = rule;
                break;
            }
        }
    if (support == NO_RULE) return true;
    const GRULESTATE& r = propagation.ruleStates[support];
    const GCONJUNCTION& body = (*rules)[support].body;
    // The rule's literals are forced by the atom and by what keeps every
    // other rule from supporting it; a conflict also names the rule's literals.
    const Reason why{REASON_SUPPORT, a};
    auto fail = [&] {
        noteConflict(why, {REASON_RULE, support});
        return false;
    };
    if (propagation.count(r, MUST_BE_TRUE_HEAD) >= 2) return fail();
    // A body true for support has every positive atom true and every negated
    // one false, each of them already propagated: its literals need no look.
    const bool bodyDecided = propagation.bodyTrueForSupport(r);
    if (!bodyDecided) {
        for (const GLITERAL& l : body.positive())
            if (I.value[l.atom] == VALUE_FALSE) return fail();
        for (const GLITERAL& l : body.negative())
            if (I.value[l.atom] != VALUE_UNDEFINED && I.value[l.atom] != VALUE_FALSE) return fail();
    }
    for (uint32_t h : propagation.headOf(r)) {
        if (h == a) continue;
        int32_t v = I.value[h];
        if (v == VALUE_UNDEFINED)
            assignFalse(h, I, why);
        else if (v != VALUE_FALSE)
            return fail();
    }
    if (bodyDecided) return true;
    for (const GLITERAL& l : body.positive())
        if (I.value[l.atom] == VALUE_UNDEFINED) assignMustBeTrue(l.atom, I, why);
    for (const GLITERAL& l : body.negative())
        if (I.value[l.atom] == VALUE_UNDEFINED) assignFalse(l.atom, I, why);
    return true;
}
