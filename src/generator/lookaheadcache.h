// LookaheadCache: the last look-ahead result of every literal, kept while
// nothing that its propagation read has changed.
//
//   reset(keys, atoms, counts, costWords)  every result forgotten; keys are
//                           literals, counts the per-atom counts that bands
//                           read, costWords the words of cost each result keeps
//   store(key, result, entries, bands, costs)  keeps a result that is exact
//                           while none of the atoms (those it depends on,
//                           the entries before the last `bands`) has changed
//                           and every band (the words of the last ones)
//                           holds, with its costWords words of cost
//   storedCosts(key)        the cost words of the key's last stored result
//   find(key, found)        the kept result, if it is still exact: its
//                           counters are handed out where they lie
//   successStamp(key)       the stamp of a kept exact result that is no failure
//   storedCounters(key, stamp)  where the counters of the result stored with
//                           the stamp lie
//   generation()            changes when the stamps of the results start over
//   changed(atom)           every result that depends on the atom is stale
//   forget(key)             drops a result that will not be asked for
//   reportStale(on)         with reports on, staleKeys() lists every kept
//                           result that a change made stale, once, and the
//                           result is dropped; find and successStamp then
//                           answer for the counts of the last checkBands
//
// Every change gets a stamp from a clock, every result the clock at its
// store; a result is exact while all its atoms carry older stamps. Every key
// has its slot, so that a look-up reads one slot and its atoms. The atoms of
// the kept results lie in one pool, each result's in a slice appended at its
// store after a header entry that names its key; once the slices of replaced
// and dropped results make up half of the pool (a compaction moves and
// relinks every live slice, so it pays for as many dropped ones), the live
// ones are moved down over them. The pool is the largest array of a search
// that keeps results, so it stays within twice its live size.
// A band names an atom whose count the result read only through tests that
// give the same outcome for every count at or above a bound: it is checked
// against the counts themselves, so a count that
// moves inside its band leaves the result exact. A slice holds its atoms,
// then a word per band: the atom in the low BAND_ATOM_BITS, the bound above.
// The reports come from chains through the pool: each atom entry links to the
// previous entry of the same atom, so an atom's chain holds the results that
// depend on it. The header before an entry names its key, or marks the slice
// dropped (its result replaced, forgotten or stale), and each linked entry
// keeps its distance to that header in 16 bits (slices are at most 65535
// long); a change lists the live ones and empties the atom's chain. An
// atom's bands have a chain of their own: a change of the atom queues it,
// and checkBands (once the counts are those of the state the results are
// asked in) reports the results whose band no longer holds and keeps the
// others in the chain; an atom keeps the largest bound of its chain, so that
// a count at or above it needs no walk.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

class LookaheadCache {
  public:
    static constexpr size_t COUNTERS = 12;
    struct Result {
        bool failed = false;
        std::array<int32_t, COUNTERS> counters{};  // HEURISTICVALUE::counters, in their order
    };

    // The counters as a key keeps them; they lie where find and
    // storedCounters point until the next store or reset.
    using KeptCounters = std::array<int16_t, COUNTERS>;
    struct Found {
        bool failed = false;
        const KeptCounters* counters = nullptr;
        // The result's stamp, the same for two finds of one stored result
        // and different for any two stores of a generation.
        uint32_t stamp = 0;
    };

    // A result that holds while counts[atom] >= least; atom below
    // 2^BAND_ATOM_BITS, least below 2^(32 - BAND_ATOM_BITS). A store takes
    // bands as their words, as the pool keeps them.
    static constexpr uint32_t BAND_ATOM_BITS = 24, BAND_ATOMS = 1u << BAND_ATOM_BITS;
    static constexpr uint32_t BAND_LEASTS = 1u << (32 - BAND_ATOM_BITS);
    struct Band {
        uint32_t atom = 0, least = 0;
        uint32_t word() const {
            assert(atom < BAND_ATOMS && least < BAND_LEASTS);
            return atom | least << BAND_ATOM_BITS;
        }
    };

