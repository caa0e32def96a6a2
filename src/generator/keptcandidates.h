// KeptCandidates: the candidates of the first look-ahead pass of every choice
// point, kept from one pass to the next, so that a pass visits only the atoms
// whose candidates may have changed (LOOKAHEAD::reusedPass in lookaheadreuse.cpp).
//
// Basic idea:
//  - The visit of an atom (its unit) lists at most three candidates, in this
//    order: its positive literal, the partner that literal brings along, its
//    negative literal. Slot 3 * atom + k holds the k-th, so slot order is
//    listing order.
//  - A slot keeps its candidate's keys and, for each of its two records, the
//    look-ahead cache's result with its stamp, or a copy of a result the
//    cache does not keep.
//  - A tournament tree over the slots gives the best candidates by keys of
//    any prefix of the slots: the list a pass would have built.
//  - A unit is visited again only when something its visit read may have
//    changed (its preselection entry, the kept results of its literals and
//    its partner's, the partner's support count, earlier done marks).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class KeptCandidates {
  public:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr size_t COUNTERS = 12;
    using Counters = std::array<int32_t, COUNTERS>;

    // What a unit's visit in the last pass left.
    struct Unit {
        uint32_t lookaheads = 0;                            // look-aheads it counted
        uint32_t successes = 0;                             // look-aheads of it that succeeded
        uint32_t partner = NONE;                            // the partner whose mark and results it read
        uint32_t nextReader = NONE, previousReader = NONE;  // among the units of the same partner
        uint32_t twoOpen = 0;                               // the count it was filed under
        uint32_t bucketIndex = NONE;                        // its place in that bucket; NONE: not filed
        uint8_t marks = 0;                                  // MARK_* bits of the literals it marked done
        uint32_t visited = 0;                               // the pass that visited it last
        bool unkept = false;  // read a result that is not kept: visited by every pass
    };
    static constexpr uint8_t MARK_POSITIVE = 1, MARK_NEGATIVE = 2, MARK_PARTNER = 4;

    // No candidate, no unit visited; the next pass visits every unit.
    void reset(uint32_t atoms, uint32_t keyCount, uint32_t generation);
    // Whether the units hold a pass for this layout and generation of the
    // look-ahead cache; reset otherwise.
    bool holds(uint32_t atoms, uint32_t keyCount, uint32_t generation) const {
        return valid && units.size() == atoms && keyWidth == keyCount && generationOf == generation;
    }
    // The kept units are given up for the next passes (each asks resting()
    // once), and are built again after them: for RESTING passes, or for
    // twice as many as the last time when the pass after the sweep that
    // built them gives them up (up to LONGEST_REST), as then the kept units
    // do not pay on this part of the search.
    static constexpr uint32_t RESTING = 8, LONGEST_REST = 64 * RESTING;
    void rest() {
        valid = false;
        restLength = passesSinceReset <= 2 ? std::min(2 * restLength, LONGEST_REST) : RESTING;
        restingPasses = restLength;
    }
    bool resting() {
        if (restingPasses == 0) return false;
        --restingPasses;
        return true;
    }
    void validate() { valid = true; }

    // ---- the slots and the tree ----

    // Where a record of a slot is: the cache's result of `key` stored with
    // `stamp`; with stamp 0, `key` is the copy's place in the copies.
    struct Record {
        uint32_t key = 0, stamp = 0;
    };
    // The record of a copy of a result the cache does not keep; copies are
    // made only for those, as most records are the cache's.
    Record keepCopy(const Counters& values) {
        copies.push_back(values);
        return Record{(uint32_t)copies.size() - 1, 0};
    }
    // Keys are kept in 32 bits: false, with nothing set, when one is beyond.
    bool setSlot(uint32_t slot, uint32_t atom, bool negative, const int64_t* keys, Record own,
                 Record complement);
    void clearSlot(uint32_t slot);
    // Slot changes touch only the leaves until build(), which sets every node.
    void deferTree() { deferred = true; }
    void build();
    // The best `count` slots below `end`, best first.
    // Invariant: when candidates compare by keys alone, lexicographically,
    // the list of a pass holds the best candidates by keys, and of equal keys
    // the one listed later (a list puts a new candidate before the equal
    // ones); each node of the tree holds the best slot below it.
    void best(uint32_t end, int count, std::vector<uint32_t>& out);
    uint32_t atomOf(uint32_t slot) const { return slotAtom[slot] >> 1; }
    bool negativeOf(uint32_t slot) const { return slotAtom[slot] & 1; }
    void keysInto(uint32_t slot, int64_t* keys) const;
    Record ownOf(uint32_t slot) const { return slotRecords[2 * (size_t)slot]; }
    Record complementOf(uint32_t slot) const { return slotRecords[2 * (size_t)slot + 1]; }
    const Counters& copy(uint32_t index) const { return copies[index]; }

    // ---- the units ----

    std::vector<Unit> units;
    // Units to visit in the next pass, visited in atom order. A sweep visits
    // every unit from some unit on (all after a reset), so that the pending
    // marks only tell the units before it.
    // Invariants: between passes every unit that is not pending holds what
    // its last visit left (slots, marks, partner, counts), and a visit now
    // would leave the same; a pending unit is visited by the next pass. The
    // cache keeps a listed result's counters until it stores the key again,
    // which makes the unit pending first; copies of results the cache does
    // not keep start over with each pass, as their units are visited by
    // every pass. The done marks a unit reads are told by the marks that the
    // units before it keep.
    void markPending(uint32_t atom) {
        pendingBits[atom / 64] |= uint64_t{1} << (atom % 64);
        pendingWords[atom / 4096] |= uint64_t{1} << (atom / 64 % 64);
    }
    // The units after `after` (all for NONE) that read this partner.
    void markReaders(uint32_t partner, uint32_t after);
    bool nextPending(uint32_t& atom);
    bool sweeping() const { return sweepFrom != NONE; }
    // Units marked unkept at their last visit become pending.
    void markUnkeptPending();
    size_t unkeptCount() const { return unkeptUnits.size(); }
    // Takes the unit out before its visit: marks, partner and counts gone
    // (the marks and partner it had are returned for enter). Its slots stay
    // until settleSlots, so that a visit that lists the same keys again
    // leaves the tree alone.
    void leave(uint32_t atom, uint8_t& oldMarks, uint32_t& oldPartner);
    // Empties the slots of the unit being visited that its visit did not set.
    void settleSlots(uint32_t atom);
    // Files the unit after its visit; units whose reading of marks changes
    // become pending.
    void enter(uint32_t atom, uint8_t marks, uint32_t partner, uint32_t lookaheads, uint32_t successes,
               bool unkept, bool eligible, uint32_t twoOpen, uint8_t oldMarks, uint32_t oldPartner);
    // The visit of the unit ends early (a failed look-ahead, after which the
    // pass lists into the list): the unit enters with no marks, partner or
    // counts and is pending; in a sweep so are the units the sweep has not
    // reached. The other units keep what they hold, and the changes that the
    // failure brings are reported to the next pass as any others.
    void interrupt(uint32_t atom, bool eligible, uint32_t twoOpen, uint8_t oldMarks, uint32_t oldPartner);
    // Whether a unit before `before` marked the atom's positive literal done.
    bool positiveDoneBefore(uint32_t atom, uint32_t before) const;
    // The threshold of the pass: units filed between the old and the new one become pending.
    void setThreshold(uint64_t threshold);

    // Starts a pass: the units it visits get its number; the copies of the
    // last pass are dropped, as every unit that holds one is visited.
    void beginPass() {
        ++passes;
        ++passesSinceReset;
        cursor = 0;
        copies.clear();
    }
    bool visitedInPass(uint32_t atom) const { return units[atom].visited == passes; }

    // Look-aheads and successes counted by the units, for the units a pass does not visit.
    uint64_t lookaheads = 0, successes = 0;

  private:
    bool better(uint32_t x, uint32_t y) const;
    void update(uint32_t slot);
    void unlinkReader(uint32_t atom);
    // Files the unit under its new count, out of the bucket it was in.
    void file(uint32_t atom, bool eligible, uint32_t twoOpen);
    static uint32_t bucketOf(uint32_t twoOpen) { return std::min(twoOpen, BUCKETS - 1); }
    void clearPending(uint32_t atom) {
        uint64_t& bits = pendingBits[atom / 64];
        bits &= ~(uint64_t{1} << (atom % 64));
        if (bits == 0) pendingWords[atom / 4096] &= ~(uint64_t{1} << (atom / 64 % 64));
    }
    // The first pending unit at or after `from`; NONE when there is none.
    uint32_t firstPending(uint32_t from) const;

    bool valid = false, deferred = false;
    uint32_t keyWidth = 0, generationOf = 0;
    uint32_t keyWords = 0;         // of a slot's packed keys
    uint32_t leaves = 1;           // a power of two at least the slot count
    std::vector<uint32_t> winner;  // node i: the best slot below it, NONE when none; leaves from `leaves` on
    std::vector<uint32_t> slotAtom;  // 2 * atom + negative, NONE when empty
    // The keys of a slot packed two to a word, each offset by 2^31 into an
    // unsigned half, the first in the high half: the words compare in the
    // order of the keys, so that a comparison reads half as many.
    std::vector<uint64_t> slotKeys;
    std::vector<uint64_t> packed;  // of setSlot: the keys before they are kept
    const uint64_t* wordsOf(uint32_t slot) const { return slotKeys.data() + (size_t)slot * keyWords; }
    std::vector<Record> slotRecords;  // own and complement record of each slot
    std::vector<Counters> copies;     // the records of results the cache does not keep
    std::vector<uint32_t> frontier;   // of best: nodes not yet taken apart
    uint8_t slotsSet = ALL_SLOTS;     // bit k: slot k of the unit being visited was set since leave
    static constexpr uint8_t ALL_SLOTS = 7;

    std::vector<uint64_t> pendingBits;   // bit a: unit a is pending
    std::vector<uint64_t> pendingWords;  // bit w: word w of pendingBits is not 0
    uint32_t cursor = 0;                 // pending units before it were visited in this pass
    uint32_t sweepFrom = NONE;           // a sweep visits the units from it on
    std::vector<uint32_t> readers;       // per atom: the first unit whose partner it is
    std::vector<uint32_t> unkeptUnits;
    // Units with an eligible literal by the count they were filed under; the
    // last bucket holds every larger count.
    static constexpr uint32_t BUCKETS = 64;
    std::vector<std::vector<uint32_t>> buckets;
    uint64_t threshold = 0;
    uint32_t passes = 0;
    uint32_t restingPasses = 0;
    uint32_t restLength = RESTING / 2;  // of the last rest
    uint32_t passesSinceReset = 0;
};
