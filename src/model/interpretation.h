// Truth assignments and cost vectors shared by the search, the model checker
// and the model callbacks.
//
//   COST            one unsigned word per weak-constraint level (thousandths),
//                   ordered from the highest level down.
//   INTERPRETATION  one truth value per ground atom, the count of must-be-true
//                   atoms, two undo trails and the cost of the assignment.
//                   assign/addCost record on the trails while `recording`;
//                   openLevel/undoLevel bracket one decision level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/coldgrowth.h"

// Truth values; an atom is true when its value is above 3.
enum TruthValue : int32_t {
    VALUE_UNDEFINED = 0,
    VALUE_FALSE = 1,
    VALUE_MUST_BE_TRUE = 2,
    VALUE_TRUE = 4,
    VALUE_TRUE_BY_CHOICE = 8
};

inline bool isTrueValue(int32_t v) {
    return v > 3;
}

struct COST {
    std::vector<uint32_t> words;  // words[l - 1] is the cost at level l

    COST() = default;
    explicit COST(unsigned levels) : words(levels, 0) {}
    COST(const COST&) = default;
    COST(COST&&) = default;
    COST& operator=(COST&&) = default;
    // Copies of the same level count, the common case of the look-ahead's
    // records, copy the words in place.
    COST& operator=(const COST& other) {
        if (words.size() != other.words.size()) {
            words = other.words;
        } else {
            for (size_t l = 0; l < words.size(); ++l) words[l] = other.words[l];
        }
        return *this;
    }
    unsigned count() const { return (unsigned)words.size(); }
    // Three-way order from the highest level down.
    static int compare(const COST& a, const COST& b);
    // Adds a weight at a level, saturating instead of wrapping around, so an
    // over-expensive assignment never looks cheap.
    void add(unsigned level, uint32_t weight) {
        uint32_t& word = words[level - 1];
        word = weight > UINT32_MAX - word ? UINT32_MAX : word + weight;
    }
    // compare(this plus `weight` at `level`, other) without building the sum.
    int compareWithAdded(unsigned level, uint32_t weight, const COST& other) const {
        for (size_t l = words.size(); l-- > 0;) {
            uint32_t word = words[l];
            if (l == level - 1) word = weight > UINT32_MAX - word ? UINT32_MAX : word + weight;
            if (word != other.words[l]) return word < other.words[l] ? -1 : 1;
        }
        return 0;
    }
};

struct INTERPRETATION {
    // One byte per atom, a TruthValue: the propagation reads the values of
    // atoms all over the program, and a quarter of the room keeps four times
    // as many of them in each cache.
    std::vector<uint8_t> value;
    int32_t mustBeTrueCount = 0;
    bool recording = false;
    struct ValueRecord {
        int32_t atom;
        int32_t oldValue;
    };
    struct CostRecord {
        int32_t level;
        uint32_t oldWord;
    };
    std::vector<ValueRecord> valueTrail;
    std::vector<CostRecord> costTrail;
    COST cost;
    uint64_t levelsUndone = 0;  // by undoLevel: while it stands, the values and the cost only grew

    INTERPRETATION() = default;
    INTERPRETATION(uint32_t atoms, unsigned levels) : value(atoms, VALUE_UNDEFINED), cost(levels) {}
    bool isTrue(uint32_t atom) const { return isTrueValue(value[atom]); }
    // True or must-be-true.
    bool isTrueOrMustBeTrue(uint32_t atom) const {
        return value[atom] > 3 || value[atom] == VALUE_MUST_BE_TRUE;
    }

    // Writes a value; the caller keeps mustBeTrueCount. Inlined into the
    // assignment steps of the search, which know the value they replace
    // (assignFrom) and so record it without reading it back.
    [[gnu::always_inline]] void assign(uint32_t atom, int32_t newValue) {
        assignFrom(atom, value[atom], newValue);
    }
    [[gnu::always_inline]] void assignFrom(uint32_t atom, int32_t oldValue, int32_t newValue) {
        if (recording) pushWithColdGrowth(valueTrail, {(int32_t)atom, oldValue});
        value[atom] = (uint8_t)newValue;
    }
    void addCost(unsigned level, uint32_t weight) {
        if (recording) costTrail.push_back({(int32_t)level, cost.words[level - 1]});
        cost.add(level, weight);
    }
    // Marks the start of a decision level on both trails, recording or not.
    // The value trail's marker keeps mustBeTrueCount, which undoLevel puts
    // back: the count changes only with a value, and every value written
    // within a level is recorded. Inlined, with the growth of the trails out
    // of line: every look-ahead opens a level.
    [[gnu::always_inline]] void openLevel() {
        pushWithColdGrowth(valueTrail, {-1, mustBeTrueCount});
        pushWithColdGrowth(costTrail, {-1, 0});
    }
    // Restores every value and cost word changed since the last openLevel,
    // which must have been called.
    void undoLevel();
};
