// The reuse glue of the look-ahead: the cache of look-ahead results, the
// kept preselection and the pass over kept candidates (lookaheadreuse.h).
#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "generator/candidates.h"
#include "generator/keptcandidates.h"
#include "generator/modelgenerator.h"
#include "model/coldgrowth.h"

// ---- reuse of look-ahead results ----
//
// A look-ahead's propagation reads the counters of the rules and constraints
// in which the atoms it assigns occur, the values of their atoms, and the
// support counts of their head atoms (and, for a head atom left with one
// support, the rules of that atom). The counters of a record change only when
// one of its atoms changes value, and a support count only when a rule of the
// atom does. So a change of atom x is announced to x and to every atom of the
// records of x, but for records that stay closed (lookaheadAtomChanged); a
// result depends on the atoms its look-ahead assigned, and on the support
// counts of the head atoms of their rules through bands (storeLookahead). A
// head atom whose only rule is that rule is left out: every change of that
// rule, and so of the atom's support count, is announced to the assigned atom
// in it. Changes are read off the value trail: an entry pushed and popped
// between two look-aheads is no change.

void MODELGENERATOR::resetLookaheadCache(const INTERPRETATION& I) {
    const bool reusable = options.tuning.reuseLookaheads && options.lookahead;
    reuse.lookaheadCacheOn = reusable && (weakConstraints->empty() || !costBoundGiven);
    reuse.lookaheadCacheTrial = {};
    reuse.lookaheadSynced = I.valueTrail.size();
    reuse.undoneAtoms.clear();
    lookaheadPasses.lookaheadDoneList.clear();
    lookaheadPasses.twoOpenCountsWritten = false;
    reuse.preselectionOn = reusable && options.tuning.reusePreselection && options.negativeChoices;
    if (reuse.preselectionOn) reuse.preselection.reset((uint32_t)I.value.size());
    if (!reuse.lookaheadCacheOn) {
        if (reuse.preselectionOn) reuse.preselectionValues = I.value;
        return;
    }
    reuse.lookaheadCache.reset(3 * (size_t)I.value.size(), I.value.size(), supportCount.data(),
                               3 * (uint32_t)levelCount);
    reuse.lookaheadWatched.assign(I.value.size(), 0);
    reuse.lookaheadDecrements.assign(I.value.size(), 0);
    reuse.lookaheadSeen.assign(I.value.size(), 0);
    reuse.lookaheadSeenMark = 0;
    reuse.seenRuleStates.resize(propagation.ruleStatus.size());
    for (uint32_t r = 0; r < (uint32_t)propagation.ruleStatus.size(); ++r)
        reuse.seenRuleStates[r] = seenRuleState(r);
    reuse.seenConstraintStates = propagation.constraintSatisfied;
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
        t.bands = t.dependencies = 0;
    }
    if (t.runs < 2 || t.computed < reuse.lookaheadCacheTrialLength) return;
    t.judged = true;
    // The kept results answer through the cache and through the kept
    // candidates built on it; both count as performed. Where most of what the
    // results depend on are bands, a look-ahead decrements about as many
    // support counts as its result keeps bands, and keeping it costs most of
    // what computing it does: then they must answer as many as are computed.
    const uint64_t answered = t.answered(lookAheadCount);
    if (2 * t.bands > t.dependencies ? answered >= t.computed : 2 * answered >= t.computed) return;
    // The preselection has been told every change up to now, and from here
    // on finds them against the values of now.
    syncLookaheadCache(I);
    reuse.lookaheadCacheOn = false;
    if (reuse.preselectionOn) reuse.preselectionValues = I.value;
    reuse.lookaheadCache.reset(0, 0);
}

