// The look-ahead: the choice of the branching literal under -OH.
//
// Basic idea:
//  - A literal is looked ahead by assuming it one decision level deeper,
//    propagating with the running counters reset, keeping the counters as the
//    literal's score and undoing the level. With --complpt its complement is
//    looked ahead too.
//  - A literal whose assumption fails cannot hold: its complement is queued
//    and asserted for real at the current level before the pass goes on.
//  - The passes that choose which literals are looked ahead and list the
//    survivors are lookaheadpasses.cpp; the reuse of results, lookaheadreuse.cpp.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "generator/candidates.h"
#include "generator/keptcandidates.h"
#include "generator/modelgenerator.h"

// Inlined into lookAhead, which every look-ahead computes through.
[[gnu::always_inline]] inline bool MODELGENERATOR::assumeAndPropagate(uint32_t atom, bool negative,
                                                                      bool asTrue, INTERPRETATION& I) {
    openLevel(I);
    runningCounters.reset();
    const Reason assumed{REASON_DECISION, 0};
    if (negative)
        assignFalse(atom, I, assumed);
    else if (asTrue)
        assignTrueFromUndefined(atom, I, assumed);
    else
        assignMustBeTrue(atom, I, assumed);
    const bool consistent = propagate(I);
    if (runningCounters.violatedCost.count()) runningCounters.violatedCost = I.cost;
    return consistent;
}

// Inlined into lookAhead, which every answered look-ahead passes through:
// the counters go from where the cache keeps them straight to the record.
[[gnu::always_inline]] inline void MODELGENERATOR::answerFromKept(uint32_t key,
                                                                  const LookaheadCache::Found& kept,
                                                                  HEURISTICVALUE& record,
                                                                  const INTERPRETATION& I) {
    record.setCounters(*kept.counters);
    reuse.lookaheadStamp = kept.stamp;
    if (levelCount != 0) answerCostsFromKept(key, record, I);
}

// Invariant: a look-ahead leaves the interpretation, the trails, the counters
// and the check marks exactly as before it; only the queued complement of a
// failed one changes the level, through applyLookaheadResults.
bool MODELGENERATOR::lookAhead(uint32_t atom, bool negative, bool asTrue, HEURISTICVALUE& record,
                               INTERPRETATION& I) {
    const uint32_t key = 3 * atom + (negative ? 1 : asTrue ? 0 : 2);
    const int32_t complement = negative ? VALUE_MUST_BE_TRUE : VALUE_FALSE;
    reuse.lookaheadStamp = 0;
    if (reuse.lookaheadCacheOn) {
        syncLookaheadCache(I);
        LookaheadCache::Found kept;
        // A failure is computed again for the levels it depends on.
        if (reuse.lookaheadCache.find(key, kept) && !(kept.failed && backjump.reasonsKept) &&
            (levelCount == 0 || keptCostsHold(key, I))) {
            if (options.tuning.checkReusedLookaheads)
                checkReusedLookahead(atom, negative, asTrue, key, kept, I);
            if (!kept.failed) {
                answerFromKept(key, kept, record, I);
                return false;
            }
            // What the failure depended on is not kept with the result.
            lookAheadQueue.push(complement, atom);
            backjump.lookaheadReasons.push_back({});
            return true;
        }
        ++reuse.lookaheadCacheTrial.computed;
    }
    const size_t trailStart = I.valueTrail.size();
    const unsigned untrackedBefore = reuse.untrackedSteps;
    const bool mustBeTrueBefore = I.mustBeTrueCount != 0;
    if (reuse.lookaheadCacheOn && levelCount != 0) [[unlikely]]
        startCostTests(I);
    const bool failed = !assumeAndPropagate(atom, negative, asTrue, I);
    // The complement holds by the levels the failure depended on, without
    // the look-ahead's own.
    if (failed) conflictLevels(I, (uint32_t)level - 1);
    if (reuse.lookaheadCacheOn && reuse.untrackedSteps == untrackedBefore)
        reuse.lookaheadStamp = storeLookahead(key, failed, trailStart, mustBeTrueBefore, I);
    undoLevel(I);
    if (failed) {
        lookAheadQueue.push(complement, atom);
        backjump.failureLevels.dropFrom((uint32_t)level + 1);
        backjump.lookaheadReasons.push_back(storeLevels(backjump.failureLevels));
    } else if (levelCount != 0) {
        record = runningCounters;
    } else {
        // Without levels the records have no cost words to copy.
        record.setCounters(runningCounters.counterValues());
    }
    return failed;
}

