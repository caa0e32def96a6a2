#include "generator/lookaheadcache.h"

#include <algorithm>
#include <cassert>

#include "model/coldgrowth.h"

void LookaheadCache::reset(size_t keys, size_t atoms, const uint32_t* bandCounts, uint32_t resultCostWords) {
    assert(keys < DROPPED);
    counts = bandCounts;
    triples = (uint32_t)((keys + 2) / 3);
    slots.assign(2 * (size_t)triples, Slot{});
    keyCounters.assign(2 * (size_t)triples, {});
    costWords = resultCostWords;
    keyCosts.assign(2 * (size_t)triples * costWords, 0);
    stamp.assign(atoms, 0);
    pool.clear();
    live = 0;
    clock = 1;
    ++generations;
    reportStale(false);
}

void LookaheadCache::reportStale(bool on) {
    reporting = on;
    reportedAfter = on ? clock : UINT32_MAX;
    stale.clear();
    dependentHead.assign(on ? stamp.size() : 0, NO_ENTRY);
    bandHead.assign(on ? stamp.size() : 0, NO_ENTRY);
    bandLeast.assign(on ? stamp.size() : 0, 0);
    bandQueued.assign(on ? stamp.size() : 0, 0);
    bandsToCheck.clear();
    links.clear();
    if (on) linkDependents();
}

// Every atom's chain: the pool entries of kept results that hold it, linked
// slot by slot (a store then puts its own at the heads). A change reports
// the whole chain, so its order does not matter.
void LookaheadCache::linkDependents() {
    emptyChains();
    for (const Slot& s : slots)
        if (s.kept) linkEntries(s, Bounds::RAISE, pool.data());
}

// The links are sized for the largest pool so far and never shrink, so that
// a store after a compaction finds room for its links without clearing any.
// The band chains keep their bounds: they keep fewer bands.
void LookaheadCache::emptyChains() {
    std::fill(dependentHead.begin(), dependentHead.end(), NO_ENTRY);
    std::fill(bandHead.begin(), bandHead.end(), NO_ENTRY);
    if (links.size() < pool.size()) growLinks(pool.size());
}

void LookaheadCache::growLinks(size_t size) {
    resizeExactly(links, size);
}

// The slot's header lies at s.start - 1; a band links its atom word. The
// arrays are read once: every store of a link could otherwise be taken to
// change the slot or the vectors. The bounds are tested once, outside the
// loop over the bands. A link is a few moves, so the loops are unrolled:
// their own steps would be a third of the work.
void LookaheadCache::linkEntries(const Slot& s, Bounds bounds, const uint32_t* entries) {
    const uint32_t header = s.start - 1, bandsStart = s.start + s.atoms, end = s.start + s.length;
    Link* const entryLinks = links.data();
    uint32_t* const dependents = dependentHead.data();
    uint32_t* const bandHeads = bandHead.data();
    uint8_t* const leasts = bandLeast.data();
#pragma GCC unroll 4
    for (uint32_t i = s.start; i < bandsStart; ++i) {
        uint32_t& head = dependents[entries[i]];
        entryLinks[i] = {head, (uint16_t)(i - header)};
        head = i;
    }
    // The band's word is read before the link is written, which might be taken to change it.
    auto linkBand = [&](uint32_t i, uint32_t word) {
        uint32_t& head = bandHeads[word & (BAND_ATOMS - 1)];
        entryLinks[i] = {head, (uint16_t)(i - header)};
        head = i;
    };
    if (bounds == Bounds::KEEP) {
#pragma GCC unroll 4
        for (uint32_t i = bandsStart; i < end; ++i) linkBand(i, entries[i]);
        return;
    }
#pragma GCC unroll 4
    for (uint32_t i = bandsStart; i < end; ++i) {
        const uint32_t word = entries[i];
        linkBand(i, word);
        uint8_t& least = leasts[word & (BAND_ATOMS - 1)];
        least = std::max(least, (uint8_t)(word >> BAND_ATOM_BITS));
    }
}

// A kept entry stays linked after `kept` (the chain's head while none is).
// Most changes of a count leave it at or above every bound of its atom's
// bands, and then the chain is not walked: its entries are scattered over
// the pool, so the walk would cost a cache miss per entry to find nothing.
void LookaheadCache::checkQueuedBands() {
    for (uint32_t atom : bandsToCheck) {
        bandQueued[atom] = 0;
        if (counts[atom] >= bandLeast[atom]) continue;
        uint32_t kept = NO_ENTRY, least = 0;
        for (uint32_t i = bandHead[atom]; i != NO_ENTRY;) {
            const uint32_t header = headerOf(i), next = links[i].next;
            if (!(header & DROPPED)) {
                if (holds(pool[i])) {
                    least = std::max(least, pool[i] >> BAND_ATOM_BITS);
                    kept = i;
                    i = next;
                    continue;
                }
                const uint32_t key = header & ~HEADER;
                stale.push_back(key);
                forget(key);
            }
            if (kept == NO_ENTRY)
                bandHead[atom] = next;
            else
                links[kept].next = next;
            i = next;
        }
        bandLeast[atom] = (uint8_t)least;
    }
    bandsToCheck.clear();
}

