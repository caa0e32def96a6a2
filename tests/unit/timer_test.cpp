/*
 * Checks a timer's carry and borrow between seconds and microseconds, its printed form while
 * running and stopped, and the summing of real intervals.
 */
#include "model/timer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "test_util.h"

TEST(Timer, Format) {
    TIMER t;
    EXPECT_EQ(printed(t), "0.000000");
    t.add(1, 5);
    EXPECT_EQ(printed(t), "1.000005");
    TIMER carry{2, 999999, false};
    carry.add(0, 1);
    EXPECT_EQ(printed(carry), "3.000000");
    TIMER borrow{3, 0, false};
    // Taking 1 from 0 microseconds borrows a second: 3 s becomes 2 s and 999999 microseconds.
    borrow.add(0, -1);
    EXPECT_EQ(printed(borrow), "2.999999");
}

TEST(Timer, RunningTimerPrintsError) {
    TIMER t;
    t.start();
    EXPECT_EQ(printed(t), "TIMING ERROR.");
    t.stop();
    EXPECT_NE(printed(t), "TIMING ERROR.");
}

TEST(Timer, AccumulatesIntervals) {
    TIMER t;
    for (int i = 0; i < 2; ++i) {
        t.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        t.stop();
    }
    // Two sleeps of at least 20 ms must add up to 40000 microseconds, so a stop that replaced the
    // first interval would fail; the upper bound is loose because sleeps can overrun.
    EXPECT_GE(t.seconds * 1000000 + t.microseconds, 40000);
    EXPECT_LT(t.seconds, 5);
}

TEST(Timer, SecondsDoNotOverflowIn2038) {
    TIMER t;
    // The running sum goes below -2147483648 before the second add brings it to 1, so 32-bit
    // seconds could not hold it.
    t.add(-(int64_t)4102444800LL, 0);  // the clock reading of 2100-01-01
    t.add((int64_t)4102444801LL, 0);
    EXPECT_EQ(printed(t), "1.000000");
}
