/*
 * Checks the conversion between civil dates and milliseconds, and the two clocks. The date tests
 * go through the conversion and back, the manual clock is moved by Sleep alone, and the system
 * clock is only held to lower bounds, because real time passes during the test.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

using platform::CivilTime;

TEST(Clock, CivilDatesRoundTripAcrossLeapYearsAndCenturies)
{
    struct Case {
        int year, month, day, dayOfWeek;
    };
    const Case cases[] = {
        {1600, 12, 30, 6}, {1, 1, 1, 1},      {1601, 1, 1, 1},   {1900, 3, 1, 4},
        {2000, 2, 29, 2},  {2024, 12, 31, 2}, {2026, 12, 18, 5}, {2100, 3, 1, 1},
    };
    for (const auto& c : cases) {
        // The weekday goes in as 0, so the weekday that comes back must have been worked out from
        // the date.
        const CivilTime t{c.year, c.month, 0, c.day, 13, 14, 15, 160};
        const CivilTime back = platform::CivilFromMilliseconds(platform::MillisecondsFromCivil(t));
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.dayOfWeek, c.dayOfWeek) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(back.hour, 13);
        EXPECT_EQ(back.milliseconds, 160);
    }
    // Day 0 is 1601-01-01: 369 years of 365 days plus 89 leap days make 134774.
    EXPECT_EQ(platform::DaysFromCivil(1970, 1, 1), 134774);
}

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    // 600 ms after 23:59:59.500 is 00:00:00.100 on the next day, which carries through day, month
    // and year.
    platform::ManualClock clock(CivilTime{2026, 12, 0, 31, 23, 59, 59, 500}, -60);
    EXPECT_EQ(clock.TickCount(), 0u);
    clock.Sleep(600);
    EXPECT_EQ(clock.TickCount(), 600u);
    const CivilTime local = clock.LocalTime();
    EXPECT_EQ(local.year, 2027);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.milliseconds, 100);
    EXPECT_EQ(clock.UtcTime().hour, 23) << "a bias of -60 minutes puts UTC an hour behind";
}

TEST(Clock, SystemClockTicksForward)
{
    auto& clock = platform::SystemClock::Instance();
    const uint32_t start = clock.TickCount();
    clock.Sleep(5);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_GE(clock.TickCount() - start, 5u);
    EXPECT_GE(clock.LocalTime().year, 2024);
}
