/*
 * Checks the six-byte BCD clock in both directions, against SYSTEMTIME and against a date counted
 * in days. The SYSTEMTIME conversions do not test whether the fields form a real time; they cap
 * large values and pass the rest on. The date conversions do report failure, as 0.0 when decoding
 * and as six 0x99 bytes when encoding.
 */
#include "instrument/BcdClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace instrument;

using Clock = std::array<uint8_t, 6>;

TEST(BcdClock, DecodesMinuteSecondDayHourYearMonth)
{
    struct Case {
        Clock clock;
        int year, month, day, hour, minute, second;
    };
    // Two-digit years split between 89 and 90: 0x89 is 2089 and 0x90 is 1990. In the last row 0x8A
    // decodes as 8 * 10 + 10 = 90 and 0x1F as 10 + 15 = 25.
    const Case cases[] = {
        {{0x30, 0x15, 0x24, 0x13, 0x05, 0x07}, 2005, 7, 24, 13, 30, 15},
        {{0x00, 0x00, 0x01, 0x00, 0x89, 0x01}, 2089, 1, 1, 0, 0, 0},
        {{0x59, 0x59, 0x31, 0x23, 0x90, 0x12}, 1990, 12, 31, 23, 59, 59},
        {{0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 1999, 99, 99, 99, 99, 99},
        {{0xFF, 0xA0, 0x8A, 0x1F, 0x00, 0x0C}, 2000, 12, 90, 25, 99, 99}, // above 0x99 reads 0x99; nibbles unchecked
    };
    for (const auto& c : cases) {
        base::SYSTEMTIME t{};
        t.wDayOfWeek = 6;
        BcdClockToSystemTime(250, t, c.clock.data());
        EXPECT_EQ(t.wYear, c.year);
        EXPECT_EQ(t.wMonth, c.month);
        EXPECT_EQ(t.wDay, c.day);
        EXPECT_EQ(t.wHour, c.hour);
        EXPECT_EQ(t.wMinute, c.minute);
        EXPECT_EQ(t.wSecond, c.second);
        EXPECT_EQ(t.wMilliseconds, 250);
        EXPECT_EQ(t.wDayOfWeek, 6) << "left as it was";
    }
}

TEST(BcdClock, DateIsZeroWhenTheFieldsFormNoTime)
{
    const Clock july{0x30, 0x15, 0x24, 0x13, 0x05, 0x07};
    // 38557 is 24 July 2005 in days from 30 December 1899; the time of day is the fraction, here
    // 48615 of 86400 seconds.
    EXPECT_DOUBLE_EQ(BcdClockToDate(july.data()), 38557.0 + (13 * 3600 + 30 * 60 + 15) / 86400.0);
    const Clock invalid[] = {
        {0x99, 0x99, 0x99, 0x99, 0x99, 0x99},
        {0x00, 0x00, 0x30, 0x00, 0x23, 0x02}, // 30 February
        {0x00, 0x60, 0x01, 0x00, 0x24, 0x01},
        {0x00, 0x00, 0x01, 0x24, 0x24, 0x01},
    };
    for (const auto& c : invalid)
        EXPECT_EQ(BcdClockToDate(c.data()), 0.0) << std::hex << int(c[2]) << "." << int(c[5]);
}

TEST(BcdClock, EncodesWithTheYearModulo100AndCapsAt99)
{
    struct Case {
        base::SYSTEMTIME t;
        Clock clock;
    };
    // SYSTEMTIME lists the day of the week third and the day fourth, so the first row is 1 March
    // and its 5 appears nowhere in the clock.
    const Case cases[] = {
        {{2024, 3, 5, 1, 13, 5, 9, 42}, {0x05, 0x09, 0x01, 0x13, 0x24, 0x03}},
        {{1999, 12, 0, 31, 23, 59, 59, 0}, {0x59, 0x59, 0x31, 0x23, 0x99, 0x12}},
        {{2100, 150, 0, 100, 0xFFFF, 99, 100, 0}, {0x99, 0x99, 0x99, 0x99, 0x00, 0x99}},
    };
    for (const auto& c : cases) {
        Clock clock{};
        SystemTimeToBcdClock(clock.data(), c.t);
        EXPECT_EQ(clock, c.clock) << c.t.wYear;
    }
}

TEST(BcdClock, DateToClockRoundTripsAndMarksWhatCannotBeConverted)
{
    const Clock unfilled{0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
    const Clock july{0x30, 0x15, 0x24, 0x13, 0x05, 0x07};
    Clock clock{};
    DateToBcdClock(clock.data(), BcdClockToDate(july.data()), false);
    EXPECT_EQ(clock, july);
    // The last argument set to true gives the unfilled clock even for a date that converts.
    DateToBcdClock(clock.data(), BcdClockToDate(july.data()), true);
    EXPECT_EQ(clock, unfilled);
    for (double date : {std::nan(""), 1e12, -1e12}) {
        clock.fill(0);
        DateToBcdClock(clock.data(), date, false);
        EXPECT_EQ(clock, unfilled) << date;
    }
    // Over half a second past 13:30:15 rounds to the next second.
    DateToBcdClock(clock.data(), BcdClockToDate(july.data()) + 0.6 / 86400, false);
    EXPECT_EQ(clock[1], 0x16);
}
