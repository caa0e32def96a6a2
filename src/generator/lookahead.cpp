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
//  - The eligibility and two-open counts of the first pass are kept from one
//    choice point to the next (Preselection) and recomputed only for atoms
//    whose rules or constraints changed, so that a choice point does not walk
//    every atom's occurrences.
// Invariant: a look-ahead leaves the interpretation, the trails, the counters
// and the check marks exactly as before it; only the queued complement of a
// failed one changes the level, through applyLookaheadResults.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "generator/candidates.h"
#include "generator/keptcandidates.h"
#include "generator/modelgenerator.h"

// Inline: every visit of a look-ahead pass marks its literal.
[[gnu::always_inline]] inline void MODELGENERATOR::markLookaheadDone(uint32_t atom, bool negative) {
    (negative ? lookaheadDoneNegative : lookaheadDonePositive)[atom] = 1;
    lookaheadDoneList.push_back(2 * atom + negative);
}

bool MODELGENERATOR::lookAhead(uint32_t atom, bool negative, bool asTrue, INTERPRETATION& I) {
    const uint32_t key = 3 * atom + (negative ? 1 : asTrue ? 0 : 2);
    const int32_t complement = negative ? VALUE_MUST_BE_TRUE : VALUE_FALSE;
    reuse.lookaheadStamp = 0;
    if (reuse.lookaheadCacheOn) {
        syncLookaheadCache(I);
        LookaheadCache::Result kept;
        // A failure is computed again for the levels it depends on.
        if (reuse.lookaheadCache.find(key, kept) && !(kept.failed && backjump.reasonsKept)) {
            runningCounters.setCounters(kept.counters);
            reuse.lookaheadStamp = kept.stamp;
            if (kept.failed) {
                // What the failure depended on is not kept with the result.
                lookAheadQueue.push(complement, atom);
                backjump.lookaheadReasons.push_back({});
            }
            return kept.failed;
        }
        ++reuse.lookaheadCacheTrial.computed;
    }
    const size_t trailStart = I.valueTrail.size();
    const unsigned untrackedBefore = reuse.untrackedSteps;
    openLevel(I);
    runningCounters.reset();
    const Reason assumed{REASON_DECISION, 0};
    if (negative)
        assignFalse(atom, I, assumed);
    else if (asTrue)
        assignTrueFromUndefined(atom, I, assumed);
    else
        assignMustBeTrue(atom, I, assumed);
    const bool failed = !propagate(I);
    // The complement holds by the levels the failure depended on, without
    // the look-ahead's own.
    if (failed) conflictLevels(I, (uint32_t)level - 1);
    if (runningCounters.violatedCost.count()) runningCounters.violatedCost = I.cost;
    if (reuse.lookaheadCacheOn && reuse.untrackedSteps == untrackedBefore)
        reuse.lookaheadStamp = storeLookahead(key, failed, trailStart, I);
    undoLevel(I);
    if (failed) {
        lookAheadQueue.push(complement, atom);
        backjump.failureLevels.dropFrom((uint32_t)level + 1);
        backjump.lookaheadReasons.push_back(storeLevels(backjump.failureLevels));
    }
    return failed;
}

// ---- reuse of look-ahead results ----
//
// A look-ahead's propagation reads the counters of the rules and constraints
// in which the atoms it assigns occur, the values of their atoms, and the
// support counts of their head atoms (and, for a head atom left with one
// support, the rules of that atom). The counters of a record change only when
// one of its atoms changes value, and a support count only when a rule of the
// atom does. So a change of atom x is announced to every atom of the records
// of x; a result depends on the atoms its look-ahead assigned and on the head
// atoms of their rules. A head atom whose only rule is that rule is left out:
// every change of that rule, and so of the atom's support count, is announced
// to the assigned atom in it, and so is every change of the head atom's
// value. Changes are read off the value trail: an entry pushed
// and popped between two look-aheads is no change.

