// TRAIL: undo records {cell, old contents} for cells that the model generator
// changes in place, with lazily pushed decision-level markers.
//
// A marker (null cell, level d) is appended only when something is recorded
// at level d, one for every level between the trail's last level and d; so a
// level in which nothing changed costs nothing. Records are made before the
// caller writes the cell.
#pragma once

#include <cstddef>
#include <vector>

template <class CELL>
class TRAIL {
  public:
    // Records the current contents of `cell` at decision level `d`. Every
    // counter change of the propagation goes through here, so it is inlined.
    [[gnu::always_inline]] void push(int d, CELL* cell) {
        if (level_ < d) [[unlikely]]
            pushMarkers(d);
        entries_.push_back({cell, *cell});
    }
    // Restores every cell recorded above level `e` and pops their markers.
    void undo(int e) {
        if (e >= level_) return;
        while (!entries_.empty()) {
            Entry entry = entries_.back();
            entries_.pop_back();
            if (entry.cell) {
                *entry.cell = entry.old;
            } else if ((int)entry.old == e + 1) {
                break;
            }
        }
        level_ = e;
    }
    // Restores every recorded cell and empties the trail.
    void reset() {
        for (size_t i = entries_.size(); i-- > 0;)
            if (entries_[i].cell) *entries_[i].cell = entries_[i].old;
        entries_.clear();
        level_ = -1;
    }
    int level() const { return level_; }
    size_t size() const { return entries_.size(); }

  private:
    void pushMarkers(int d) {
        while (level_ < d) entries_.push_back({nullptr, (CELL)++level_});
    }
    struct Entry {
        CELL* cell;
        CELL old;
    };
    std::vector<Entry> entries_;
    int level_ = -1;
};
