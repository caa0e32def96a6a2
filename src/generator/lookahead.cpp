// The look-ahead: the choice of the branching literal under -OH.
//
// Basic idea:
//  - A literal is looked ahead by assuming it one decision level deeper,
//    propagating with the running counters reset, keeping the counters as the
//    literal's score and undoing the level. With --complpt its complement is
//    looked ahead too.
//  - A literal whose assumption fails cannot hold: its complement is queued
//    and asserted for real at the current level before the pass goes on.
//  - Only literals that the search could branch on are looked ahead, and below
//    the first level only those whose atom lies in at least the average number
//    of rules and constraints with exactly two open literals.
//  - The surviving literals go into the bounded candidate list of the level.
// Invariant: a look-ahead leaves the interpretation, the trails, the counters
// and the check marks exactly as before it; only the queued complement of a
// failed one changes the level, through applyLookaheadResults.
#include "driver/options.h"
#include "generator/candidates.h"
#include "generator/modelgenerator.h"

bool MODELGENERATOR::lookAhead(uint32_t atom, bool negative, bool asTrue, INTERPRETATION& I) {
    openLevel(I);
    runningCounters.reset();
    if (negative)
        assignFalse(atom, I);
    else if (asTrue)
        assignTrueFromUndefined(atom, I);
    else
        assignMustBeTrue(atom, I);
    const bool failed = !propagate(I);
    if (runningCounters.violatedCost.count()) runningCounters.violatedCost.words = I.cost.words;
    undoLevel(I);
    if (failed) lookAheadQueue.push(negative ? VALUE_MUST_BE_TRUE : VALUE_FALSE, atom);
    return failed;
}

bool MODELGENERATOR::evaluateLiteral(uint32_t atom, bool negative, INTERPRETATION& I, HEURISTICVALUE* own,
                                     HEURISTICVALUE* complement) {
    const size_t marked = markedAtoms.size();
    bool failed = false;
    // One look-ahead whose counters go to `record` when it succeeds.
    auto evaluate = [&](bool assumeNegative, bool asTrue, HEURISTICVALUE* record) {
        ++lookAheadCount;
        if (lookAhead(atom, assumeNegative, asTrue, I)) {
            ++inconsistentLookAheads;
            failed = true;
        } else {
            *record = runningCounters;
        }
    };
    if (own) evaluate(negative, true, own);
    // The complement of a positive literal is the atom false, of a negative
    // one the atom must-be-true.
    if (complement && !failed) evaluate(!negative, false, complement);
    for (size_t i = marked; i < markedAtoms.size(); ++i) checkMarks[markedAtoms[i]] = 0;
    markedAtoms.resize(marked);
    return !failed;
}

bool MODELGENERATOR::applyLookaheadResults(INTERPRETATION& I) {
    bool consistent = true;
    while (consistent && !lookAheadQueue.empty()) {
        const QueuedAtom q = lookAheadQueue.pop();
        const int32_t v = I.value[q.atom];
        if (q.kind == VALUE_FALSE) {
            if (v == VALUE_UNDEFINED)
                assignFalse(q.atom, I);
            else
                consistent = v == VALUE_FALSE;
        } else if (q.kind == VALUE_MUST_BE_TRUE) {
            if (v == VALUE_UNDEFINED)
                assignMustBeTrue(q.atom, I);
            else
                consistent = v != VALUE_FALSE;
        }
    }
    if (!consistent) {
        lookAheadQueue.clear();
        propagationQueue.clear();
        return false;
    }
    return propagate(I);
}

void MODELGENERATOR::countTwoOpenOccurrences(uint32_t atom, bool negative) {
    auto rules = [&](std::span<GRULE* const> occurrences) {
        uint32_t n = 0;
        for (const GRULE* r : occurrences) n += r->status == RULE_OPEN && openCount(*r) == 2;
        return n;
    };
    auto constraints = [&](std::span<GCONSTRAINT* const> occurrences) {
        uint32_t n = 0;
        for (const GCONSTRAINT* c : occurrences)
            n += !c->satisfied && c->undefinedPositive + c->undefinedNegative == 2;
        return n;
    };
    if (negative)
        twoOpenCountNegative[atom] += rules(headOccurrences.of(atom)) + rules(negativeOccurrences.of(atom)) +
                                      constraints(constraintNegativeOccurrences.of(atom));
    else
        twoOpenCountPositive[atom] +=
            rules(positiveOccurrences.of(atom)) + constraints(constraintPositiveOccurrences.of(atom));
}

bool MODELGENERATOR::negativeChoices() const {
    return negpts || negativeFallback;
}