void MODELGENERATOR::resetLookaheadCache(const INTERPRETATION& I) {
    const bool reusable = options.tuning.reuseLookaheads && options.lookahead;
    reuse.lookaheadCacheOn = reusable && weakConstraints->empty();
    reuse.lookaheadCacheTrial = {};
    reuse.lookaheadSynced = I.valueTrail.size();
    lookaheadDoneList.clear();
    twoOpenCountsWritten = false;
    reuse.preselectionOn = reusable && options.tuning.reusePreselection && options.negativeChoices;
    if (reuse.preselectionOn) reuse.preselection.reset((uint32_t)I.value.size());
    if (!reuse.lookaheadCacheOn) {
        if (reuse.preselectionOn) reuse.preselectionValues = I.value;
        return;
    }
    reuse.lookaheadCache.reset(3 * (size_t)I.value.size(), I.value.size());
    reuse.lookaheadWatched.assign(I.value.size(), 0);
    for (uint32_t a = 0; a < (uint32_t)I.value.size(); ++a)
        if (headOccurrences.of(a).size() == 1) reuse.lookaheadWatched[a] = reuse.WATCH_ONE_RULE;
    // An atom whose rules have only such head atoms adds no head atom to a result.
    for (uint32_t a = 0; a < (uint32_t)I.value.size(); ++a) {
        bool anyHead = false;
        for (const std::span<GRULE* const> rules :
             {headOccurrences.of(a), positiveOccurrences.of(a), negativeOccurrences.of(a)})
            for (const GRULE* r : rules)
                for (uint32_t h : r->head)
                    anyHead = anyHead || !(reuse.lookaheadWatched[h] & reuse.WATCH_ONE_RULE);
        if (!anyHead) reuse.lookaheadWatched[a] |= reuse.WATCH_NO_HEADS;
    }
}

// A result pays for its keeping (its store, the walks that forget it) only
// when it is reused, and where most look-aheads queue an unfounded-set check
// or depend on atoms that every choice changes, few are. The first run of a
// search can reuse nothing; over the following ones the kept results (the
// cache's, and the kept candidates made of them) must answer at least half as
// many look-aheads as are computed until lookaheadCacheTrialLength have been,
// or the cache is given up: every later look-ahead is computed, which gives
// the same results, and the kept preselection goes on by comparing values, as
// without the cache. The rule reads counts only, so the search stays
// deterministic.
void MODELGENERATOR::judgeLookaheadCache(const INTERPRETATION& I) {
    LookaheadReuse::LookaheadCacheTrial& t = reuse.lookaheadCacheTrial;
    if (!reuse.lookaheadCacheOn || t.judged) return;
    if (++t.runs == 2) {
        t.computed = 0;
        t.performedBefore = lookAheadCount;
    }
    if (t.runs < 2 || t.computed < reuse.lookaheadCacheTrialLength) return;
    t.judged = true;
    // The kept results answer through the cache and through the kept
    // candidates built on it; both count as performed.
    if (2 * t.answered(lookAheadCount) >= t.computed) return;
    // The preselection has been told every change up to now, and from here
    // on finds them against the values of now.
    syncLookaheadCache(I);
    reuse.lookaheadCacheOn = false;
    if (reuse.preselectionOn) reuse.preselectionValues = I.value;
    reuse.lookaheadCache.reset(0, 0);
}

template <class F>
void MODELGENERATOR::forEachAtomOfRecords(uint32_t atom, F touched) {
    touched(atom);
    auto rulesChanged = [&](std::span<GRULE* const> occurrences) {
        for (const GRULE* r : occurrences) {
            for (uint32_t h : r->head) touched(h);
            for (const GLITERAL& l : r->body) touched(l.atom);
        }
    };
    auto constraintsChanged = [&](std::span<GCONSTRAINT* const> occurrences) {
        for (const GCONSTRAINT* c : occurrences)
            for (const GLITERAL& l : c->body) touched(l.atom);
    };
    rulesChanged(headOccurrences.of(atom));
    rulesChanged(positiveOccurrences.of(atom));
    rulesChanged(negativeOccurrences.of(atom));
    constraintsChanged(constraintPositiveOccurrences.of(atom));
    constraintsChanged(constraintNegativeOccurrences.of(atom));
}

// The eligibility and the two-open counts of an atom's literals read the
// counters of the rules and constraints it occurs in, which change only when
// one of their atoms changes: the same atoms whose look-ahead results a
// change makes stale.
void MODELGENERATOR::lookaheadAtomChanged(uint32_t atom) {
    // The atom's own look-aheads are not asked for while it has a value.
    for (uint32_t key = 3 * atom; key < 3 * atom + 3; ++key) reuse.lookaheadCache.forget(key);
    forEachAtomOfRecords(atom, [&](uint32_t a) {
        reuse.lookaheadCache.changed(a);
        if (reuse.preselectionOn) reuse.preselection.stale(a);
    });
}

// Without the cache (weak constraints, or given up by its trial) no undo
// announces its changes, so the kept preselection finds them by comparing the
// values with those of its last refresh: the rules and constraints of an atom
// whose value is the same again are the same again too.
// Most values are as before: blocks of atoms are compared whole first.
void MODELGENERATOR::stalePreselectionOfChangedValues(const INTERPRETATION& I) {
    constexpr uint32_t BLOCK = 16;
    const uint32_t atoms = (uint32_t)I.value.size();
    const int32_t* now = I.value.data();
    int32_t* seen = reuse.preselectionValues.data();
    for (uint32_t first = 0; first < atoms; first += BLOCK) {
        const uint32_t end = std::min(atoms, first + BLOCK);
        if (std::memcmp(now + first, seen + first, (end - first) * sizeof(int32_t)) == 0) continue;
        for (uint32_t a = first; a < end; ++a) {
            if (now[a] == seen[a]) continue;
            seen[a] = now[a];
            forEachAtomOfRecords(a, [&](uint32_t b) { reuse.preselection.stale(b); });
        }
    }
}

