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
    live -= s.length;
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
        live = 0;
        clock = 1;
        ++generations;
    }
    if (3 * (pool.size() - live) > pool.size() + 65536) compact();
    SLOT& s = slots[index];
    s.kept = true;
    s.failed = result.failed;
    s.storedAt = ++clock;
    s.start = (uint32_t)pool.size();
    s.length = (uint16_t)atoms.size();
    std::copy(result.counters.begin(), result.counters.end(), keyCounters[index].begin());
    pool.insert(pool.end(), atoms.begin(), atoms.end());
    live += atoms.size();
    return s.storedAt;
}

// Copies the live slices, key by key, into a new pool with room for the
// slices until the next compaction.
void LOOKAHEADCACHE::compact() {
    std::vector<uint32_t> compacted;
    compacted.reserve(live + live / 2 + 65536);
    for (SLOT& s : slots) {
        if (!s.kept) continue;
        const uint32_t start = (uint32_t)compacted.size();
        compacted.insert(compacted.end(), pool.begin() + s.start, pool.begin() + s.start + s.length);
        s.start = start;
    }
    pool.swap(compacted);
}