namespace {

// Calls `touched(a, closed)` for the atom (not closed) and every atom of its
// rules and constraints, with what `ruleClosed(id)` and `constraintClosed(id)`
// say of the record the atom is met in.
template <class RuleClosed, class ConstraintClosed, class F>
void forEachAtomOfRecords(const MODELGENERATOR& g, uint32_t atom, RuleClosed ruleClosed,
                          ConstraintClosed constraintClosed, F touched) {
    touched(atom, false);
    const std::vector<GRULE>& rules = *g.rules;
    for (const AtomOccurrences<GRULE>* occurrences :
         {&g.headOccurrences, &g.positiveOccurrences, &g.negativeOccurrences})
        for (uint32_t id : occurrences->idsOf(atom)) {
            const bool closed = ruleClosed(id);
            for (uint32_t h : rules[id].head) touched(h, closed);
            for (const GLITERAL& l : rules[id].body) touched(l.atom, closed);
        }
    const std::vector<GCONSTRAINT>& constraints = *g.constraints;
    for (const AtomOccurrences<GCONSTRAINT>* occurrences :
         {&g.constraintPositiveOccurrences, &g.constraintNegativeOccurrences})
        for (uint32_t id : occurrences->idsOf(atom)) {
            const bool closed = constraintClosed(id);
            for (const GLITERAL& l : constraints[id].body) touched(l.atom, closed);
        }
}

// Why a record that stays closed needs no announcement. A rule is closed for
// look-aheads while it supports no head atom (RULE_SUPPORTS_TRUE_HEAD unset)
// and its body is false, or a head atom is true and no look-ahead step can
// read its counters: it is outside the non-HCF components, or no body literal
// can become true (no positive body atom undefined or must-be-true, no
// negated one undefined); a constraint while it is satisfied. Of a closed
// rule the steps read the status alone: propagateFalse, propagateMustBeTrue
// and propagateTrue pass it over, bodyLiteralBecameTrue passes it over or
// (outside the non-HCF components) writes a counter that it reads for
// nothing, headBecameTrue and propagateBodyFalse add status bits to it, and
// it counts in no support count (canSupport), so neither fewSupportsLeft nor
// propagateSingleSupport reads more of it, nor singleSupportForcesNothing,
// which reads an atom's one rule only when that rule supports it. None of
// the twelve counters counts a step on it. The constraint steps pass a
// satisfied constraint over. So a change of x that leaves a record closed in
// the state it had is no change for the look-aheads of its other atoms: the
// same look-ahead takes the same steps on it; the values of its atoms are
// read through their other records, whose changes are announced on their
// own (a head atom that a result bands among them), and the support counts
// of its head atoms move only with those. x itself is announced. Whether a
// record stayed so is told by its state seen at the last sync that announced
// one of its atoms: between two syncs a record changes only with the value
// of one of its atoms, and every such change is announced at the next sync
// (a synced entry undone waits in undoneAtoms), so the seen state is the one
// of the last sync.
// Inline in lookaheadAtomChanged, which takes it for every rule of a changed atom.
[[gnu::always_inline]] inline uint8_t ruleState(const PropagationState& p, uint32_t rule) {
    const uint8_t status = p.ruleStatus[rule];
    bool closed = status == RULE_BODY_FALSE || status == (RULE_BODY_FALSE | RULE_HEAD_TRUE);
    if (status == RULE_HEAD_TRUE) [[unlikely]] {
        const GRULESTATE& r = p.ruleStates[rule];
        closed = r.outsideNonHCF || p.bodyTrueForSupport(r);
    }
    return closed ? status | LookaheadReuse::CLOSED_FOR_LOOKAHEADS : status;
}

}  // namespace

uint8_t MODELGENERATOR::seenRuleState(uint32_t rule) const {
    return ruleState(propagation, rule);
}

