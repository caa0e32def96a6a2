#include "generator/lookaheadcache.h"

#include <algorithm>

void LOOKAHEADCACHE::reset(size_t keys, size_t atoms) {
    slots.assign(keys, SLOT{});
    keyCounters.assign(keys, {});
    stamp.assign(atoms, 0);
    pool.clear();
    live = 0;
    clock = 1;
    ++generations;
    reportStale(false);
}

void LOOKAHEADCACHE::reportStale(bool on) {
    reporting = on;
    stale.clear();
    dependentHead.assign(on ? stamp.size() : 0, NO_ENTRY);
    entryNext.clear();
    entryHeader.clear();
    if (!on) return;
    for (SLOT& s : slots) s.reported = false;
    linkDependents();
}

// Every atom's chain: the pool entries of kept results not yet reported
// that hold it, latest first.
void LOOKAHEADCACHE::linkDependents() {
    std::fill(dependentHead.begin(), dependentHead.end(), NO_ENTRY);
    entryNext.resize(pool.size());
    entryHeader.resize(pool.size());
    for (uint32_t key = 0; key < (uint32_t)slots.size(); ++key) {
        const SLOT& s = slots[key];
        if (!s.kept || s.reported) continue;
        linkEntries(s.start, s.start + s.length);
    }
}

// [from, to) is a whole slice, its header at from - 1.
void LOOKAHEADCACHE::linkEntries(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        entryNext[i] = dependentHead[pool[i]];
        entryHeader[i] = (uint16_t)(i - from + 1);
        dependentHead[pool[i]] = i;
    }
}

void LOOKAHEADCACHE::reportDependents(uint32_t atom) {
    for (uint32_t i = dependentHead[atom]; i != NO_ENTRY; i = entryNext[i]) {
        const uint32_t key = keyOfEntry(i);
        SLOT& s = slots[key];
        // An entry of a replaced result lies outside its key's slice.
        if (s.kept && !s.reported && s.start <= i && i < s.start + s.length) {
            s.reported = true;
            stale.push_back(key);
        }
    }
    dependentHead[atom] = NO_ENTRY;
}

bool LOOKAHEADCACHE::find(uint32_t key, RESULT& result) const {
    const SLOT& s = slots[key];
    if (!exact(s)) return false;
    result.failed = s.failed;
    std::copy(keyCounters[key].begin(), keyCounters[key].end(), result.counters.begin());
    result.stamp = s.storedAt;
    return true;
}

void LOOKAHEADCACHE::forget(uint32_t key) {
    SLOT& s = slots[key];
    if (!s.kept) return;
    live -= s.length + 1;
    s.kept = false;
}

// A change stamps the atom with the clock; a store moves the clock past it,
// so the changes before a store are older than the result and later ones not.
uint32_t LOOKAHEADCACHE::store(uint32_t key, const RESULT& result, std::span<const uint32_t> atoms) {
    const uint32_t index = key;
    forget(key);
    bool fits = atoms.size() <= UINT16_MAX;
    for (int32_t c : result.counters) fits &= c >= INT16_MIN && c <= INT16_MAX;
    if (!fits) return 0;
    if (clock == UINT32_MAX) {
        for (SLOT& s : slots) s.kept = false;
        std::fill(stamp.begin(), stamp.end(), 0);
        std::fill(dependentHead.begin(), dependentHead.end(), NO_ENTRY);
        live = 0;
        clock = 1;
        ++generations;
    }
    if (2 * (pool.size() - live) > pool.size() + 65536) compact();
    SLOT& s = slots[index];
    s.kept = true;
    s.reported = false;
    s.failed = result.failed;
    s.storedAt = ++clock;
    pool.push_back(HEADER | key);
    s.start = (uint32_t)pool.size();
    s.length = (uint16_t)atoms.size();
    std::copy(result.counters.begin(), result.counters.end(), keyCounters[index].begin());
    pool.insert(pool.end(), atoms.begin(), atoms.end());
    live += atoms.size() + 1;
    if (reporting) {
        // The links grow an eighth beyond the pool at a time, so that most
        // stores find room for theirs.
        if (entryNext.size() < pool.size()) {
            entryNext.resize(pool.size() + pool.size() / 8 + 1024);
            entryHeader.resize(entryNext.size());
        }
        linkEntries(s.start, (uint32_t)pool.size());
    }
    return s.storedAt;
}

// Copies the live slices, key by key, into a new pool with room for the
// slices until the next compaction.
void LOOKAHEADCACHE::compact() {
    std::vector<uint32_t> compacted;
    compacted.reserve(2 * live + 65536);
    for (SLOT& s : slots) {
        if (!s.kept) continue;
        compacted.insert(compacted.end(), pool.begin() + s.start - 1, pool.begin() + s.start + s.length);
        s.start = (uint32_t)(compacted.size() - s.length);
    }
    pool.swap(compacted);
    if (!reporting) return;
    linkDependents();
}
