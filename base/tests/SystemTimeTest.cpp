/*
 * Checks CSystemTime and the free conversions around it against literal expected values, most of
 * them in both directions. A broken-down time is turned into an OLE date, FILETIME ticks or
 * seconds since 1970 and compared with the literal, then the literal is turned back and compared
 * field by field. Clocks, the system clock setter and the date formatter are passed in as fakes,
 * so results don't depend on the machine's time or zone. Failures have distinct outcomes that the
 * tests keep apart: an empty value, fields marked with 0xFFFF, a returned -1, or a value left as
 * it was.
 */
#include "base/SystemTime.h"

#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace base;

namespace {

// No range check is made, so tests can also build times that don't exist, such as month 13. The
// day of week stays 0 whatever the date, so a nonzero weekday in a result must have been computed
// by the code under test.
SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // Brace initialisation refuses to narrow an int to 16 bits, hence the explicit cast.
    const auto u = [](int v) { return static_cast<uint16_t>(v); };
    return {u(y), u(mo), 0, u(d), u(h), u(mi), u(s), u(ms)};
}

// Goes through Compare, which leaves out the day of week, so tests that care about the weekday
// assert it separately.
void ExpectFields(const CSystemTime& actual, const SYSTEMTIME& expected, const char* what)
{
    EXPECT_EQ(actual.Compare(CSystemTime(expected)), 0)
        << what << ": got " << actual.GetSystemTime().wYear << "-" << actual.GetSystemTime().wMonth << "-"
        << actual.GetSystemTime().wDay << " " << actual.GetSystemTime().wHour << ":" << actual.GetSystemTime().wMinute
        << ":" << actual.GetSystemTime().wSecond << "." << actual.GetSystemTime().wMilliseconds;
}

struct PinnedDates final : DateFormatter {
    std::string ShortDate(const SYSTEMTIME&) const override { return "DATE"; }
};

struct FakeSetter final : SystemClockSetter {
    // Zero stands for success; any other value is the error code that SetPcClock must hand on as
    // the last error.
    uint32_t result = 0;
    int calls = 0;
    SYSTEMTIME set{};
    uint32_t SetUtc(const SYSTEMTIME& utc) override
    {
        ++calls;
        set = utc;
        return result;
    }
};

// A zone one hour ahead of UTC in winter and two in the summer of 2024,
// read on a winter day.
class SummerTimeClock final : public platform::Clock {
public:
    uint32_t TickCount() const override { return 0; }
    void Sleep(uint32_t) override {}
    platform::CivilTime LocalTime() const override { return {2024, 1, 1, 15}; }
    platform::CivilTime UtcTime() const override { return {2024, 1, 1, 15}; }
    // The bias is what is added to local time to get UTC, so -60 means local time is an hour
    // ahead. This is today's bias, wrong for a July date.
    int TimeZoneBiasMinutes() const override { return -60; }
    // The range is half open: summer time starts at 2024-03-31 01:00 UTC and has already ended at
    // 2024-10-27 01:00 UTC.
    int TimeZoneBiasMinutesAt(int64_t t) const override { return t >= 1'711'846'800 && t < 1'729'990'800 ? -120 : -60; }
};

} // namespace

