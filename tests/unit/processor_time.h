// Processor time for the tests that compare how the time of an algorithm
// grows with its input. The processor time of the calling thread does not
// count the time that other processes of a busy machine take the processor
// away, which the wall clock does; what load still adds (a cold cache, a
// busy sibling core) is taken out by keeping the fastest of several runs.
// The growth tests allow 50 ms beyond their ratio: a short run of a
// millisecond is all noise on a loaded machine, while a quadratic step adds
// most of a second.
#pragma once

#include <algorithm>
#include <ctime>
#include <utility>

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// The processor time of one call of `work`.
template <class Work>
double threadSecondsOf(Work&& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// The least of `runs` measures each of `small` and `large`, callables that
// return the processor time of what they time, called in turns so that a
// spell of load falls on both.
template <class Small, class Large>
std::pair<double, double> fastestOfTurns(int runs, Small&& small, Large&& large) {
    double fastestSmall = small(), fastestLarge = large();
    for (int run = 1; run < runs; ++run) {
        fastestSmall = std::min(fastestSmall, small());
        fastestLarge = std::min(fastestLarge, large());
    }
    return {fastestSmall, fastestLarge};
}