    // The counts must stay where they are until the next reset.
    void reset(size_t keys, size_t atoms, const uint32_t* counts = nullptr, uint32_t costWords = 0);
    bool find(uint32_t key, Found& found) const {
        const uint32_t i = slotIndex(key);
        if (i >= slots.size()) return false;
        const Slot& s = slots[i];
        if (!exact(s)) return false;
        found = {s.failed, &keyCounters[i], s.storedAt};
        return true;
    }
    // The stamp of the key's kept result if it is still exact and not a
    // failure; 0 otherwise.
    uint32_t successStamp(uint32_t key) const {
        const uint32_t i = slotIndex(key);
        if (i >= slots.size()) return 0;
        const Slot& s = slots[i];
        return exact(s) && !s.failed ? s.storedAt : 0;
    }
    // The counters of the key's result stored with this stamp, kept or not,
    // exact or not: they stay until the key is stored again. Null when the
    // key's last store has another stamp.
    const KeptCounters* storedCounters(uint32_t key, uint32_t stamp) const {
        const uint32_t i = slotIndex(key);
        if (stamp == 0 || i >= slots.size() || slots[i].storedAt != stamp) return nullptr;
        return &keyCounters[i];
    }
    // A result with a counter beyond 16 bits, or with more than 65535 atoms
    // and bands, is not kept. The entries are the result's slice as the pool
    // keeps it, so that a store copies them at once. The stamp of the kept
    // result; 0 when it is not kept.
    uint32_t store(uint32_t key, const Result& result, std::span<const uint32_t> entries, size_t bands = 0,
                   const uint32_t* costs = nullptr);
    const uint32_t* storedCosts(uint32_t key) const {
        return keyCosts.data() + (size_t)slotIndex(key) * costWords;
    }
    uint32_t generation() const { return generations; }
    void changed(uint32_t atom) {
        stamp[atom] = clock;
        if (!reporting) return;
        if (dependentHead[atom] != NO_ENTRY) reportDependents(atom);
        if (bandHead[atom] != NO_ENTRY && !bandQueued[atom]) {
            bandQueued[atom] = 1;
            bandsToCheck.push_back(atom);
        }
    }
    // With reports on: reports the results whose band on a changed atom no
    // longer holds under the counts of now.
    void checkBands() {
        if (!bandsToCheck.empty()) checkQueuedBands();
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
    struct Slot {
        uint32_t storedAt = 0;
        uint32_t start = 0;
        uint16_t length = 0;  // of the slice after its header: atoms and bands
        uint16_t atoms = 0;
        bool kept = false, failed = false;
    };
    // Whether the slot's result is kept, none of its atoms changed since its
    // store and every band holds. A result stored with reports on is
    // dropped by the change that makes it stale, or by the check of its
    // band, so that being kept tells it exact: only those stored before the
    // reports are checked atom by atom.
    bool exact(const Slot& s) const {
        if (!s.kept) return false;
        if (s.storedAt > reportedAfter) return true;
        const uint32_t bandsStart = s.start + s.atoms, end = s.start + s.length;
        for (uint32_t i = s.start; i < bandsStart; ++i)
            if (stamp[pool[i]] >= s.storedAt) return false;
        for (uint32_t i = bandsStart; i < end; ++i)
            if (!holds(pool[i])) return false;
        return true;
    }
    bool holds(uint32_t band) const { return counts[band & (BAND_ATOMS - 1)] >= band >> BAND_ATOM_BITS; }
    // Where a key's slot lies. Keys come in triples 3t + kind: kinds 0 and 1
    // (a literal's own look-ahead and its complement's) lie at 2t + kind, and
    // kind 2 (an atom that must be true, the complement of a negative
    // literal, which most searches never look ahead on) after all of them,
    // made at the first store of one.
    uint32_t slotIndex(uint32_t key) const {
        const uint32_t triple = key / 3, kind = key - 3 * triple;
        return kind < 2 ? 2 * triple + kind : 2 * triples + triple;
    }
    void compact();
    // Room for n entries in the pool, an eighth more when it must grow: the
    // pool and its links are the largest arrays of the search, and doubling
    // would leave up to half of that memory unused.
    void growPool(size_t n) {
        if (pool.capacity() < n) pool.reserve(n + n / 8);
    }
    // The header of the slice that holds the linked pool entry.
    uint32_t headerOf(uint32_t entry) const { return pool[entry - links[entry].toHeader]; }
    void reportDependents(uint32_t atom);
    void checkQueuedBands();
    void linkDependents();
    void emptyChains();
    // The links of the pool entries, sized for `size` entries.
    void growLinks(size_t size);
    // Puts the slot's atom entries at the heads of their atoms' chains, and
    // its bands at the heads of their atoms' band chains; RAISE raises the
    // chains' bounds to its bands (a compaction links no new band). The
    // word of entry i is entries[i], in the pool or where a compaction moves
    // it from. Inline: a compaction links every live slice, most of them a
    // few entries long.
    enum class Bounds { KEEP, RAISE };
    [[gnu::always_inline]] inline void linkEntries(const Slot& s, Bounds bounds, const uint32_t* entries);

    uint32_t triples = 0;                   // of keys
    std::vector<Slot> slots;                // per key, at slotIndex
    std::vector<KeptCounters> keyCounters;  // per key: the counters of its result
    uint32_t costWords = 0;                 // per result
    std::vector<uint32_t> keyCosts;         // per key: the cost words of its result
    std::vector<uint32_t> stamp;            // per atom: the clock at its last change
    const uint32_t* counts = nullptr;       // per atom: what the bands bound
    // A header entry: HEADER | key, or HEADER | DROPPED | length once its
    // result is replaced, forgotten or stale (keys stay below 2^30).
    static constexpr uint32_t HEADER = 0x80000000u, DROPPED = 0x40000000u, DROPPED_LENGTH = 0xFFFFu;
    std::vector<uint32_t> pool;
    size_t live = 0;           // entries of the kept results
    uint32_t clock = 1;        // above every stamp of a change seen by a kept result
    uint32_t generations = 0;  // resets and wraps of the clock
    bool reporting = false;
    uint32_t reportedAfter = UINT32_MAX;  // the clock when the reports started
    // With reports: per pool entry the next entry of its atom's chain and its
    // distance to its slice's header, in one record, as a walk along a chain
    // reads both at every step; per atom the first entry of its chain.
    static constexpr uint32_t NO_ENTRY = UINT32_MAX;
    struct [[gnu::packed]] Link {
        uint32_t next;
        uint16_t toHeader;
    };
    std::vector<Link> links;
    std::vector<uint32_t> dependentHead;
    std::vector<uint32_t> stale;
    // With reports: per atom the first band entry of its band chain, and
    // whether it waits in bandsToCheck; and at least the largest bound of
    // the chain's kept bands (their bounds fit in 8 bits), so that a count
    // at or above it tells that every band holds. Only a walk of the chain
    // lowers it.
    std::vector<uint32_t> bandHead, bandsToCheck;
    std::vector<uint8_t> bandQueued, bandLeast;
    static_assert(BAND_LEASTS <= 256);
};