TEST(SystemTime, OleDatesMatchTheirPublishedDefinition)
{
    // Day 0 is 1899-12-30; before it the fraction still counts forward in the day.
    struct Case {
        SYSTEMTIME t;
        double date;
        // Counted from Sunday as 0, so day 0 of the OLE calendar is a Saturday, 6.
        int dayOfWeek;
    };
    // Before day 0 the fraction grows away from zero: 06:00 on 1899-12-29 is day -1 with a quarter
    // day, written -1.25, and noon is -1.5, so a later hour gives a smaller number. In the last
    // row 13:30:15 is 46800 + 1800 + 15 = 48615 seconds.
    const Case cases[] = {
        {Time(1899, 12, 30), 0.0, 6},      {Time(1900, 1, 1), 2.0, 1},
        {Time(1899, 12, 29), -1.0, 5},     {Time(1900, 1, 1, 6), 2.25, 1},
        {Time(1899, 12, 29, 6), -1.25, 5}, {Time(1899, 12, 29, 12), -1.5, 5},
        {Time(1996, 1, 1), 35065.0, 1},    {Time(1970, 1, 1), 25569.0, 4},
        {Time(100, 1, 1), -657434.0, 5},   {Time(2005, 7, 24, 13, 30, 15), 38557.0 + 48615.0 / 86400.0, 0},
    };
    for (const auto& c : cases) {
        // A starting value that no case expects, so a conversion that reports success without
        // writing its result is caught.
        double date = 99;
        ASSERT_TRUE(SystemTimeToOleDate(c.t, date)) << c.date;
        EXPECT_DOUBLE_EQ(date, c.date);
        SYSTEMTIME back{};
        // Starts from the literal, not from the date just computed, so two errors that cancel out
        // can't hide each other.
        ASSERT_TRUE(OleDateToSystemTime(c.date, back)) << c.date;
        ExpectFields(CSystemTime(back), c.t, "back");
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.date;
    }
}

TEST(SystemTime, ConversionsRefuseWhatFormsNoTimeWithoutOverflowing)
{
    SYSTEMTIME t{};
    // 2958466 is the day after 9999-12-31, and 2958465.9999999 is within 0.01 seconds of it, so
    // rounding to whole seconds would carry into year 10000. -657435 is the day before 0100-01-01.
    // The huge values and NaN don't fit a 64-bit integer, and casting such a double is undefined,
    // so the range has to be checked before any cast.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466.0, 2958465.9999999,
                     -657435.0, 9.3e18})
        EXPECT_FALSE(OleDateToSystemTime(d, t)) << d;
    // 0.99999 of a day is 86399.136 seconds, which rounds down to the last second of the day.
    EXPECT_TRUE(OleDateToSystemTime(2958465.99999, t)); // 9999-12-31 23:59:59
    EXPECT_EQ(t.wYear, 9999);

    double date = 0;
    for (const SYSTEMTIME& bad :
         {Time(2024, 0, 1), Time(2024, 13, 1), Time(2023, 2, 29), Time(2024, 4, 31), Time(2024, 1, 0),
          Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 60), Time(99, 1, 1), Time(10000, 1, 1)})
        EXPECT_FALSE(SystemTimeToOleDate(bad, date)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    EXPECT_TRUE(SystemTimeToOleDate(Time(2024, 2, 29, 0, 0, 0, 1000), date)) << "OLE dates ignore milliseconds";
    FILETIME ft;
    // A FILETIME does carry fractions of a second, so here 1000 milliseconds are out of range. One
    // line further the year 1600 is refused because it lies before tick 0.
    EXPECT_FALSE(SystemTimeToFileTime(Time(2024, 2, 29, 0, 0, 0, 1000), ft));
    EXPECT_FALSE(SystemTimeToFileTime(Time(1600, 12, 31), ft));
}

TEST(SystemTime, FileTimesCountHundredNanosecondsSince1601)
{
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(Time(1970, 1, 1), ft));
    // From 1601 to 1970 there are 134774 days, or 11644473600 seconds, at ten million ticks each.
    EXPECT_EQ(ft.ticks, 116444736000000000u);
    ASSERT_TRUE(SystemTimeToFileTime(Time(1601, 1, 1), ft));
    EXPECT_EQ(ft.ticks, 0u);

    SYSTEMTIME t{};
    // The added 12349999 ticks are 1.2349999 seconds. The 9999 ticks beyond 234 milliseconds are
    // cut off, not rounded up to 235.
    ASSERT_TRUE(FileTimeToSystemTime(FILETIME{116444736000000000u + 12'349'999}, t));
    ExpectFields(CSystemTime(t), Time(1970, 1, 1, 0, 0, 1, 234), "sub-milliseconds drop");
    EXPECT_EQ(t.wDayOfWeek, 4);
    // The largest count with the top bit clear still converts; one tick more sets that bit and is
    // refused.
    EXPECT_TRUE(FileTimeToSystemTime(FILETIME{0x7FFFFFFFFFFFFFFFu}, t));
    EXPECT_EQ(t.wYear, 30828);
    EXPECT_FALSE(FileTimeToSystemTime(FILETIME{0x8000000000000000u}, t));

    CSystemTime value(Time(2024, 5, 6));
    // The cast picks the pointer overload, for which null means empty.
    value.SetFileTime(static_cast<const FILETIME*>(nullptr));
    EXPECT_TRUE(value.IsEmpty());
    value = FILETIME{0x8000000000000000u};
    EXPECT_TRUE(value.IsEmpty());
}

