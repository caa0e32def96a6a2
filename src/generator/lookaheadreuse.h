// The reuse of look-ahead work from one choice point to the next
// (lookaheadreuse.cpp): the cache of look-ahead results with its trial, the kept
// preselection and the kept candidates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "generator/keptcandidates.h"
#include "generator/lookaheadcache.h"
#include "generator/preselection.h"
#include "model/interpretation.h"

struct LookaheadReuse {
    // Look-ahead results by literal key 3 * atom + (0 true, 1 false, 2
    // must-be-true), each with the atoms it depends on. Only look-aheads that
    // take no untracked step and depend on at most lookaheadCacheLimit atoms
    // are kept; not under a bound per cost level (-costbound).
    LookaheadCache lookaheadCache;
    uint32_t lookaheadStamp = 0;  // the cache's stamp of the last look-ahead's result, 0 when not kept
    KeptKeys keptKeys;            // the keys of candidates made of kept results
    bool lookaheadCacheOn = false;
    // The cache's trial (judgeLookaheadCache): the look-ahead runs of the
    // search so far, the look-aheads performed before the second, and from
    // the second on those computed while the cache was on.
    struct LookaheadCacheTrial {
        uint32_t runs = 0;
        uint32_t performedBefore = 0;
        uint64_t computed = 0;
        // Of the results kept from the second run on: their bands, and their
        // atoms and bands.
        uint64_t bands = 0, dependencies = 0;
        bool judged = false;
        // Look-aheads performed since the second run and not computed: those
        // the kept results answered.
        uint64_t answered(unsigned performed) const { return performed - performedBefore - computed; }
    } lookaheadCacheTrial;
    uint32_t lookaheadCacheTrialLength = 2048;  // computed look-aheads before the judgement
    size_t lookaheadSynced = 0;                 // value-trail entries below it are known to the cache
    // The atoms of synced value-trail entries undone since the last sync:
    // their changes are announced at the next one, in the state the cache is
    // asked in.
    std::vector<uint32_t> undoneAtoms;
    // Per rule and per constraint, its state at the last sync that announced
    // a change of one of its atoms (seenState): a rule's status, a
    // constraint's satisfaction, with CLOSED_FOR_LOOKAHEADS where no
    // look-ahead step reads more of it than that.
    std::vector<uint8_t> seenRuleStates, seenConstraintStates;
    static constexpr uint8_t CLOSED_FOR_LOOKAHEADS = 0x80;
    // A result that depends on more atoms is forgotten by more changes and
    // costs more to keep; before the trial has judged, a program whose results
    // are mostly so wide would fill the cache with them.
    static constexpr size_t lookaheadCacheLimit = 128;
    // With GeneratorTuning::checkReusedLookaheads: the answered look-aheads
    // computed again, and those whose computation differed.
    uint64_t reusedChecked = 0, reusedDifferences = 0;
    // The scratch of a store, each at most lookaheadCacheLimit long (a result
    // that would need more is not kept): the slice of a result (the atoms it
    // depends on, then the words of its bands), the head atoms that fit no
    // band, and, where some atom was must-be-true before the look-ahead, the
    // head atoms whose support counts it depends on, and per atom the
    // look-ahead's own decrements of its support count (set while banded).
    std::array<uint32_t, lookaheadCacheLimit> lookaheadEntries;
    std::array<uint32_t, lookaheadCacheLimit> lookaheadUnbanded;
    std::array<uint32_t, lookaheadCacheLimit> lookaheadBandAtoms;
    std::vector<uint32_t> lookaheadDecrements;
    // Per atom the mark of the last store that listed or banded it; a store
    // takes a new mark, so that no mark needs clearing.
    std::vector<uint32_t> lookaheadSeen;
    uint32_t lookaheadSeenMark = 0;
    // Per atom: WATCH_ONE_RULE when it is the head of exactly one rule (a head
    // atom that a result does not depend on for that rule), WATCH_NO_HEADS
    // when every head atom of its rules is such an atom (its rules add no head
    // atom to a result).
    std::vector<uint8_t> lookaheadWatched;
    static constexpr uint8_t WATCH_ONE_RULE = 1, WATCH_NO_HEADS = 2;
    // The propagation tests the support count of an atom with this value
    // only against counts below the one returned: none left for an undefined
    // atom, none or one for a true one, also two or three for a must-be-true
    // one; no count of a false atom changes a step.
    static uint32_t supportTestsBelow(int32_t value) {
        return value == VALUE_UNDEFINED ? 1 : value == VALUE_FALSE ? 0 : value == VALUE_MUST_BE_TRUE ? 4 : 2;
    }
    // Steps whose reads the cache does not record (components queued for the
    // unfounded-set check, updates of aggregates, a test of the cost bound
    // that found a weight too expensive): a look-ahead that took one is not
    // kept.
    unsigned untrackedSteps = 0;
    // With weak constraints a result keeps, per cost level, the rise of the
    // cost, the weights it satisfied and the reach of its tests of the bound:
    // the largest cost, in the order of the bound, that one of them found
    // cheap, less the cost before. Its tests find the same as long as the
    // cost of now plus the reach stays cheap (keptCostsHold). costBefore and
    // costReach are those of the look-ahead being computed; costWords the
    // scratch of its store.
    COST costBefore, costReach;
    std::vector<uint32_t> costWords;
    // The preselection of the first pass of every look-ahead, kept from one
    // choice point to the next and recomputed only for the atoms whose rules
    // or constraints changed. On with --negpts where the look-ahead cache is
    // (it tells of the changes) or is off under -costbound or given up by
    // its trial (then the values at the last refresh, preselectionValues,
    // tell them).
    Preselection preselection;
    std::vector<uint8_t> preselectionValues;
    bool preselectionOn = false;
    // The candidates of the first pass over the kept preselection, kept from
    // one pass to the next where candidates compare by keys alone.
    KeptCandidates keptCandidates;
};