void MODELGENERATOR::syncLookaheadCache(const INTERPRETATION& I) {
    for (size_t i = reuse.lookaheadSynced; i < I.valueTrail.size(); ++i)
        if (I.valueTrail[i].atom >= 0) lookaheadAtomChanged((uint32_t)I.valueTrail[i].atom);
    reuse.lookaheadSynced = I.valueTrail.size();
}

// The undone level's entries from its marker on; those below lookaheadSynced
// were announced as changes and change back. When a level's marker stands at
// lookaheadSynced (a look-ahead's level opens right after a sync), the last
// marker is at or above it: nothing to announce, nothing moves.
void MODELGENERATOR::undoLookaheadCache(const INTERPRETATION& I) {
    if (reuse.lookaheadSynced < I.valueTrail.size() && I.valueTrail[reuse.lookaheadSynced].atom < 0) return;
    size_t i = I.valueTrail.size();
    while (i-- > 0 && I.valueTrail[i].atom >= 0)
        if (i < reuse.lookaheadSynced) lookaheadAtomChanged((uint32_t)I.valueTrail[i].atom);
    reuse.lookaheadSynced = std::min(reuse.lookaheadSynced, i == SIZE_MAX ? 0 : i);
}

uint32_t MODELGENERATOR::storeLookahead(uint32_t key, bool failed, size_t trailStart,
                                        const INTERPRETATION& I) {
    if (I.valueTrail.size() - trailStart > reuse.lookaheadCacheLimit) return 0;
    reuse.lookaheadWatches.clear();
    uint8_t* watched = reuse.lookaheadWatched.data();
    for (size_t i = trailStart + 1; i < I.valueTrail.size(); ++i) {
        const uint32_t a = (uint32_t)I.valueTrail[i].atom;
        if (!(watched[a] & reuse.WATCH_LISTED)) {
            watched[a] |= reuse.WATCH_LISTED;
            reuse.lookaheadWatches.push_back(a);
        }
        if (watched[a] & reuse.WATCH_NO_HEADS) continue;
        for (const std::span<GRULE* const> rules :
             {headOccurrences.of(a), positiveOccurrences.of(a), negativeOccurrences.of(a)})
            for (const GRULE* r : rules)
                for (uint32_t h : r->head)
                    if (!(watched[h] & (reuse.WATCH_LISTED | reuse.WATCH_ONE_RULE))) {
                        watched[h] |= reuse.WATCH_LISTED;
                        reuse.lookaheadWatches.push_back(h);
                    }
    }
    for (uint32_t a : reuse.lookaheadWatches) watched[a] &= ~reuse.WATCH_LISTED;
    if (reuse.lookaheadWatches.size() > reuse.lookaheadCacheLimit) return 0;
    LookaheadCache::Result result;
    result.failed = failed;
    result.counters = runningCounters.counterValues();
    return reuse.lookaheadCache.store(key, result, reuse.lookaheadWatches);
}

