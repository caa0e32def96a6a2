#include "model/interpretation.h"

int COST::compare(const COST& a, const COST& b) {
    for (size_t l = a.words.size(); l-- > 0;)
        if (a.words[l] != b.words[l]) return a.words[l] < b.words[l] ? -1 : 1;
    return 0;
}

// The values are restored through locals: a store into a one-byte value may
// alias the trail's own bounds, which would otherwise be read and written
// back at every record. The level's marker ends the loop: openLevel put it
// there, so the walk needs no test of the trail's bottom, and unrolled, none
// of a step either.
void INTERPRETATION::undoLevel() {
    ++levelsUndone;
    const ValueRecord* const bottom = valueTrail.data();
    const ValueRecord* record = bottom + valueTrail.size() - 1;
    uint8_t* const values = value.data();
#pragma GCC unroll 4
    for (; record->atom >= 0; --record) values[record->atom] = (uint8_t)record->oldValue;
    mustBeTrueCount = record->oldValue;
    valueTrail.resize((size_t)(record - bottom));
    while (!costTrail.empty()) {
        CostRecord record = costTrail.back();
        costTrail.pop_back();
        if (record.level < 0) break;
        cost.words[record.level - 1] = record.oldWord;
    }
}