TEST(SystemTime, ComparesFieldByFieldIgnoringTheDayOfWeek)
{
    const CSystemTime empty;
    EXPECT_TRUE(empty.IsEmpty());
    // A single nonzero field is enough to be non-empty, even though month 0 and day 0 form no
    // date. Comparing therefore has to work without converting to a real time first.
    const CSystemTime oneMs(Time(0, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(oneMs.IsEmpty());
    EXPECT_GT(oneMs, empty);
    EXPECT_EQ(empty.Compare(oneMs), -1);

    SYSTEMTIME monday = Time(2024, 1, 1, 10);
    monday.wDayOfWeek = 1;
    EXPECT_EQ(CSystemTime(monday), CSystemTime(Time(2024, 1, 1, 10)));

    // Each field outranks all that follow it.
    const SYSTEMTIME ordered[] = {Time(2023, 12, 31, 23, 59, 59, 999),
                                  Time(2024, 1, 1),
                                  Time(2024, 1, 1, 0, 0, 0, 1),
                                  Time(2024, 1, 1, 0, 0, 1),
                                  Time(2024, 1, 1, 0, 1),
                                  Time(2024, 1, 1, 1),
                                  Time(2024, 1, 2),
                                  Time(2024, 2, 1)};
    // Neighbours are enough because the list is sorted. The first entry has the larger month, day
    // and hour, yet sorts before 2024-01-01 because the year decides first.
    for (size_t i = 1; i < std::size(ordered); ++i) {
        EXPECT_LT(CSystemTime(ordered[i - 1]), CSystemTime(ordered[i])) << i;
        EXPECT_NE(CSystemTime(ordered[i - 1]), CSystemTime(ordered[i])) << i;
    }
}

TEST(SystemTime, DifferencesAndAdditionsSpanMonthsAndYears)
{
    const CSystemTime march(Time(2024, 3, 1));
    const CSystemTime leapDay(Time(2024, 2, 29, 23, 59, 59, 500));
    EXPECT_EQ(march.DiffMilliseconds(leapDay), 500);
    // Half a second is cut to 0, not rounded to 1.
    EXPECT_EQ(march.DiffSeconds(leapDay), 0);
    EXPECT_EQ(leapDay.DiffMilliseconds(march), -500);
    EXPECT_EQ(CSystemTime(Time(2025, 1, 1)).DiffSeconds(CSystemTime(Time(2024, 1, 1))), 366 * 86400);

    struct Case {
        SYSTEMTIME start;
        int64_t ms;
        SYSTEMTIME end;
        int dayOfWeek;
    };
    // The same 24 hours from noon on 28 February end on the 29th in 2024 but on 1 March in 2023.
    const Case cases[] = {
        {Time(2024, 1, 1), -1000, Time(2023, 12, 31, 23, 59, 59), 0},
        {Time(2024, 2, 28, 12), 86'400'000, Time(2024, 2, 29, 12), 4},
        {Time(2023, 2, 28, 12), 86'400'000, Time(2023, 3, 1, 12), 3},
        {Time(2024, 12, 31, 23, 59, 59, 999), 1, Time(2025, 1, 1), 3},
    };
    for (const auto& c : cases) {
        CSystemTime t(c.start);
        ASSERT_TRUE(t.AddMilliseconds(c.ms)) << c.ms;
        ExpectFields(t, c.end, "AddMilliseconds");
        // The start values all carry weekday 0, so the addition has to work out the weekday of the
        // new date.
        EXPECT_EQ(t.GetSystemTime().wDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(CSystemTime(c.end).DiffMilliseconds(CSystemTime(c.start)), c.ms);
    }
    CSystemTime year(Time(2024, 1, 1));
    ASSERT_TRUE(year.AddSeconds(366 * 86400));
    ExpectFields(year, Time(2025, 1, 1), "AddSeconds over a leap year");
}

TEST(SystemTime, AdditionsOutOfRangeFailAndKeepTheValue)
{
    const CSystemTime start(Time(2024, 1, 1, 12));
    struct Case {
        bool seconds;
        int64_t amount;
    };
    // The third amount still fits 64 bits once multiplied by 1000, so checking that product alone
    // isn't enough; the resulting date is what is out of range. The last two go back about 634
    // years, to before 1601, and forward about 31700 years, past year 30828.
    const Case cases[] = {
        {false, std::numeric_limits<int64_t>::max()},
        {false, std::numeric_limits<int64_t>::min()},
        {true, std::numeric_limits<int64_t>::max() / 1000},
        {true, -20'000'000'000LL},
        {true, 1'000'000'000'000LL},
    };
    for (const auto& c : cases) {
        CSystemTime t = start;
        EXPECT_FALSE(c.seconds ? t.AddSeconds(c.amount) : t.AddMilliseconds(c.amount)) << c.amount;
        // A failed addition must not leave a half-changed value, so callers can keep using the old
        // one.
        EXPECT_EQ(t, start);
    }
    CSystemTime empty;
    EXPECT_FALSE(empty.AddSeconds(1)) << "the empty value is no time to add to";
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(SystemTime, VariantTimesKeepTheirMilliseconds)
{
    struct Case {
        double seconds; // into 2024-03-01 13:05
        SYSTEMTIME expected;
    };
    // Near day 45352 a double steps by about 0.6 microseconds, so 42 milliseconds may arrive
    // slightly short and must be rounded, not cut. Rounding 9.9996 gives 10000 milliseconds, which
    // has to carry into the seconds.
    const Case cases[] = {
        {9.042, Time(2024, 3, 1, 13, 5, 9, 42)},
        {9.9996, Time(2024, 3, 1, 13, 5, 10, 0)}, // the next whole second, never milliseconds 1000
        {9.0004, Time(2024, 3, 1, 13, 5, 9, 0)},
        {59.999, Time(2024, 3, 1, 13, 5, 59, 999)},
    };
    double base = 0;
    ASSERT_TRUE(SystemTimeToOleDate(Time(2024, 3, 1, 13, 5), base));
    for (const auto& c : cases) {
        CSystemTime t;
        t.SetVariantTime(base + c.seconds / 86400.0);
        ExpectFields(t, c.expected, "SetVariantTime");
    }

    // Both sides of 1899-12-30, through GetVariantTime and back.
    for (const SYSTEMTIME& st : {Time(2024, 3, 1, 13, 5, 9, 250), Time(1899, 12, 29, 6, 0, 0, 750)}) {
        const CSystemTime t(st);
        CSystemTime back;
        back.SetVariantTime(t.GetVariantTime());
        ExpectFields(back, st, "round trip");
        EXPECT_DOUBLE_EQ(CSystemTime(back).GetDate(), t.GetDate());
    }
    // 0.864 seconds are 0.00001 of a day. Before day 0 they are subtracted, like the rest of the
    // time of day, giving -1.25001.
    EXPECT_DOUBLE_EQ(CSystemTime(Time(1899, 12, 29, 6, 0, 0, 864)).GetVariantTime(), -1.25 - 0.864 / 86400);
}

TEST(SystemTime, OleDateTimeStatusAndFailedConversions)
{
    CSystemTime t(Time(2024, 3, 1));
    // The invalid flag wins over a date that would convert well by itself.
    t = OleDateTime{38557.5, false};
    EXPECT_TRUE(t.IsEmpty());

    // An out-of-range date doesn't empty the value: the fields are set to 0xFFFF and the
    // milliseconds to 0. Reading it back then gives an invalid OleDateTime and a date of 0.0.
    t.SetDate(1e9);
    const SYSTEMTIME& st = t.GetSystemTime();
    EXPECT_EQ(st.wYear, 0xFFFF);
    EXPECT_EQ(st.wDayOfWeek, 0xFFFF);
    EXPECT_EQ(st.wSecond, 0xFFFF);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_FALSE(t.GetOleDateTime().valid);
    EXPECT_EQ(t.GetDate(), 0.0);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
        // Starts from a real time, to show that a failed conversion overwrites the old value.
        CSystemTime v(Time(2024, 3, 1));
        v.SetVariantTime(bad);
        EXPECT_EQ(v.GetSystemTime().wYear, 0xFFFF) << bad;
        EXPECT_EQ(v.GetSystemTime().wMilliseconds, 0) << bad;
    }

    t.SetVariantTime(38557.5 + 0.25 / 86400);
    const OleDateTime d = t.GetOleDateTime();
    EXPECT_TRUE(d.valid);
    EXPECT_DOUBLE_EQ(d.date, 38557.5) << "whole seconds";

    CSystemTime copy;
    copy.SetTime(&t);
    EXPECT_EQ(copy, t);
    copy = static_cast<const CSystemTime*>(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    t.SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    EXPECT_TRUE(t.IsEmpty());
}

TEST(SystemTime, CTimesFollowTheClocksZone)
{
    platform::ManualClock utc({2024, 6, 0, 1}, 0);
    platform::ManualClock cet({2024, 6, 0, 1}, -60); // local is UTC + 1 h
    struct Case {
        const platform::Clock& clock;
        SYSTEMTIME local;
        int64_t timeT;
    };
    // In the third row local 01:00 plus a bias of -60 minutes is midnight UTC, so it shares its
    // count with the second row.
    const Case cases[] = {
        {utc, Time(1970, 1, 1), 0},
        {utc, Time(2024, 1, 1), 1'704'067'200},
        {cet, Time(2024, 1, 1, 1), 1'704'067'200},
        {utc, Time(3000, 12, 31, 23, 59, 59), 32'535'215'999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSystemTime(c.local).GetTimeT(c.clock), c.timeT);
        CSystemTime t;
        t.SetTimeT(&c.timeT, c.clock);
        ExpectFields(t, c.local, "SetTimeT");
    }
    EXPECT_EQ(CSystemTime(Time(2024, 1, 1, 0, 0, 0, 999)).GetTimeT(utc), 1'704'067'200);
    // 00:30 local is 23:30 UTC on the day before, 1800 seconds before the epoch. Negative counts
    // aren't returned; -1 reports the failure.
    EXPECT_EQ(CSystemTime(Time(1970, 1, 1, 0, 30)).GetTimeT(cet), -1) << "before 1970 in UTC";
    EXPECT_EQ(CSystemTime(Time(3001, 1, 1)).GetTimeT(utc), -1);
    EXPECT_EQ(CSystemTime(Time(2024, 2, 30)).GetTimeT(utc), -1);

    // A summer time converted in winter takes the summer's bias.
    const SummerTimeClock zoned;
    struct ZonedCase {
        SYSTEMTIME local;
        int64_t timeT;
    };
    // Noon in July with the summer bias of -120 is 10:00 UTC; the winter bias would give 11:00, a
    // count 3600 too high. 03:30 on 27 October comes after the hour that occurs twice, so it has
    // just one meaning.
    const ZonedCase zonedCases[] = {
        {Time(2024, 7, 1, 12), 1'719'828'000},
        {Time(2024, 1, 1, 1), 1'704'067'200},
        {Time(2024, 10, 27, 3, 30), 1'729'990'800 + 90 * 60}, // back on winter time
    };
    for (const auto& c : zonedCases) {
        EXPECT_EQ(CSystemTime(c.local).GetTimeT(zoned), c.timeT) << c.local.wMonth;
        CSystemTime t;
        t.SetTimeT(&c.timeT, zoned);
        ExpectFields(t, c.local, "SetTimeT in its zone");
    }

    // The upper bound is one second past 3000-12-31 23:59:59, the last time accepted above.
    const int64_t tooEarly = -1, tooLate = 32'535'216'000;
    for (const int64_t* bad : {&tooEarly, &tooLate, static_cast<const int64_t*>(nullptr)}) {
        CSystemTime t(Time(2024, 1, 1));
        t.SetTimeT(bad, utc);
        const SYSTEMTIME& st = t.GetSystemTime();
        EXPECT_EQ(st.wYear + st.wMonth + st.wDay, 0);
        // The bitwise AND is 0xFFFF only if all five fields are, just as the sum above is 0 only
        // if all three are.
        EXPECT_EQ(st.wHour & st.wMinute & st.wSecond & st.wMilliseconds & st.wDayOfWeek, 0xFFFF);
    }
}

TEST(SystemTime, NowComesFromTheClock)
{
    // A positive bias puts local time behind UTC: 13:05 plus 120 minutes is 15:05.
    platform::ManualClock clock({2024, 3, 5, 1, 13, 5, 9, 42}, 120);
    ExpectFields(CSystemTime::Now(clock), Time(2024, 3, 1, 13, 5, 9, 42), "local");
    CSystemTime t;
    t.SetUtcNow(clock);
    ExpectFields(t, Time(2024, 3, 1, 15, 5, 9, 42), "UTC");
    EXPECT_EQ(t, CSystemTime::UtcNow(clock));
}

TEST(SystemTime, SetPcClockGoesThroughTheSetter)
{
    FakeSetter setter;
    const CSystemTime t(Time(2024, 3, 1, 13, 5, 9, 42));
    EXPECT_EQ(t.SetPcClock(setter), 1);
    EXPECT_EQ(setter.calls, 1);
    ExpectFields(CSystemTime(setter.set), t.GetSystemTime(), "set");

    setter.result = platform::kErrorAccessDenied;
    // Cleared first, so that the code read afterwards must come from SetPcClock.
    platform::SetLastError(0);
    EXPECT_EQ(t.SetPcClock(setter), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);

    EXPECT_EQ(CSystemTime().SetPcClock(setter), 0) << "the empty value is no time to set";
    // Still two calls: the empty value was turned away before it reached the setter.
    EXPECT_EQ(setter.calls, 2);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    // Refused before the system is asked, so this is safe with any privilege.
    EXPECT_EQ(RealtimeClockSetter::Instance().SetUtc(Time(1969, 12, 31)), platform::kErrorInvalidParameter);
}

TEST(SystemTime, FormatsWithAndWithoutAFormat)
{
    const PinnedDates dates;
    struct Case {
        SYSTEMTIME t;
        const char* format;
        const char* text;
    };
    // A null format selects the default, the formatter's date plus the time with milliseconds,
    // while an empty format gives empty text. %j is the day of the year: 31 + 29 + 1 = 061. A date
    // that doesn't exist gives empty text too.
    const Case cases[] = {
        {Time(2024, 3, 1, 13, 5, 9, 42), nullptr, "DATE 13:05:09.042"},
        {Time(2024, 3, 1, 0, 0, 0, 5), nullptr, "DATE 00:00:00.005"},
        {Time(2024, 3, 1, 13, 5, 9, 0), nullptr, "DATE 13:05:09.000"},
        {Time(2024, 3, 1, 13, 5, 9, 42), "%Y-%m-%d %H:%M:%S %A %j", "2024-03-01 13:05:09 Friday 061"},
        {Time(2024, 3, 1, 13, 5, 9, 42), "", ""},
        {Time(2024, 2, 30, 13, 5, 9, 42), "%Y", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSystemTime(c.t).Format(c.format, dates), c.text) << (c.format ? c.format : "(none)");
    // The test runs in the C locale, whose short date is month/day/year.
    EXPECT_EQ(CSystemTime(Time(2024, 3, 1, 13, 5, 9, 42)).Format(), "03/01/24 13:05:09.042");
}
