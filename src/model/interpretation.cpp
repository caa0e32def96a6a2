#include "model/interpretation.h"

int COST::compare(const COST& a, const COST& b) {
    for (size_t l = a.words.size(); l-- > 0;)
        if (a.words[l] != b.words[l]) return a.words[l] < b.words[l] ? -1 : 1;
    return 0;
}

void INTERPRETATION::undoLevel() {
    ++levelsUndone;
    while (!valueTrail.empty()) {
        ValueRecord record = valueTrail.back();
        valueTrail.pop_back();
        if (record.atom < 0) break;
        if (value[record.atom] == VALUE_MUST_BE_TRUE)
            --mustBeTrueCount;
        else if (record.oldValue == VALUE_MUST_BE_TRUE)
            ++mustBeTrueCount;
        value[record.atom] = (uint8_t)record.oldValue;
    }
    while (!costTrail.empty()) {
        CostRecord record = costTrail.back();
        costTrail.pop_back();
        if (record.level < 0) break;
        cost.words[record.level - 1] = record.oldWord;
    }
}
