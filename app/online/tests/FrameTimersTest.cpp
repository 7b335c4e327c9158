/*
 * Checks the automatic start's timing and the whole-hour clock rounding against tables of worked
 * values.
 */
#include "app/online/FrameTimers.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(FrameTimers, TheAutomaticStartFiresFiveSecondsBeforeTheNextMultiple)
{
    struct Case {
        int minute, second, n, delay, period;
    };
    // For 3:20 and n = 10 the next multiple is minute 10: 600 - 200 - 5 = 395. At 9:57 the sum is
    // -2, so 600 is added, giving 598.
    const Case cases[] = {
        {3, 20, 10, 395, 395},   {17, 57, 1, 58, 58},
        {9, 57, 10, 598, 598}, // inside the last 5 s: the next multiple, n minutes on
        {9, 55, 10, 0, 600},   // due now: fires at once, then rests n minutes
        {59, 0, 59, 3535, 3535}, {0, 0, 1, 55, 55},
    };
    for (const auto& c : cases) {
        const int delay = AutoStartDelaySeconds(c.minute, c.second, c.n);
        EXPECT_EQ(delay, c.delay) << c.minute << ":" << c.second << " n=" << c.n;
        EXPECT_EQ(AutoStartPeriodSeconds(delay, c.n), c.period) << c.minute << ":" << c.second << " n=" << c.n;
    }
}

TEST(FrameTimers, TheClockDifferenceCountsToTheNearestWholeHour)
{
    struct Case {
        double difference;
        int hours;
        bool needed;
    };
    // The limit applies to the remainder, in either direction: 3588 rounds to 1 hour and leaves
    // -12, beyond the 10 s tolerance, while exactly 10 is still within it. 1799 is just under half
    // an hour, so it rounds to 0 hours.
    const Case cases[] = {
        {3600, 1, false}, {3612, 1, true},   {-20, 0, true},   {3588, 1, true}, {10, 0, false},       {-10, 0, false},
        {10.5, 0, true},  {-3612, -1, true}, {7190, 2, false}, {1799, 0, true}, {-7200.4, -2, false},
    };
    for (const auto& c : cases) {
        const ClockCorrection k = WholeHourClockCorrection(c.difference);
        EXPECT_EQ(k.wholeHours, c.hours) << c.difference;
        EXPECT_EQ(k.needed, c.needed) << c.difference;
    }
}

} // namespace
} // namespace app
