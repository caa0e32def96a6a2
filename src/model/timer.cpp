/*
 * Measures wall-clock time by subtracting the clock at start and adding it at stop, so repeated
 * pairs accumulate.
 */
#include "model/timer.h"

#include <sys/time.h>

#include <iomanip>
#include <iostream>

TIMER timers[TIMER_COUNT];

void TIMER::add(int64_t s, int64_t us) {
    seconds += s;
    int64_t micro = microseconds + us;
    // One carry is enough while us stays under a second either way: 300000 - 700000 is stored as
    // 600000 with one second less.
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    } else if (micro >= 1000000) {
        micro -= 1000000;
        ++seconds;
    }
    microseconds = (int32_t)micro;
}

// A failing clock leaves the value unchanged and only warns.
static bool readClock(timeval& now) {
    if (gettimeofday(&now, nullptr) == 0) return true;
    std::cerr << "Warning: gettimeofday failed, timing results will be wrong\n";
    return false;
}

void TIMER::start() {
    running = true;
    timeval now;
    // Started at 10.7 and stopped at 12.1, a fresh timer goes from -10.7 to 1.4.
    if (readClock(now)) add(-(int64_t)now.tv_sec, -(int64_t)now.tv_usec);
}

void TIMER::stop() {
    running = false;
    timeval now;
    if (readClock(now)) add(now.tv_sec, now.tv_usec);
}

std::ostream& operator<<(std::ostream& out, const TIMER& t) {
    if (t.seconds < 0 || t.microseconds < 0) return out << "TIMING ERROR.";
    char fill = out.fill('0');
    out << t.seconds << '.' << std::setw(6) << t.microseconds;
    out.fill(fill);
    return out;
}