void LookaheadCache::reportDependents(uint32_t atom) {
    for (uint32_t i = dependentHead[atom]; i != NO_ENTRY; i = links[i].next) {
        const uint32_t header = headerOf(i);
        if (header & DROPPED) continue;
        // A stale result never becomes exact again: its slice is free for
        // the next compaction (its counters stay with the key).
        const uint32_t key = header & ~HEADER;
        stale.push_back(key);
        forget(key);
    }
    dependentHead[atom] = NO_ENTRY;
}

void LookaheadCache::forget(uint32_t key) {
    const uint32_t i = slotIndex(key);
    if (i >= slots.size()) return;
    Slot& s = slots[i];
    if (!s.kept) return;
    live -= s.length + 1;
    s.kept = false;
    pool[s.start - 1] = HEADER | DROPPED | s.length;
}

// A change stamps the atom with the clock; a store moves the clock past it,
// so the changes before a store are older than the result and later ones not.
uint32_t LookaheadCache::store(uint32_t key, const Result& result, std::span<const uint32_t> entries,
                               size_t bands, const uint32_t* costs) {
    const uint32_t index = slotIndex(key);
    forget(key);
    const size_t length = entries.size();
    // A value fits 16 bits when it has no bit above them, a counter when it
    // does so moved up by 2^15; or-ed, so that the test has no branch per
    // counter, in the same pass that narrows the counters.
    uint32_t beyond = (uint32_t)(length >> 16);
    KeptCounters narrowed;
    for (size_t c = 0; c < COUNTERS; ++c) {
        beyond |= ((uint32_t)result.counters[c] - (uint32_t)INT16_MIN) >> 16;
        narrowed[c] = (int16_t)result.counters[c];
    }
    if (beyond != 0) return 0;
    if (clock == UINT32_MAX) {
        for (Slot& s : slots) s.kept = false;
        std::fill(stamp.begin(), stamp.end(), 0);
        std::fill(dependentHead.begin(), dependentHead.end(), NO_ENTRY);
        std::fill(bandHead.begin(), bandHead.end(), NO_ENTRY);
        std::fill(bandLeast.begin(), bandLeast.end(), 0);
        for (uint32_t atom : bandsToCheck) bandQueued[atom] = 0;
        bandsToCheck.clear();
        pool.clear();
        live = 0;
        clock = 1;
        if (reporting) reportedAfter = clock;
        ++generations;
    }
    if (pool.size() - live > live + 16384) compact();
    if (index >= slots.size()) {
        slots.resize(3 * (size_t)triples);
        keyCounters.resize(3 * (size_t)triples);
        keyCosts.resize(3 * (size_t)triples * costWords);
    }
    Slot& s = slots[index];
    s.kept = true;
    s.failed = result.failed;
    s.storedAt = ++clock;
    growPool(pool.size() + length + 1);
    pool.push_back(HEADER | key);
    s.start = (uint32_t)pool.size();
    s.length = (uint16_t)length;
    s.atoms = (uint16_t)(length - bands);
    keyCounters[index] = narrowed;
    if (costs) std::copy(costs, costs + costWords, keyCosts.begin() + (ptrdiff_t)index * costWords);
    pool.insert(pool.end(), entries.begin(), entries.end());
    live += length + 1;
    if (reporting) {
        // The links grow an eighth beyond the pool at a time, so that most
        // stores find room for theirs.
        if (links.size() < pool.size()) growLinks(pool.size() + pool.size() / 8 + 1024);
        linkEntries(s, Bounds::RAISE, pool.data());
    }
    return s.storedAt;
}

// Moves the live slices down over the dropped ones, in place and in pool
// order: a second pool would double the cache's memory for the moment of the
// copy. A dropped slice's header holds its length, so the walk steps over it.
// Adjacent live slices move as one run, when the walk has passed them. With
// reports on, each live slice is linked at its new place as the walk reaches
// it, from the words still at the old one (the runs before it moved below
// it), so that the links are written in pool order.
void LookaheadCache::compact() {
    const uint32_t size = (uint32_t)pool.size();
    if (reporting) emptyChains();
    uint32_t* const entries = pool.data();
    uint32_t to = 0, runStart = 0;  // the run of live slices from runStart moves down to `to`
    auto moveRun = [&](uint32_t runEnd) {
        if (to != runStart) std::copy(entries + runStart, entries + runEnd, entries + to);
        to += runEnd - runStart;
    };
    for (uint32_t header = 0; header < size;) {
        const uint32_t word = entries[header];
        if (word & DROPPED) {
            moveRun(header);
            header += 1 + (word & DROPPED_LENGTH);
            runStart = header;
            continue;
        }
        Slot& s = slots[slotIndex(word & ~HEADER)];
        s.start = to + (header - runStart) + 1;
        if (reporting) linkEntries(s, Bounds::KEEP, entries + (header + 1 - s.start));
        header += 1 + s.length;
    }
    moveRun(size);
    pool.resize(to);
}
