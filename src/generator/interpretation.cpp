/*
 * Compares costs from the last word down, so higher levels decide first; additions saturate at
 * UINT32_MAX instead of wrapping.
 */
#include "generator/interpretation.h"

int COST::compare(const COST& a, const COST& b) {
    for (size_t l = a.words.size(); l-- > 0;)
        if (a.words[l] != b.words[l]) return a.words[l] < b.words[l] ? -1 : 1;
    return 0;
}

void COST::add(unsigned level, uint32_t weight) {
    uint32_t& word = words[level - 1];
    word = weight > UINT32_MAX - word ? UINT32_MAX : word + weight;
}