namespace {

// Whether the record, closed for look-aheads, stayed in its seen state;
// takes the state of now as seen.
bool staysClosed(uint8_t& seen, uint8_t now) {
    const bool same = seen == now;
    seen = now;
    return same && (now & LookaheadReuse::CLOSED_FOR_LOOKAHEADS);
}

// The eligibility and the two-open counts of an atom's literals read the
// counters of the rules and constraints it occurs in, which change only when
// one of their atoms changes: a change is told to the preselection for every
// atom of them, and to the cache for those of records not closed.
void lookaheadAtomChanged(MODELGENERATOR& g, uint32_t atom) {
    LookaheadCache& cache = g.reuse.lookaheadCache;
    const bool preselection = g.reuse.preselectionOn;
    // The atom's own look-aheads are not asked for while it has a value.
    for (uint32_t key = 3 * atom; key < 3 * atom + 3; ++key) cache.forget(key);
    auto ruleClosed = [&](uint32_t id) {
        return staysClosed(g.reuse.seenRuleStates[id], ruleState(g.propagation, id));
    };
    auto constraintClosed = [&](uint32_t id) {
        const uint8_t satisfied = g.propagation.constraintSatisfied[id];
        return staysClosed(g.reuse.seenConstraintStates[id],
                           satisfied ? satisfied | LookaheadReuse::CLOSED_FOR_LOOKAHEADS : 0);
    };
    forEachAtomOfRecords(g, atom, ruleClosed, constraintClosed, [&](uint32_t a, bool closed) {
        if (!closed) cache.changed(a);
        if (preselection) g.reuse.preselection.stale(a);
    });
    // The look-aheads read the counters of the weak constraints too; the
    // preselection reads none.
    if (!g.propagation.weakConstraintsListed) return;
    for (const std::span<GWEAKCONSTRAINT* const> weak :
         {g.weakPositiveOccurrences.of(atom), g.weakNegativeOccurrences.of(atom)})
        for (const GWEAKCONSTRAINT* w : weak)
            for (const GLITERAL& l : w->body) cache.changed(l.atom);
}

// Without the cache (-costbound, or given up by its trial) no undo
// announces its changes, so the kept preselection finds them by comparing the
// values with those of its last refresh: the rules and constraints of an atom
// whose value is the same again are the same again too.
// Most values are as before: blocks of atoms are compared whole first.
void stalePreselectionOfChangedValues(MODELGENERATOR& g, const INTERPRETATION& I) {
    constexpr uint32_t BLOCK = 64;
    const uint32_t atoms = (uint32_t)I.value.size();
    const uint8_t* now = I.value.data();
    uint8_t* seen = g.reuse.preselectionValues.data();
    for (uint32_t first = 0; first < atoms; first += BLOCK) {
        const uint32_t end = std::min(atoms, first + BLOCK);
        if (std::memcmp(now + first, seen + first, end - first) == 0) continue;
        for (uint32_t a = first; a < end; ++a) {
            if (now[a] == seen[a]) continue;
            seen[a] = now[a];
            auto open = [](uint32_t) { return false; };
            forEachAtomOfRecords(g, a, open, open, [&](uint32_t b, bool) { g.reuse.preselection.stale(b); });
        }
    }
}

}  // namespace

// The support counts are those of the interpretation here, so the bands
// queued by the changes (those of undone levels too) are checked here.
void MODELGENERATOR::syncLookaheadCache(const INTERPRETATION& I) {
    for (uint32_t a : reuse.undoneAtoms) lookaheadAtomChanged(*this, a);
    reuse.undoneAtoms.clear();
    for (size_t i = reuse.lookaheadSynced; i < I.valueTrail.size(); ++i)
        if (I.valueTrail[i].atom >= 0) lookaheadAtomChanged(*this, (uint32_t)I.valueTrail[i].atom);
    reuse.lookaheadSynced = I.valueTrail.size();
    reuse.lookaheadCache.checkBands();
}

// The undone level's entries from its marker on; those below lookaheadSynced
// were announced as changes and change back, announced at the next sync. When
// a level's marker stands at lookaheadSynced (a look-ahead's level opens right
// after a sync), the last marker is at or above it: nothing to announce,
// nothing moves.
void MODELGENERATOR::undoLookaheadCache(const INTERPRETATION& I) {
    if (reuse.lookaheadSynced < I.valueTrail.size() && I.valueTrail[reuse.lookaheadSynced].atom < 0) return;
    size_t i = I.valueTrail.size();
    while (i-- > 0 && I.valueTrail[i].atom >= 0)
        if (i < reuse.lookaheadSynced) reuse.undoneAtoms.push_back((uint32_t)I.valueTrail[i].atom);
    reuse.lookaheadSynced = std::min(reuse.lookaheadSynced, i == SIZE_MAX ? 0 : i);
}

