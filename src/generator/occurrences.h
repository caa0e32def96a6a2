// The generator's per-atom occurrence lists (built in construction.cpp): one
// table of list bounds per atom, and the lists of rules, constraints and weak
// constraints the bounds point into.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The generator's per-atom occurrence lists, as columns of one table of
// list bounds.
enum OccurrenceColumn : uint32_t {
    HEAD_COLUMN,
    POSITIVE_COLUMN,
    NEGATIVE_COLUMN,
    CONSTRAINT_POSITIVE_COLUMN,
    CONSTRAINT_NEGATIVE_COLUMN,
    WEAK_POSITIVE_COLUMN,
    WEAK_NEGATIVE_COLUMN,
    OCCURRENCE_COLUMNS
};

// Where an atom's list begins and ends in each occurrence list. The passes
// that walk several lists of an atom find their bounds in one cache line
// instead of one array per list (the propagation reads its own copy of the
// rule and constraint lists, OccurrenceRuns in propagation.h).
struct alignas(64) AtomListBounds {
    struct {
        uint32_t begin, end;
    } lists[OCCURRENCE_COLUMNS];
};

// One column of that table: start[a] is where the list of atom a begins, and
// start[a + 1] where it ends (the table has a row past the last atom).
struct OccurrenceStarts {
    const AtomListBounds* rows = nullptr;
    uint32_t column = 0;
    uint32_t operator[](uint32_t atom) const { return rows[atom].lists[column].begin; }
};

// Per-atom lists of records in one flat array: the list of atom a is
// items[start[a] .. start[a + 1]); its first `split[a] - start[a]` entries are
// the front part (rules that reach a head atom of a's own component). For
// rules and constraints, ids holds the same list as indices of the records,
// from which the propagation's occurrence runs are built.
template <class Record>
struct AtomOccurrences {
    OccurrenceStarts start;
    std::vector<uint32_t> split;
    std::vector<Record*> items;
    std::vector<uint32_t> ids;

    std::span<const uint32_t> idsOf(uint32_t atom) const {
        const auto& bounds = start.rows[atom].lists[start.column];
        return {ids.data() + bounds.begin, ids.data() + bounds.end};
    }

    std::span<Record* const> of(uint32_t atom) const {
        const auto& bounds = start.rows[atom].lists[start.column];
        return {items.data() + bounds.begin, items.data() + bounds.end};
    }
    std::span<Record* const> front(uint32_t atom) const {
        return {items.data() + start[atom], items.data() + split[atom]};
    }
    void clear() {
        start = {};
        split.clear();
        items.clear();
        ids.clear();
    }
};
