#include "generator/lookaheadcache.h"

#include <algorithm>

void LOOKAHEADCACHE::reset(size_t keys, size_t atoms) {
    slots.assign(keys, SLOT{});
    stamp.assign(atoms, 0);
    pool.clear();
    order.clear();
    live = 0;
    clock = 1;
    ++generations;
}

bool LOOKAHEADCACHE::find(uint32_t key, RESULT& result) const {
    const SLOT& s = slots[key];
    if (!s.kept) return false;
    for (uint32_t i = s.start; i < s.start + s.length; ++i)
        if (stamp[pool[i]] >= s.storedAt) return false;
    result.failed = s.failed;
    std::copy(s.counters.begin(), s.counters.end(), result.counters.begin());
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
    std::copy(result.counters.begin(), result.counters.end(), s.counters.begin());
    pool.insert(pool.end(), atoms.begin(), atoms.end());
    order.push_back({index, (uint32_t)atoms.size()});
    live += atoms.size();
    return s.storedAt;
}

// Walks the slices in pool order and moves every live one down to the end
// of the live ones before it.
void LOOKAHEADCACHE::compact() {
    size_t to = 0, from = 0, kept = 0;
    for (const SLICE slice : order) {
        SLOT& s = slots[slice.slot];
        // A slice is live while its slot is kept and still points at it.
        if (s.kept && s.start == from) {
            std::copy(pool.begin() + from, pool.begin() + from + slice.length, pool.begin() + to);
            s.start = (uint32_t)to;
            to += slice.length;
            order[kept++] = slice;
        }
        from += slice.length;
    }
    pool.resize(to);
    order.resize(kept);
    // Room for the slices until the next compaction, so that the pool does
    // not keep the doubled capacity of its growth.
    const size_t room = to + to / 2 + 65536;
    if (pool.capacity() > 2 * room) {
        pool.shrink_to_fit();
        order.shrink_to_fit();
    }
    pool.reserve(room);
}