// The check marks the computation sets are cleared at once: an answered
// look-ahead sets none.
void MODELGENERATOR::checkReusedLookahead(uint32_t atom, bool negative, bool asTrue, uint32_t key,
                                          const LookaheadCache::Found& kept, INTERPRETATION& I) {
    const size_t marked = markedAtoms.size();
    HEURISTICVALUE answered = runningCounters;
    answerFromKept(key, kept, answered, I);
    const bool failed = !assumeAndPropagate(atom, negative, asTrue, I);
    ++reuse.reusedChecked;
    const bool costsDiffer = answered.violatedCost.words != runningCounters.violatedCost.words ||
                             answered.satisfiedCost.words != runningCounters.satisfiedCost.words;
    if (failed != kept.failed || runningCounters.counterValues() != answered.counterValues() ||
        (!failed && costsDiffer))
        ++reuse.reusedDifferences;
    undoLevel(I);
    for (size_t i = marked; i < markedAtoms.size(); ++i) checkMarks[markedAtoms[i]] = 0;
    markedAtoms.resize(marked);
}

bool MODELGENERATOR::evaluateLiteral(uint32_t atom, bool negative, INTERPRETATION& I, HEURISTICVALUE* own,
                                     HEURISTICVALUE* complement, RecordStamps& stamps) {
    const size_t marked = markedAtoms.size();
    bool failed = false;
    stamps = {0, 0};
    // One look-ahead whose counters go to `record` when it succeeds (the
    // records have the generator's level count).
    auto evaluate = [&](bool assumeNegative, bool asTrue, HEURISTICVALUE* record, uint32_t& stamp) {
        ++lookAheadCount;
        if (lookAhead(atom, assumeNegative, asTrue, *record, I)) {
            ++inconsistentLookAheads;
            failed = true;
        } else {
            stamp = reuse.lookaheadStamp;
        }
    };
    if (own) evaluate(negative, true, own, stamps.own);
    // The complement of a positive literal is the atom false, of a negative
    // one the atom must-be-true.
    if (complement && !failed) evaluate(!negative, false, complement, stamps.complement);
    for (size_t i = marked; i < markedAtoms.size(); ++i) checkMarks[markedAtoms[i]] = 0;
    markedAtoms.resize(marked);
    return !failed;
}

bool MODELGENERATOR::applyLookaheadResults(INTERPRETATION& I) {
    bool consistent = true;
    while (consistent && !lookAheadQueue.empty()) {
        const QueuedAtom q = lookAheadQueue.pop();
        const Reason why = backjump.lookaheadReasons[backjump.lookaheadReasonHead++];
        const int32_t v = I.value[q.atom];
        if (q.kind == VALUE_FALSE) {
            if (v == VALUE_UNDEFINED)
                assignFalse(q.atom, I, why);
            else
                consistent = v == VALUE_FALSE;
        } else if (q.kind == VALUE_MUST_BE_TRUE) {
            if (v == VALUE_UNDEFINED)
                assignMustBeTrue(q.atom, I, why);
            else
                consistent = v != VALUE_FALSE;
        }
        if (!consistent) noteConflict(why, {REASON_NONE, 0}, q.atom);
    }
    if (lookAheadQueue.empty()) {
        backjump.lookaheadReasons.clear();
        backjump.lookaheadReasonHead = 0;
    }
    if (!consistent) {
        backjump.lookaheadReasons.clear();
        backjump.lookaheadReasonHead = 0;
        lookAheadQueue.clear();
        propagation.queue.clear();
        return false;
    }
    return propagate(I);
}