// A kept result's tests of the cost bound compared the cost before it plus
// a rise with the bound; the order of costs is lexicographic, and so does not
// change when the same cost is added to both: each test finds the same from
// the cost of now while the largest one, its reach, stays cheap. The rise of
// the cost is then the same too. The costs are checked for the bound of now,
// so a lower bound or a known optimum needs no announcement.
bool MODELGENERATOR::keptCostsHold(uint32_t key, const INTERPRETATION& I) const {
    const unsigned levels = (unsigned)levelCount;
    const uint32_t *rise = reuse.lookaheadCache.storedCosts(key), *reach = rise + 2 * levels;
    int order = 0;
    for (unsigned l = levels; l-- > 0;) {
        const uint64_t word = (uint64_t)I.cost.words[l] + reach[l];
        if (word >= UINT32_MAX || (uint64_t)I.cost.words[l] + rise[l] >= UINT32_MAX) return false;
        if (order == 0 && word != bestCost.words[l]) order = word < bestCost.words[l] ? -1 : 1;
    }
    return order < 0 || (order == 0 && optimumKnown);
}

void MODELGENERATOR::startCostTests(const INTERPRETATION& I) {
    reuse.costBefore = reuse.costReach = I.cost;
}

// The kept keys of the candidates read the cost words, which hold the cost of
// the choice point: a result with levels gives no stamp.
void MODELGENERATOR::answerCostsFromKept(uint32_t key, HEURISTICVALUE& record, const INTERPRETATION& I) {
    const uint32_t* costs = reuse.lookaheadCache.storedCosts(key);
    reuse.lookaheadStamp = 0;
    for (unsigned l = 0, levels = (unsigned)levelCount; l < levels; ++l) {
        record.violatedCost.words[l] = I.cost.words[l] + costs[l];
        record.satisfiedCost.words[l] = costs[levels + l];
    }
}

