// What the look-ahead passes (lookaheadpasses.cpp) keep from one choice point
// to the next: the candidate lists of the decision levels with what they
// share, the done marks a pass leaves to clear, and the --pospts fallback to
// negative literals.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/candidates.h"

struct LookaheadPassState {
    // The candidate list of decision level d is candidateLists[d - 1], kept
    // from level to level and run to run so that no list is built twice.
    std::vector<std::unique_ptr<LOOKAHEAD>> candidateLists;
    LOOKAHEAD::Shared candidateShared;
    bool negativeFallback = false;  // --pospts offers negative literals for now
    // The literals marked done since the last clearLookaheadMarks (2 * atom +
    // negative), and whether a pass wrote the two-open counters since.
    std::vector<uint32_t> lookaheadDoneList;
    bool twoOpenCountsWritten = false;
};
