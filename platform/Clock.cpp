/*
 * Converts between calendar fields and a count of milliseconds since 1601-01-01, and provides a
 * clock that reads the system and one that is set and advanced by hand. The system clock fills its
 * fields from the C library's time structure. The manual clock stores one local count under a
 * mutex and derives UTC from it. In both, the bias is the number of minutes to add to local time
 * to get UTC.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

CivilTime FromTm(const std::tm& tm, int milliseconds)
{
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.dayOfWeek = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.milliseconds = milliseconds;
    return t;
}

template <typename Convert> CivilTime Now(Convert convert)
{
    const auto now = std::chrono::system_clock::now();
    // One reading gives both the seconds and the milliseconds, so the two cannot fall on different
    // sides of a second.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    convert(&seconds, &tm);
    return FromTm(tm, static_cast<int>(ms % 1000));
}

} // namespace

int64_t DaysFromCivil(int year, int month, int day)
{
    // Howard Hinnant's days-from-civil, shifted to the 1601 epoch.
    year -= month <= 2;
    // Years start in March here, which puts the leap day last. For 1970-01-01 the year is 1969,
    // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0, so the result is
    // 134774.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t daysSince1970 = era * 146097 + doe - 719468;
    return daysSince1970 + 134774; // 1601-01-01 .. 1970-01-01
}

int DayOfWeekFromDays(int64_t daysSince1601)
{
    // Sunday is 0, so day 0 gives 1. The second remainder keeps days before 1601 from going
    // negative.
    return static_cast<int>(((daysSince1601 + 1) % 7 + 7) % 7); // 1601-01-01 was a Monday
}

CivilTime CivilFromMilliseconds(int64_t msSince1601)
{
    int64_t days = msSince1601 / kMsPerDay;
    int64_t rest = msSince1601 % kMsPerDay;
    // Division truncates towards zero, so -1 ms gives day 0 and rest -1; this turns it into day -1
    // and 86399999 ms.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    const int64_t z = days - 134774 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.dayOfWeek = DayOfWeekFromDays(days);
    t.hour = static_cast<int>(rest / 3'600'000);
    t.minute = static_cast<int>(rest / 60'000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.milliseconds = static_cast<int>(rest % 1000);
    return t;
}

int64_t MillisecondsFromCivil(const CivilTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay + t.hour * 3'600'000LL + t.minute * 60'000LL +
           t.second * 1000LL + t.milliseconds;
}

uint32_t SystemClock::TickCount() const
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two ticks still gives the
    // right span across one wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SystemClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CivilTime SystemClock::LocalTime() const
{
    return Now(localtime_r);
}

CivilTime SystemClock::UtcTime() const
{
    return Now(gmtime_r);
}

int SystemClock::TimeZoneBiasMinutes() const
{
    return TimeZoneBiasMinutesAt(std::time(nullptr));
}

int SystemClock::TimeZoneBiasMinutesAt(int64_t timeT) const
{
    const auto t = static_cast<std::time_t>(timeT);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return 0;
    // tm_gmtoff counts seconds east of UTC, the opposite sign: one hour east is 3600 and gives
    // -60.
    return static_cast<int>(-tm.tm_gmtoff / 60);
}

SystemClock& SystemClock::Instance()
{
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(CivilTime local, int biasMinutes)
    : m_localMs(MillisecondsFromCivil(local)), m_biasMinutes(biasMinutes)
{
}

CivilTime ManualClock::LocalTime() const
{
    std::lock_guard lock(m_mutex);
    return CivilFromMilliseconds(m_localMs);
}

CivilTime ManualClock::UtcTime() const
{
    std::lock_guard lock(m_mutex);
    // With a bias of -60, 12:00 local is 11:00 UTC.
    return CivilFromMilliseconds(m_localMs + m_biasMinutes * 60'000LL);
}

void ManualClock::Advance(uint32_t ms)
{
    m_ticks += ms;
    std::lock_guard lock(m_mutex);
    m_localMs += ms;
}

// Moves the wall time but not the ticks, so spans measured in ticks are unaffected; Advance moves
// both.
void ManualClock::SetLocalTime(const CivilTime& local)
{
    std::lock_guard lock(m_mutex);
    m_localMs = MillisecondsFromCivil(local);
}

} // namespace platform