bool MODELGENERATOR::evaluateLiteral(uint32_t atom, bool negative, INTERPRETATION& I, HEURISTICVALUE* own,
                                     HEURISTICVALUE* complement, RecordStamps& stamps) {
    const size_t marked = markedAtoms.size();
    bool failed = false;
    stamps = {0, 0};
    // One look-ahead whose counters go to `record` when it succeeds.
    auto evaluate = [&](bool assumeNegative, bool asTrue, HEURISTICVALUE* record, uint32_t& stamp) {
        ++lookAheadCount;
        if (lookAhead(atom, assumeNegative, asTrue, I)) {
            ++inconsistentLookAheads;
            failed = true;
        } else {
            *record = runningCounters;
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
        propagationQueue.clear();
        return false;
    }
    return propagate(I);
}

uint32_t MODELGENERATOR::twoOpenOccurrences(uint32_t atom, bool negative) const {
    auto rules = [&](std::span<GRULE* const> occurrences) {
        uint32_t n = 0;
        for (const GRULE* r : occurrences) n += statusOf(*r) == RULE_OPEN && openCount(state(*r)) == 2;
        return n;
    };
    auto constraints = [&](std::span<const uint32_t> occurrences) {
        uint32_t n = 0;
        for (uint32_t c : occurrences)
            n += !constraintSatisfied[c] &&
                 constraintCounts[c].undefinedPositive + constraintCounts[c].undefinedNegative == 2;
        return n;
    };
    if (negative)
        return rules(headOccurrences.of(atom)) + rules(negativeOccurrences.of(atom)) +
               constraints(constraintNegativeOccurrences.idsOf(atom));
    return rules(positiveOccurrences.of(atom)) + constraints(constraintPositiveOccurrences.idsOf(atom));
}

void MODELGENERATOR::countTwoOpenOccurrences(uint32_t atom, bool negative) {
    twoOpenCountsWritten = true;
    (negative ? twoOpenCountNegative : twoOpenCountPositive)[atom] += twoOpenOccurrences(atom, negative);
}

void MODELGENERATOR::refreshPreselection(const INTERPRETATION& I) {
    if (reuse.lookaheadCacheOn)
        syncLookaheadCache(I);
    else
        stalePreselectionOfChangedValues(I);
    for (uint32_t a : reuse.preselection.staleAtoms()) {
        const bool positive = isBranchable(a, false, I), negative = isBranchable(a, true, I);
        reuse.preselection.set(a, positive, negative, positive ? twoOpenOccurrences(a, false) : 0,
                               negative ? twoOpenOccurrences(a, true) : 0,
                               positive ? singleSupportPartner(a, I) : a);
    }
    reuse.preselection.clearStale();
}

void MODELGENERATOR::writeTwoOpenCounts() {
    twoOpenCountsWritten = true;
    for (uint32_t a = 0; a < (uint32_t)twoOpenCountPositive.size(); ++a) {
        twoOpenCountPositive[a] = reuse.preselection.count(a, false);
        twoOpenCountNegative[a] = reuse.preselection.count(a, true);
    }
}

bool MODELGENERATOR::negativeChoices() const {
    return options.negativeChoices || negativeFallback;
}

bool MODELGENERATOR::isBranchable(uint32_t atom, bool negative, const INTERPRETATION& I) const {
    if (I.value[atom] != VALUE_UNDEFINED) return false;
    if (negative) {
        if (!negativeChoices()) return false;
        for (const GRULE* r : negativeOccurrences.of(atom))
            if (statusOf(*r) == RULE_OPEN && count(state(*r), UNDEFINED_POSITIVE) == 0) return true;
        return false;
    }
    if (options.negativeChoices) return isPossiblyTrue(atom, I);
    for (const GRULE* r : headOccurrences.of(atom))
        if (statusOf(*r) == RULE_OPEN && count(state(*r), UNDEFINED_POSITIVE) == 0) return true;
    return false;
}

// Clears only what was set since the last call, so that a choice point does
// not pay for every atom.
void MODELGENERATOR::clearLookaheadMarks() {
    for (uint32_t literal : lookaheadDoneList)
        ((literal & 1) ? lookaheadDoneNegative : lookaheadDonePositive)[literal / 2] = 0;
    lookaheadDoneList.clear();
    if (!twoOpenCountsWritten) return;
    std::fill(twoOpenCountPositive.begin(), twoOpenCountPositive.end(), 0);
    std::fill(twoOpenCountNegative.begin(), twoOpenCountNegative.end(), 0);
    twoOpenCountsWritten = false;
}

static uint64_t lookaheadThreshold(uint64_t sum, uint64_t literals, int level) {
    return literals == 0 || level <= 1 ? 0 : sum != 0 && sum < literals ? 1 : sum / literals;
}

// Passes repeat while every look-ahead of a pass failed: the inferences may
// have opened literals that succeed. Literals done in an earlier pass stay done.
// The first pass takes its preselection from the kept entries where they are
// on; a later pass adds to the two-open counters of the first, so these are
// written out for it.
bool LOOKAHEAD::run() {
    MODELGENERATOR& g = *generator;
    length = 0;
    counted = false;
    unsigned successes, failures;
    bool first = true, consistent = true;
    g.judgeLookaheadCache(*interpretation);
    prepareKeys();
    do {
        successes = failures = 0;
        const bool kept = first && g.reuse.preselectionOn;
        consistent = !kept        ? fullPass(successes, failures)
                     : reusable() ? reusedPass(successes, failures)
                                  : keptPass(successes, failures);
        keptTrail = SIZE_MAX;
        if (consistent && kept && successes == 0 && failures != 0) g.writeTwoOpenCounts();
        first = false;
    } while (consistent && successes == 0 && failures != 0);
    return consistent;
}

void LOOKAHEAD::countChoicePoint() {
    if (counted) return;
    counted = true;
    ++generator->choicePoints;
}

void LOOKAHEAD::countKeptLookaheads(uint64_t lookaheads) {
    generator->lookAheadCount += (unsigned)lookaheads;
    if (lookaheads != 0) countChoicePoint();
}

bool LOOKAHEAD::offerLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures) {
    countChoicePoint();
    return lookAheadLiteral(atom, negative, successes, failures);
}

