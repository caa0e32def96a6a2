// TIMER: a stopwatch that accumulates wall-clock time over start/stop pairs.
// While running it holds (accumulated - start instant), so it reads negative
// and prints "TIMING ERROR." until stopped.
#pragma once

#include <cstdint>
#include <ostream>

struct TIMER {
    int64_t seconds = 0;
    int32_t microseconds = 0;  // kept in 0..999999
    bool running = false;

    void start();
    void stop();
    // Adds a signed (seconds, microseconds) interval, normalising once.
    void add(int64_t s, int64_t us);
};

// "S.UUUUUU", or "TIMING ERROR." for a negative value.
std::ostream& operator<<(std::ostream& out, const TIMER& t);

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