// Why a band keeps a result exact. Of a head atom h that the look-ahead did
// not assign, the propagation reads the value (announced to the assigned atom
// whose rule holds h, as the rule's counters change with it: it stays the
// value v of now while the result is kept) and the support count, only by
// tests against values below T = supportTestsBelow(v): loseSupport and
// dropTrueHeadSupport on the count left after their decrement (none left
// assigns an undefined atom false and is a conflict for a true one, one left
// starts the single support of a true or must-be-true atom, two or three
// count for a must-be-true one; a false atom's count changes nothing),
// resolveMustBeTrueHead on the count of a must-be-true head atom. Only a count
// left below T leads on to h's own rules (fewSupportsLeft). Within a
// look-ahead a support count only goes down, and every decrement is a record
// on the support trail at the look-ahead's level (the current one here): the
// counts the tests saw lie between the count before, s, and after, s - d,
// where d is the number of h's records. So the head atoms read are those with
// records, and, where some atom was must-be-true before the look-ahead, the
// head atoms of the rules of the assigned atoms. Where s - d >= T every test
// saw a count at or above T, and the same look-ahead from a state that
// differs only in counts s' >= d + T takes the same steps, by induction over
// its steps: while they are the same the decrements so far are the same,
// every count seen is at least s' - d, every test has the same outcome, and
// so the next step is the same. So the result is exact while that band
// holds; a false h needs none. Where s - d is smaller (or the band does not
// fit a word of the cache), h is an atom of the result as the assigned ones
// are: every change of its rules, and so of its support count, is announced
// to it.
uint32_t MODELGENERATOR::storeLookahead(uint32_t key, bool failed, size_t trailStart, bool mustBeTrueBefore,
                                        const INTERPRETATION& I) {
    if (I.valueTrail.size() - trailStart > reuse.lookaheadCacheLimit) return 0;
    // The cost words first: a saturated cost keeps nothing, before any atom is marked.
    const uint32_t* costs = nullptr;
    if (const unsigned levels = (unsigned)levelCount; levels != 0) {
        std::vector<uint32_t>& words = reuse.costWords;
        words.resize(3 * (size_t)levels);
        for (unsigned l = 0; l < levels; ++l) {
            if (I.cost.words[l] == UINT32_MAX || reuse.costReach.words[l] == UINT32_MAX) return 0;
            words[l] = I.cost.words[l] - reuse.costBefore.words[l];
            words[levels + l] = runningCounters.satisfiedCost.words[l];
            words[2 * levels + l] = reuse.costReach.words[l] - reuse.costBefore.words[l];
        }
        costs = words.data();
    }
    if (++reuse.lookaheadSeenMark == 0) {
        std::fill(reuse.lookaheadSeen.begin(), reuse.lookaheadSeen.end(), 0);
        reuse.lookaheadSeenMark = 1;
    }
    const uint32_t mark = reuse.lookaheadSeenMark;
    uint32_t* const seen = reuse.lookaheadSeen.data();
    const uint8_t* const watched = reuse.lookaheadWatched.data();
    // The slice as the cache keeps it: the atoms, then the words of the bands.
    uint32_t* const entries = reuse.lookaheadEntries.data();
    size_t watchCount = 0;
    uint8_t noHeads = reuse.WATCH_NO_HEADS;
    for (size_t i = trailStart + 1; i < I.valueTrail.size(); ++i) {
        const uint32_t a = (uint32_t)I.valueTrail[i].atom;
        if (seen[a] != mark) {
            seen[a] = mark;
            entries[watchCount++] = a;
            noHeads &= watched[a];
        }
    }
    LookaheadCache::Result result;
    result.failed = failed;
    result.counters = runningCounters.counterValues();
    if (noHeads) {
        // The rules of the assigned atoms have no head atom a band could name.
        reuse.lookaheadCacheTrial.dependencies += watchCount;
        const uint32_t stamp = reuse.lookaheadCache.store(key, result, {entries, watchCount}, 0, costs);
        return costs ? 0 : stamp;
    }
    // A result whose assigned and banded atoms pass the limit is not kept, so
    // the walks stop there: `room` is left for banded atoms.
    size_t room = LookaheadReuse::lookaheadCacheLimit - watchCount;
    auto banded = [&](uint32_t h) { return seen[h] == mark || (watched[h] & reuse.WATCH_ONE_RULE); };
    // The band of a head atom whose support count the look-ahead took down by
    // `decrement`, after the atoms; a head atom without one waits in
    // `unbanded` to join the atoms.
    uint32_t* const bands = entries + watchCount;
    size_t bandCount = 0;
    uint32_t* const unbanded = reuse.lookaheadUnbanded.data();
    size_t unbandedCount = 0;
    const uint32_t* const counts = supportCount.data();
    const uint8_t* const values = I.value.data();
    auto settle = [&](uint32_t h, uint32_t decrement) {
        const uint32_t below = reuse.supportTestsBelow(values[h]);
        if (below == 0) return;
        const uint32_t least = decrement + below;
        if (counts[h] >= below && h < LookaheadCache::BAND_ATOMS && least < LookaheadCache::BAND_LEASTS)
            bands[bandCount++] = LookaheadCache::Band{h, least}.word();
        else
            unbanded[unbandedCount++] = h;
    };
    // Every support count the look-ahead wrote is on the support trail at its
    // level, one record per decrement: the first record of an atom holds its
    // count before the look-ahead, which less the count of now is the number
    // of its records.
    bool fits;
    if (!mustBeTrueBefore) {
        // Each record bands at most one atom: where there are no more records
        // than room, the walk needs no count of it.
        auto walk = [&](auto counted) {
            return supportTrail.everyRecordAbove(level - 1, [&](const uint32_t* cell, uint32_t before) {
                const uint32_t h = (uint32_t)(cell - counts);
                if (banded(h)) return true;
                if constexpr (counted) {
                    if (room == 0) return false;
                    --room;
                }
                seen[h] = mark;
                settle(h, before - counts[h]);
                return true;
            });
        };
        fits =
            supportTrail.recordsAbove(level - 1) <= room ? walk(std::false_type{}) : walk(std::true_type{});
    } else {
        // The head atoms of the rules of the assigned atoms come first, in
        // their order, with the decrements counted on the trail (an assigned
        // atom's count is not read).
        uint32_t* const bandAtoms = reuse.lookaheadBandAtoms.data();
        size_t bandAtomCount = 0;
        uint32_t* const decrements = reuse.lookaheadDecrements.data();
        auto band = [&](uint32_t h, uint32_t decrement) {
            if (banded(h)) {
                decrements[h] += decrement;
                return true;
            }
            if (room == 0) return false;
            --room;
            seen[h] = mark;
            bandAtoms[bandAtomCount++] = h;
            decrements[h] = decrement;
            return true;
        };
        fits = true;
        const size_t assigned = watchCount;
        for (size_t i = 0; i < assigned && fits; ++i) {
            const uint32_t a = entries[i];
            if (watched[a] & reuse.WATCH_NO_HEADS) continue;
            for (const std::span<GRULE* const> rules :
                 {headOccurrences.of(a), positiveOccurrences.of(a), negativeOccurrences.of(a)})
                for (const GRULE* r : rules)
                    for (uint32_t h : r->head) fits = fits && band(h, 0);
        }
        fits = fits && supportTrail.everyRecordAbove(level - 1, [&](const uint32_t* cell, uint32_t) {
            return band((uint32_t)(cell - counts), 1);
        });
        if (fits)
            for (size_t i = 0; i < bandAtomCount; ++i) settle(bandAtoms[i], decrements[bandAtoms[i]]);
    }
    if (!fits) return 0;
    // The unbanded atoms take the places of the first bands, which move to
    // the end. The entries of a slice are of distinct atoms, so that an
    // atom's chain holds at most one of them: their order within the atoms
    // and within the bands changes no chain.
    const size_t moved = std::min(unbandedCount, bandCount);
    std::copy(bands, bands + moved, bands + std::max(unbandedCount, bandCount));
    std::copy(unbanded, unbanded + unbandedCount, bands);
    watchCount += unbandedCount;
    reuse.lookaheadCacheTrial.bands += bandCount;
    reuse.lookaheadCacheTrial.dependencies += bandCount + watchCount;
    const uint32_t stamp =
        reuse.lookaheadCache.store(key, result, {entries, watchCount + bandCount}, bandCount, costs);
    return costs ? 0 : stamp;
}

