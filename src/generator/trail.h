// TRAIL: undo records {cell, old contents} for cells that the model generator
// changes in place, with the start of every decision level.
//
// The records lie in one buffer that only grows; starts_[d] is the number of
// bytes of the records below level d, for every d up to the trail's level. A
// LAZY trail sets the starts of the levels between its last level and d only
// when something is recorded at level d, so a level in which nothing changed
// costs nothing. An OPENED trail is told every level as it is entered
// (openLevel) and its records test no level: for the trails that nearly every
// level of a search writes, on which a test per record costs more than a start
// per level. Records are made before the caller writes the cell, and undone in
// reverse order, so a cell recorded twice gets its oldest contents back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/coldgrowth.h"

enum class TrailLevels : uint8_t { LAZY, OPENED };

template <class CELL, TrailLevels LEVELS = TrailLevels::LAZY>
class TRAIL {
    struct Entry;

  public:
    TRAIL() = default;
    // The trail points into its own buffer.
    TRAIL(const TRAIL&) = delete;
    TRAIL& operator=(const TRAIL&) = delete;

    // Starts every level up to `d`; an OPENED trail records at `d` only
    // once it has been told so.
    void openLevel(int d) {
        if (level_ + 1 == d && (size_t)d < starts_.size()) [[likely]] {
            starts_[d] = top();
            level_ = d;
        } else if (level_ < d) {
            openLevels(d);
        }
    }
    // Records the current contents of `cell` at decision level `d`. Every
    // counter change of the propagation goes through here, so it is inlined.
    [[gnu::always_inline]] void push(int d, CELL* cell) {
        startLevel(d);
        if (top_ == end_) [[unlikely]]
            grow(1);
        *top_++ = {cell, *cell};
    }
    // For a loop that records up to `n` cells at decision level `d`: makes
    // the room once, so that each of its records is a plain store (record).
    [[gnu::always_inline]] void reserve(int d, size_t n) {
        startLevel(d);
        // Compared in bytes: the records are packed, and their count between
        // two pointers would take a division.
        if ((size_t)((const char*)end_ - (const char*)top_) < n * sizeof(Entry)) [[unlikely]]
            grow(n);
    }
    [[gnu::always_inline]] void record(CELL* cell) { *top_++ = {cell, *cell}; }
    // The same for a loop that records nothing else here meanwhile: its
    // records go through a local cursor, which closeRun hands back. A store
    // into a byte cell may alias the trail's own top, which record would then
    // read and write back at every record.
    struct Run {
        Entry* top;
        [[gnu::always_inline]] void record(CELL* cell) { *top++ = {cell, *cell}; }
    };
    [[gnu::always_inline]] Run openRun(int d, size_t n) {
        reserve(d, n);
        return {top_};
    }
    [[gnu::always_inline]] void closeRun(Run run) { top_ = run.top; }
    // Restores every cell recorded above level `e`. Unrolled: a look-ahead
    // undoes tens of records a trail, and the loop's own test and step cost
    // as much as the restore of a record.
    void undo(int e) {
        if (e >= level_) return;
        Entry* const bottom = const_cast<Entry*>(levelBottom(e + 1));
        _Pragma("GCC unroll 4") for (Entry* entry = top_; entry != bottom;) {
            --entry;
            *entry->cell = entry->old;
        }
        top_ = bottom;
        level_ = e;
    }
    // Restores every recorded cell and empties the trail.
    void reset() { undo(-1); }
    int level() const { return level_; }
    // Calls f(cell, old contents) for every record above level `e`, oldest
    // first, while f returns true; whether it passed every record.
    template <class F>
    bool everyRecordAbove(int e, F f) const {
        if (e >= level_) return true;
        const Entry* const top = top_;
        for (const Entry* entry = levelBottom(e + 1); entry != top; ++entry)
            if (!f(entry->cell, entry->old)) return false;
        return true;
    }
    // The records above level `e`.
    size_t recordsAbove(int e) const { return e >= level_ ? 0 : (size_t)(top_ - levelBottom(e + 1)); }
    // The records kept.
    size_t size() const { return (size_t)(top_ - buffer_.data()); }

  private:
    // Packed: the trails are among the largest arrays of a deep search, and
    // padding the old contents to the pointer's alignment would double the
    // size of a byte trail's records.
    struct [[gnu::packed]] Entry {
        CELL* cell;
        CELL old;
    };
    // An OPENED trail is at level `d` already.
    [[gnu::always_inline]] void startLevel([[maybe_unused]] int d) {
        if constexpr (LEVELS == TrailLevels::LAZY)
            if (level_ < d) [[unlikely]]
                openLevels(d);
    }
    // In bytes, which keeps a division by the packed record's size out of
    // every level.
    size_t top() const { return (size_t)((const char*)top_ - (const char*)buffer_.data()); }
    [[gnu::noinline, gnu::cold]] void openLevels(int d) {
        if (starts_.size() <= (size_t)d) starts_.resize(std::max((size_t)d + 1, 2 * starts_.size()));
        const size_t start = top();
        while (level_ < d) starts_[++level_] = start;
    }
    const Entry* levelBottom(int d) const { return (const Entry*)((const char*)buffer_.data() + starts_[d]); }
    // Room for at least `n` more records.
    [[gnu::noinline, gnu::cold]] void grow(size_t n) {
        const size_t used = size();
        const size_t grown = buffer_.empty() ? 1024 : buffer_.size() + buffer_.size() / 2;
        resizeExactly(buffer_, std::max(grown, used + n));
        top_ = buffer_.data() + used;
        end_ = buffer_.data() + buffer_.size();
    }
    std::vector<Entry> buffer_;
    Entry* top_ = nullptr;
    Entry* end_ = nullptr;
    // Only grows: the levels up to level_ are its live part, so that opening
    // and undoing a level each write one start and the level.
    std::vector<size_t> starts_;
    int level_ = -1;
};