// The first walk finds the eligible literals and counts their two-open
// occurrences; the second looks ahead on those that reach the threshold.
// Until a look-ahead fails, the interpretation is the one the first walk saw,
// so the second walks the literals the first found (a look-ahead may have
// marked one done since); after a failure has asserted something, every
// later literal is tested again, in the same literal order.
bool LOOKAHEAD::fullPass(unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    const uint32_t atoms = (uint32_t)I.value.size();
    auto isDone = [&](uint32_t a, bool negative) {
        return (negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[a] != 0;
    };
    auto twoOpen = [&](uint32_t a) { return g.twoOpenCountPositive[a] + g.twoOpenCountNegative[a]; };
    uint64_t sum = 0;
    std::vector<uint32_t>& eligibleLiterals = g.candidateShared.eligibleLiterals;
    eligibleLiterals.clear();
    for (uint32_t a = 0; a < atoms; ++a) {
        if (I.value[a] != VALUE_UNDEFINED) continue;
        for (bool negative : {false, true}) {
            if (negative && !g.negativeChoices()) break;
            if (isDone(a, negative) || !g.isBranchable(a, negative, I)) continue;
            g.countTwoOpenOccurrences(a, negative);
            sum += twoOpen(a);
            eligibleLiterals.push_back(2 * a + negative);
        }
    }
    const uint64_t threshold = lookaheadThreshold(sum, eligibleLiterals.size(), g.level);
    const unsigned failuresBefore = failures;
    uint32_t resume = 0;  // the literal after the first failed one
    for (uint32_t literal : eligibleLiterals) {
        const uint32_t a = literal / 2;
        const bool negative = literal % 2;
        if (isDone(a, negative) || twoOpen(a) < threshold) continue;
        if (!offerLiteral(a, negative, successes, failures)) return false;
        if (failures != failuresBefore) {
            resume = literal + 1;
            break;
        }
    }
    if (failures == failuresBefore) return true;
    for (uint32_t literal = resume; literal < 2 * atoms; ++literal) {
        const uint32_t a = literal / 2;
        const bool negative = literal % 2;
        if (negative && !g.negativeChoices()) continue;
        if (I.value[a] != VALUE_UNDEFINED || isDone(a, negative) || twoOpen(a) < threshold ||
            !g.isBranchable(a, negative, I))
            continue;
        if (!offerLiteral(a, negative, successes, failures)) return false;
    }
    return true;
}

// The first pass over the kept preselection (--negpts, nothing done yet).
// While the interpretation is the one the entries describe, only atoms with
// an eligible literal are visited and the entries say which literals qualify;
// once a failed look-ahead has asserted something, every later atom is
// tested as in a full pass, against the counts of the entries.
bool LOOKAHEAD::keptPass(unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    const Preselection& kept = g.reuse.preselection;
    g.refreshPreselection(*interpretation);
    const uint64_t threshold = lookaheadThreshold(kept.sum(), kept.literals(), g.level);
    keptTrail = interpretation->valueTrail.size();
    return keptWalk(kept.nextEligible(0), 0, threshold, successes, failures);
}

bool LOOKAHEAD::keptWalk(uint32_t from, unsigned firstLiteral, uint64_t threshold, unsigned& successes,
                         unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    const Preselection& kept = g.reuse.preselection;
    const uint32_t atoms = (uint32_t)I.value.size();
    const size_t trailAtStart = keptTrail;
    auto unchanged = [&] { return I.valueTrail.size() == trailAtStart; };
    for (uint32_t a = from; a < atoms; a = unchanged() ? kept.nextEligible(a + 1) : a + 1) {
        if (kept.twoOpen(a) < threshold) continue;
        for (bool negative : {false, true}) {
            if (a == from && (unsigned)negative < firstLiteral) continue;
            if ((negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[a]) continue;
            const bool eligible = unchanged()
                                      ? kept.eligible(a, negative)
                                      : I.value[a] == VALUE_UNDEFINED && g.isBranchable(a, negative, I);
            if (eligible && !offerLiteral(a, negative, successes, failures)) return false;
        }
    }
    return true;
}

// ---- the pass over kept candidates ----
//
// A unit (the visit of one atom in keptPass) is visited again when
//  - its atom's preselection entry went stale (its rules changed), or its
//    partner's (whose support count the visit reads);
//  - the cache reports a result of its literals stale, or of its partner's
//    negative literal;
//  - the threshold moved past its two-open count;
//  - it read a result the cache does not keep;
//  - an earlier unit changed a done mark that it reads.
// The others would list the same candidates from the same kept results, so
// their slots stand and their look-aheads are counted as performed.

// A pass that visits most units gains nothing from the kept ones and pays
// for keeping them, and so does one where many units read results that the
// cache does not keep, as those are visited by every pass: after such a
// pass the next few walk the kept preselection, and then the kept
// candidates are built again.
bool LOOKAHEAD::reusable() {
    if (!generator->options.tuning.reuseCandidates || !generator->reuse.lookaheadCacheOn || !keyed ||
        anyGuarded || levels != 0)
        return false;
    return !generator->reuse.keptCandidates.resting();
}

bool LOOKAHEAD::positiveDone(uint32_t atom) const {
    if (listing == Listing::KEPT_SLOTS) return generator->reuse.keptCandidates.positiveDoneBefore(atom, unit);
    return generator->lookaheadDonePositive[atom] != 0;
}

bool LOOKAHEAD::reusedPass(unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    KeptCandidates& kc = g.reuse.keptCandidates;
    const Preselection& kept = g.reuse.preselection;
    LookaheadCache& cache = g.reuse.lookaheadCache;
    const uint32_t atoms = (uint32_t)I.value.size();
    g.syncLookaheadCache(I);
    if (!cache.reportsStale()) cache.reportStale(true);
    if (!kc.holds(atoms, keyCount, cache.generation())) {
        kc.reset(atoms, keyCount, cache.generation());
        kc.deferTree();
    } else {
        for (uint32_t a : kept.staleAtoms()) {
            kc.markPending(a);
            kc.markReaders(a, KeptCandidates::NONE);
        }
        for (uint32_t key : cache.staleKeys()) {
            kc.markPending(key / 3);
            if (key % 3 == 1) kc.markReaders(key / 3, KeptCandidates::NONE);
        }
        kc.markUnkeptPending();
    }
    cache.clearStaleKeys();
    g.refreshPreselection(I);
    const uint64_t threshold = lookaheadThreshold(kept.sum(), kept.literals(), g.level);
    kc.setThreshold(threshold);
    kc.beginPass();
    keptTrail = I.valueTrail.size();
    listing = Listing::KEPT_SLOTS;
    uint64_t visitedLookaheads = 0, visitedSuccesses = 0;
    const bool sweeping = kc.sweeping();
    uint64_t visits = 0;
    for (uint32_t a; kc.nextPending(a); ++visits) {
        kc.leave(a, unitOldMarks, unitOldPartner);
        unit = a;
        unitMarks = 0;
        unitPartner = KeptCandidates::NONE;
        unitUnkept = false;
        const bool eligible = kept.nextEligible(a) == a;
        const unsigned lookaheadsBefore = g.lookAheadCount, successesBefore = successes;
        if (eligible && kept.twoOpen(a) >= threshold) {
            for (bool negative : {false, true}) {
                if (!kept.eligible(a, negative) || (!negative && kc.positiveDoneBefore(a, a))) continue;
                unitMarks |= negative ? KeptCandidates::MARK_NEGATIVE : KeptCandidates::MARK_POSITIVE;
                const bool consistent = offerLiteral(a, negative, successes, failures);
                if (listing != Listing::KEPT_SLOTS)
                    return consistent && keptWalk(a, negative ? 2 : 1, threshold, successes, failures);
            }
        }
        const uint32_t lookaheads = g.lookAheadCount - lookaheadsBefore,
                       succeeded = successes - successesBefore;
        visitedLookaheads += lookaheads;
        visitedSuccesses += succeeded;
        kc.enter(a, unitMarks, unitPartner, lookaheads, succeeded, unitUnkept, eligible, kept.twoOpen(a),
                 unitOldMarks, unitOldPartner);
    }
    listing = Listing::LIST;
    countKeptLookaheads(kc.lookaheads - visitedLookaheads);
    successes += (unsigned)(kc.successes - visitedSuccesses);
    listKept(3 * atoms);
    if (!sweeping && (4 * visits > 3 * kept.literals() || 4 * kc.unkeptCount() > kept.literals())) kc.rest();
    return true;
}

void LOOKAHEAD::endReuse(unsigned& successes) {
    if (listing != Listing::KEPT_SLOTS) return;
    MODELGENERATOR& g = *generator;
    KeptCandidates& kc = g.reuse.keptCandidates;
    listing = Listing::LIST;
    uint64_t keptLookaheads = 0;
    for (uint32_t a = 0; a < unit; ++a) {
        if (kc.visitedInPass(a)) continue;
        const KeptCandidates::Unit& u = kc.units[a];
        keptLookaheads += u.lookaheads;
        successes += u.successes;
        if (u.marks & KeptCandidates::MARK_POSITIVE) g.markLookaheadDone(a, false);
        if (u.marks & KeptCandidates::MARK_NEGATIVE) g.markLookaheadDone(a, true);
        if (u.marks & KeptCandidates::MARK_PARTNER) g.markLookaheadDone(u.partner, false);
    }
    countKeptLookaheads(keptLookaheads);
    kc.settleSlots(unit);
    listKept(3 * unit + 3);
    const Preselection& kept = g.reuse.preselection;
    kc.interrupt(unit, kept.nextEligible(unit) == unit, kept.twoOpen(unit), unitOldMarks, unitOldPartner);
}

// The records of the listed slots come from the cache by their stamps: a
// slot below `end` belongs to a unit visited in this pass or to one none of
// whose results was stored again since its visit.
void LOOKAHEAD::listKept(uint32_t end) {
    KeptCandidates& kc = generator->reuse.keptCandidates;
    const LookaheadCache& cache = generator->reuse.lookaheadCache;
    KeptCandidates::Counters counters;
    auto recordInto = [&](KeptCandidates::Record r, HEURISTICVALUE& values) {
        if (r.stamp == 0) {
            values.setCounters(kc.copy(r.key));
            return;
        }
        [[maybe_unused]] const bool stored = cache.storedCounters(r.key, r.stamp, counters);
        assert(stored);
        values.setCounters(counters);
    };
    std::vector<uint32_t>& bestSlots = generator->candidateShared.bestSlots;
    kc.best(end, capacity, bestSlots);
    length = 0;
    for (uint32_t slot : bestSlots) {
        CANDIDATE& c = best[order[length++]];
        c.atom = kc.atomOf(slot);
        c.negative = kc.negativeOf(slot);
        recordInto(kc.ownOf(slot), c.values);
        c.hasComplement = true;
        recordInto(kc.complementOf(slot), c.complementValues);
        std::copy(kc.keysOf(slot), kc.keysOf(slot) + keyCount, keysOf(c));
        c.hasKeys = true;
    }
}

bool LOOKAHEAD::lookAheadLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    HEURISTICVALUE& own = g.lookAheadValues;
    HEURISTICVALUE* complement = g.options.complementLookahead ? &g.complementLookAheadValues : nullptr;
    if (droppedVisit(atom, negative, successes)) return true;
    g.markLookaheadDone(atom, negative);
    // The partner's candidate pairs the complement record with `own`, which
    // keeps the literal's own record unless the partner is looked ahead.
    RecordStamps stamps, partnerStamps;
    if (!g.evaluateLiteral(atom, negative, I, &own, complement, stamps)) {
        endReuse(successes);
        ++failures;
        return g.applyLookaheadResults(I);
    }
    ++successes;
    listCandidate(atom, negative, own, complement, stamps, successes);
    if (!complement || negative) return true;

    uint32_t b = g.reuse.preselectionOn && I.valueTrail.size() == keptTrail
                     ? g.reuse.preselection.partner(atom)
                     : g.singleSupportPartner(atom, I);
    if (b == atom) return true;
    if (listing == Listing::KEPT_SLOTS) unitPartner = b;
    if (positiveDone(b)) return true;
    partnerStamps.complement = stamps.own;
    g.markLookaheadDone(b, false);
    if (listing == Listing::KEPT_SLOTS) unitMarks |= KeptCandidates::MARK_PARTNER;
    if (g.supportCount[b] != 1) {
        if (g.evaluateLiteral(b, false, I, nullptr, &own, partnerStamps)) {
            ++successes;
        } else {
            endReuse(successes);
            ++failures;
            if (!g.applyLookaheadResults(I)) return false;
        }
    }
    listCandidate(b, false, *complement, &own, {stamps.complement, partnerStamps.complement}, successes);
    return true;
}

void LOOKAHEAD::listCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                              const HEURISTICVALUE* complement, RecordStamps stamps, unsigned& successes) {
    if (listing == Listing::KEPT_SLOTS) {
        if (keepCandidate(atom, negative, own, *complement, stamps)) return;
        // A key beyond what the slots keep: the pass goes on as keptWalk,
        // and the next few passes do not keep candidates.
        endReuse(successes);
        generator->reuse.keptCandidates.rest();
    }
    insertCandidate(atom, negative, own, complement, stamps);
}