bool MODELGENERATOR::isBranchable(uint32_t atom, bool negative, const INTERPRETATION& I) const {
    if (I.value[atom] != VALUE_UNDEFINED) return false;
    if (negative) {
        if (!negativeChoices()) return false;
        for (const GRULE* r : negativeOccurrences.of(atom))
            if (r->status == RULE_OPEN && r->undefinedPositive == 0) return true;
        return false;
    }
    if (negpts) return isPossiblyTrue(atom, I);
    for (const GRULE* r : headOccurrences.of(atom))
        if (r->status == RULE_OPEN && r->undefinedPositive == 0) return true;
    return false;
}

void MODELGENERATOR::clearLookaheadMarks() {
    std::fill(lookaheadDonePositive.begin(), lookaheadDonePositive.end(), 0);
    std::fill(lookaheadDoneNegative.begin(), lookaheadDoneNegative.end(), 0);
    std::fill(twoOpenCountPositive.begin(), twoOpenCountPositive.end(), 0);
    std::fill(twoOpenCountNegative.begin(), twoOpenCountNegative.end(), 0);
}

// Passes repeat while every look-ahead of a pass failed: the inferences may
// have opened literals that succeed. Literals done in an earlier pass stay done.
bool LOOKAHEAD::run() {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    const uint32_t atoms = (uint32_t)I.value.size();
    length = 0;
    bool counted = false;
    unsigned successes, failures;
    auto isDone = [&](uint32_t a, bool negative) {
        return (negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[a] != 0;
    };
    auto twoOpen = [&](uint32_t a) { return g.twoOpenCountPositive[a] + g.twoOpenCountNegative[a]; };
    do {
        successes = failures = 0;
        uint64_t sum = 0, literals = 0;
        for (uint32_t a = 0; a < atoms; ++a) {
            if (I.value[a] != VALUE_UNDEFINED) continue;
            for (bool negative : {false, true}) {
                if (negative && !g.negativeChoices()) break;
                if (isDone(a, negative) || !g.isBranchable(a, negative, I)) continue;
                g.countTwoOpenOccurrences(a, negative);
                sum += twoOpen(a);
                ++literals;
            }
        }
        const uint64_t threshold = literals == 0 || g.level <= 1 ? 0
                                   : sum != 0 && sum < literals  ? 1
                                                                 : sum / literals;
        for (uint32_t a = 0; a < atoms; ++a) {
            for (bool negative : {false, true}) {
                if (negative && !g.negativeChoices()) break;
                if (I.value[a] != VALUE_UNDEFINED || isDone(a, negative) || twoOpen(a) < threshold ||
                    !g.isBranchable(a, negative, I))
                    continue;
                if (!counted) {
                    counted = true;
                    ++g.choicePoints;
                }
                if (!lookAheadLiteral(a, negative, successes, failures)) return false;
            }
        }
    } while (successes == 0 && failures != 0);
    return true;
}

bool LOOKAHEAD::lookAheadLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    HEURISTICVALUE& own = g.lookAheadValues;
    HEURISTICVALUE* complement = complpt ? &g.complementLookAheadValues : nullptr;
    (negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[atom] = 1;
    if (!g.evaluateLiteral(atom, negative, I, &own, complement)) {
        ++failures;
        return g.applyLookaheadResults(I);
    }
    ++successes;
    insertCandidate(atom, negative, own, complement);
    if (!complement || negative || g.supportCount[atom] != 1) return true;

    // The only rule that can support the atom has a true body and one other
    // open head atom b: the atom false means b true, so the complement's
    // look-ahead is b's own. b's complement is the atom itself unless b has
    // other supports too.
    const GRULE* support = nullptr;
    for (const GRULE* r : g.headOccurrences.of(atom)) {
        if (r->trueHeadIndex != 0 ? r->head[r->trueHeadIndex - 1] == atom : r->status == RULE_OPEN) {
            support = r;
            break;
        }
    }
    if (!support || support->undefinedHead != 2 || !bodyTrueForSupport(*support)) return true;
    uint32_t b = atom;
    for (uint32_t h : support->head)
        if (h != atom && I.value[h] == VALUE_UNDEFINED) {
            b = h;
            break;
        }
    if (b == atom || g.lookaheadDonePositive[b]) return true;
    g.lookaheadDonePositive[b] = 1;
    if (g.supportCount[b] != 1) {
        if (g.evaluateLiteral(b, false, I, nullptr, &own)) {
            ++successes;
        } else {
            ++failures;
            if (!g.applyLookaheadResults(I)) return false;
        }
    }
    insertCandidate(b, false, *complement, &own);
    return true;
}
