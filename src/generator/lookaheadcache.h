// LOOKAHEADCACHE: the last look-ahead result of every literal, kept while
// nothing that its propagation read has changed.
//
//   reset(keys, atoms)      every result forgotten; keys are literals
//   store(key, result, atoms)   keeps a result that is exact while none of
//                           the atoms (those it depends on) has changed
//   find(key, result)       the kept result, if it is still exact
//   successStamp(key)       the stamp of a kept exact result that is no failure
//   storedCounters(key, stamp)  the counters of the result stored with the stamp
//   generation()            changes when the stamps of the results start over
//   changed(atom)           every result that depends on the atom is stale
//   forget(key)             drops a result that will not be asked for
//   reportStale(on)         with reports on, staleKeys() lists every kept
//                           result that a change made stale, once
//
// Every change gets a stamp from a clock, every result the clock at its
// store; a result is exact while all its atoms carry older stamps. Every key
// has its slot, so that a look-up reads one slot and its atoms. The atoms of the kept results lie in one
// pool, each result's in a slice appended at its store after a header entry
// that names its key; once the slices of replaced results make up half of
// the pool (a compaction costs as much as the live slices, so it pays for as
// many replaced ones), the live ones are copied into a new pool in key order, the order
// in which a look-ahead pass asks for them.
// The reports come from chains through the pool: each atom entry links to the
// previous entry of the same atom, so an atom's chain holds the results that
// depend on it. The header before an entry names its key (an entry outside
// its key's slice is of a replaced result), and each linked entry keeps its
// distance to that header in 16 bits (slices are at most 65535 long); a
// change lists the live ones and empties the atom's chain.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class LOOKAHEADCACHE {
  public:
    static constexpr size_t COUNTERS = 12;
    struct RESULT {
        bool failed = false;
        std::array<int32_t, COUNTERS> counters{};  // HEURISTICVALUE::counters, in their order
        // Set by find: the result's stamp, the same for two finds of one
        // stored result and different for any two stores of a generation.
        uint32_t stamp = 0;
    };

    void reset(size_t keys, size_t atoms);
    bool find(uint32_t key, RESULT& result) const;
    // The stamp of the key's kept result if it is still exact and not a
    // failure; 0 otherwise.
    uint32_t successStamp(uint32_t key) const {
        const SLOT& s = slots[key];
        return exact(s) && !s.failed ? s.storedAt : 0;
    }
    // The counters of the key's result stored with this stamp, kept or not,
    // exact or not: they stay until the key is stored again.
    bool storedCounters(uint32_t key, uint32_t stamp, std::array<int32_t, COUNTERS>& counters) const {
        if (stamp == 0 || slots[key].storedAt != stamp) return false;
        std::copy(keyCounters[key].begin(), keyCounters[key].end(), counters.begin());
        return true;
    }
    // A result with a counter beyond 16 bits, or with more than 65535 atoms,
    // is not kept. The stamp of the kept result; 0 when it is not kept.
    uint32_t store(uint32_t key, const RESULT& result, std::span<const uint32_t> atoms);
    uint32_t generation() const { return generations; }
    void changed(uint32_t atom) {
        stamp[atom] = clock;
        if (reporting && dependentHead[atom] != NO_ENTRY) reportDependents(atom);
    }
    // Reports cover every kept result from now on; off, the list is emptied.
    void reportStale(bool on);
    bool reportsStale() const { return reporting; }
    const std::vector<uint32_t>& staleKeys() const { return stale; }
    void clearStaleKeys() { stale.clear(); }
    // Drops the key's result (its atoms' slice becomes free for the next compaction).
    void forget(uint32_t key);
    // Entries in the pool, those of replaced results included (for the tests).
    size_t pooled() const { return pool.size(); }

  private:
    // What a look-up reads to tell whether the result is exact; its counters
    // lie apart, so that the slots of a literal's keys share a cache line.
    struct SLOT {
        uint32_t storedAt = 0;
        uint32_t start = 0;
        uint16_t length = 0;
        bool kept = false, failed = false;
        bool reported = false;  // listed in staleKeys since its store
    };
    // Whether the slot's result is kept and none of its atoms changed since its store.
    bool exact(const SLOT& s) const {
        if (!s.kept) return false;
        for (uint32_t i = s.start; i < s.start + s.length; ++i)
            if (stamp[pool[i]] >= s.storedAt) return false;
        return true;
    }
    void compact();
    // The key of the result whose slice holds the linked pool entry.
    uint32_t keyOfEntry(uint32_t entry) const { return pool[entry - entryHeader[entry]] & ~HEADER; }
    void reportDependents(uint32_t atom);
    void linkDependents();
    // Puts the pool entries [from, to) at the heads of their atoms' chains.
    void linkEntries(uint32_t from, uint32_t to);

    std::vector<SLOT> slots;                                 // per key
    std::vector<std::array<int16_t, COUNTERS>> keyCounters;  // per key: the counters of its result
    std::vector<uint32_t> stamp;                             // per atom: the clock at its last change
    static constexpr uint32_t HEADER = 0x80000000u;          // a header entry: HEADER | key
    std::vector<uint32_t> pool;
    size_t live = 0;           // entries of the kept results
    uint32_t clock = 1;        // above every stamp of a change seen by a kept result
    uint32_t generations = 0;  // resets and wraps of the clock
    bool reporting = false;
    // With reports: per pool entry the next entry of its atom's chain and its
    // distance to its slice's header; per atom the first entry of its chain.
    static constexpr uint32_t NO_ENTRY = UINT32_MAX;
    std::vector<uint32_t> entryNext, dependentHead;
    std::vector<uint16_t> entryHeader;
    std::vector<uint32_t> stale;
};