void MODELGENERATOR::refreshPreselection(const INTERPRETATION& I) {
    if (reuse.lookaheadCacheOn)
        syncLookaheadCache(I);
    else
        stalePreselectionOfChangedValues(*this, I);
    for (uint32_t a : reuse.preselection.staleAtoms()) {
        const bool positive = isBranchable(a, false, I), negative = isBranchable(a, true, I);
        reuse.preselection.set(a, positive, negative, positive ? twoOpenOccurrences(a, false) : 0,
                               negative ? twoOpenOccurrences(a, true) : 0,
                               positive ? singleSupportPartner(a, I) : a);
    }
    reuse.preselection.clearStale();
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
    auto recordInto = [&](KeptCandidates::Record r, HEURISTICVALUE& values) {
        if (r.stamp == 0) {
            values.setCounters(kc.copy(r.key));
            return;
        }
        const LookaheadCache::KeptCounters* stored = cache.storedCounters(r.key, r.stamp);
        assert(stored);
        values.setCounters(*stored);
    };
    std::vector<uint32_t>& bestSlots = generator->lookaheadPasses.candidateShared.bestSlots;
    kc.best(end, capacity, bestSlots);
    length = 0;
    for (uint32_t slot : bestSlots) {
        CANDIDATE& c = best[order[length++]];
        c.atom = kc.atomOf(slot);
        c.negative = kc.negativeOf(slot);
        recordInto(kc.ownOf(slot), c.values);
        c.hasComplement = true;
        recordInto(kc.complementOf(slot), c.complementValues);
        kc.keysInto(slot, keysOf(c));
        c.hasKeys = true;
    }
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
    std::vector<int64_t>& scratchKeys = g.lookaheadPasses.candidateShared.scratchKeys;
    // The slot keeps the keys: KeptKeys is asked but not written.
    const uint32_t literal = 2 * atom + negative, generation = g.reuse.lookaheadCache.generation();
    candidateKeys(g.reuse.keptKeys, generation, literal, own, complement, stamps, scratchKeys.data());
    KeptCandidates& kc = g.reuse.keptCandidates;
    auto record = [&](uint32_t key, uint32_t stamp, const HEURISTICVALUE& values) {
        return stamp != 0 ? KeptCandidates::Record{key, stamp} : kc.keepCopy(values.counterValues());
    };
    if (!kc.setSlot(slot, atom, negative, scratchKeys.data(), record(ownKey, stamps.own, own),
                    record(complementKey, stamps.complement, complement)))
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
        length != capacity || levels != 0)
        return false;
    const CANDIDATE& last = best[order[length - 1]];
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