// The keys and where the records are go into the unit's slot, in the order
// in which the visit lists them. The records are the results of these keys
// (lookAheadLiteral): a literal's own look-ahead and its complement's, and
// for the partner b of the unit's positive literal the unit's atom false,
// and b false where b has other supports, else the unit's atom true.
bool LOOKAHEAD::keepCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                              const HEURISTICVALUE& complement, RecordStamps stamps) {
    MODELGENERATOR& g = *generator;
    const uint32_t slot = 3 * unit + (negative ? 2 : atom == unit ? 0 : 1);
    const bool partner = !negative && atom != unit;
    const uint32_t ownKey = partner ? 3 * unit + 1 : 3 * atom + negative;
    const uint32_t complementKey = !partner                    ? ownKey + 1
                                   : g.supportCount[atom] != 1 ? 3 * atom + 1
                                                               : 3 * unit;
    std::vector<int64_t>& scratchKeys = g.candidateShared.scratchKeys;
    candidateKeys(2 * atom + negative, own, complement, stamps, scratchKeys.data());
    if (!g.reuse.keptCandidates.setSlot(slot, atom, negative, scratchKeys.data(), {ownKey, stamps.own},
                                        {complementKey, stamps.complement}, own.counterValues(),
                                        complement.counterValues()))
        return false;
    unitUnkept = unitUnkept || stamps.own == 0 || stamps.complement == 0;
    return true;
}

