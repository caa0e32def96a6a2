// The program: the option walk, then the pipeline from reading to answering.
#pragma once

#include "model/timer.h"

// The run's stopwatches, reported by -stats.
enum TimerIndex {
    TIMER_PARSING = 0,
    TIMER_REWRITING_BASIC,
    TIMER_REWRITING_PROJECTION,
    TIMER_SUBSUMPTION,
    TIMER_INSTANTIATION,
    TIMER_DEPGRAPH,
    TIMER_POSTPROCESSING,
    TIMER_CONSTRAINTS,
    TIMER_GROUNDING_RULE,
    TIMER_TOTAL,
    TIMER_COUNT
};
extern TIMER timers[TIMER_COUNT];

int quarnMain(int argc, char** argv);