// A visit whose candidates a full list drops changes only the counts and the
// done marks. When the literal's records and those of its partner's
// candidate are kept results whose candidate keys are kept, the keys alone
// tell the drop, and the visit is done without taking the records out of
// the cache. The partner is the one lookAheadLiteral takes.
bool LOOKAHEAD::droppedVisit(uint32_t atom, bool negative, unsigned& successes) {
    MODELGENERATOR& g = *generator;
    const INTERPRETATION& I = *interpretation;
    if (!keyed || !g.options.complementLookahead || !g.reuse.lookaheadCacheOn || length == 0 ||
        length != capacity)
        return false;
    const CANDIDATE& last = best[order[length - 1]];
    auto ofLevels = [&](const HEURISTICVALUE& v) {
        return v.violatedCost.count() == levels && v.satisfiedCost.count() == levels;
    };
    if (!last.hasKeys || !ofLevels(g.runningCounters) || !ofLevels(g.lookAheadValues) ||
        !ofLevels(g.complementLookAheadValues))
        return false;
    g.syncLookaheadCache(I);
    const LookaheadCache& cache = g.reuse.lookaheadCache;
    const uint32_t generation = cache.generation();
    const int64_t* lastKeys = keysOf(last);
    auto dropped = [&](uint32_t literal, RecordStamps stamps) {
        const int32_t* keys = g.reuse.keptKeys.row(literal, stamps, generation);
        return keys && compareKeys(keys, lastKeys) < 0;
    };
    // The own look-ahead of a literal has key 3 * atom + negative, its complement's the next key.
    const uint32_t ownKey = 3 * atom + negative;
    const RecordStamps stamps{cache.successStamp(ownKey), cache.successStamp(ownKey + 1)};
    if (!dropped(2 * atom + negative, stamps)) return false;
    uint32_t b = atom;
    if (!negative) {
        b = g.reuse.preselectionOn && I.valueTrail.size() == keptTrail ? g.reuse.preselection.partner(atom)
                                                                       : g.singleSupportPartner(atom, I);
        if (b != atom && !g.lookaheadDonePositive[b]) {
            const uint32_t partnerStamp = g.supportCount[b] != 1 ? cache.successStamp(3 * b + 1) : stamps.own;
            if (!dropped(2 * b, {stamps.complement, partnerStamp})) return false;
        } else {
            b = atom;
        }
    }
    g.markLookaheadDone(atom, negative);
    g.lookAheadCount += 2;
    ++successes;
    if (b != atom) {
        g.markLookaheadDone(b, false);
        if (g.supportCount[b] != 1) {
            ++g.lookAheadCount;
            ++successes;
        }
    }
    return true;
}

// The only rule that can support the atom has a true body and one other
// open head atom b: the atom false means b true, so the complement's
// look-ahead is b's own. b's complement is the atom itself unless b has
// other supports too.
uint32_t MODELGENERATOR::singleSupportPartner(uint32_t atom, const INTERPRETATION& I) const {
    if (supportCount[atom] != 1) return atom;
    const GRULE* support = nullptr;
    for (const GRULE* r : headOccurrences.of(atom)) {
        if (canSupport(ruleIndex(*r), atom)) {
            support = r;
            break;
        }
    }
    if (!support || count(state(*support), UNDEFINED_HEAD) != 2 || !bodyTrueForSupport(state(*support)))
        return atom;
    for (uint32_t h : support->head)
        if (h != atom && I.value[h] == VALUE_UNDEFINED) return h;
    return atom;
}
