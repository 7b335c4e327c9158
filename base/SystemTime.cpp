/*
 * Converts one broken-down time to and from file-time ticks, OLE dates and C time values, with the
 * calendar arithmetic left to the platform helpers. CSystemTime holds only the fields and does not
 * check them when they are set directly; each conversion validates them for its own range.
 * Differences and additions pass through ticks since 1601, while comparison works on the fields
 * themselves. Failed conversions either clear the value or store 0xFFFF marker fields, which later
 * conversions reject as no valid time.
 */
#include "base/SystemTime.h"

#include "platform/WinError.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace base {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
// Beyond the valid range of every field, so a value marked with it fails IsValid().
constexpr uint16_t kFailed = 0xFFFF;

// Days since 1601-01-01 of the OLE date epoch (1899-12-30) and of the C time
// epoch (1970-01-01); constants, so that other files' start-up code may convert.
constexpr int64_t kOleEpochDays = 109'205;
constexpr int64_t kUnixEpochMs = 134'774 * kMsPerDay;
// The C time values the conversions accept: 1970 up to the end of 3000.
constexpr int64_t kMaxTimeT = 32'535'215'999;

bool IsLeapYear(int year)
{
    // 2000 is a leap year by the 400 rule; 1900 is not, by the 100 rule.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The index needs a month from 1 to 12; callers check that first.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Everything but the day of week and, for OLE dates, the milliseconds.
bool IsValid(const SYSTEMTIME& t, int minYear, int maxYear, bool checkMilliseconds)
{
    // The order matters: the month is tested before DaysInMonth() uses it as an array index. The
    // day of week is not tested, so a wrong one does not make a time invalid.
    return t.wYear >= minYear && t.wYear <= maxYear && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           (!checkMilliseconds || t.wMilliseconds < 1000);
}

platform::CivilTime ToCivil(const SYSTEMTIME& t)
{
    return {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

SYSTEMTIME FromCivil(const platform::CivilTime& c)
{
    // The casts are explicit because brace initialization rejects narrowing from int.
    const auto u16 = [](int v) { return static_cast<uint16_t>(v); };
    return {u16(c.year), u16(c.month),  u16(c.dayOfWeek), u16(c.day),
            u16(c.hour), u16(c.minute), u16(c.second),    u16(c.milliseconds)};
}

// The file-time count of the fields, or 0 when they form no time.
int64_t TicksOrZero(const SYSTEMTIME& t)
{
    // 0 is also the genuine count for 1601-01-01 00:00, so callers cannot tell an invalid value
    // from that moment.
    FILETIME ft;
    return SystemTimeToFileTime(t, ft) ? static_cast<int64_t>(ft.ticks) : 0;
}

// Splits an OLE date into its day (the integer part, toward zero) and the
// time of day, which is the fraction's magnitude on either side of 1899-12-30.
void SplitOleDate(double date, double& day, double& timeOfDay)
{
    // For -1.25 the day is -1 and the time of day 0.25, which is 1899-12-29 06:00, not 18:00 of
    // the day before.
    day = std::trunc(date);
    timeOfDay = std::fabs(date - day);
}

// Moves an OLE date by `days` along the time of day, whichever its sign.
double ShiftTimeOfDay(double date, double days)
{
    // Before the epoch a later time of day means a more negative number: -1.25 moved by 0.25 gives
    // -1.5, noon of the same day.
    return date < 0 ? date - days : date + days;
}

std::tm ToTm(const SYSTEMTIME& t)
{
    // tm counts years from 1900 and months from 0. Weekday and day of year are worked out from the
    // date, so a stale wDayOfWeek cannot reach the formatted text.
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    const int64_t days = platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    tm.tm_wday = platform::DayOfWeekFromDays(days);
    tm.tm_yday = static_cast<int>(days - platform::DaysFromCivil(t.wYear, 1, 1));
    return tm;
}

std::string StrFTime(const char* format, const std::tm& tm)
{
    if (*format == '\0')
        return {};
    // strftime returns 0 both for a short buffer and for an empty result.
    for (size_t size = 128; size <= 16384; size *= 4) {
        // The sizes tried are 128, 512, 2048 and 8192. A result that is empty or longer than that
        // ends as an empty string after the last try.
        std::vector<char> buffer(size);
        const size_t n = std::strftime(buffer.data(), buffer.size(), format, &tm);
        if (n > 0)
            return std::string(buffer.data(), n);
    }
    return {};
}

} // namespace

bool SystemTimeToFileTime(const SYSTEMTIME& t, FILETIME& out)
{
    if (!IsValid(t, 1601, 30828, true))
        return false;
    int64_t ticks = 0;
    // The signed 64-bit tick count runs out during the year 30828, so a date can pass the year
    // test and still overflow here.
    if (__builtin_mul_overflow(platform::MillisecondsFromCivil(ToCivil(t)), kTicksPerMs, &ticks))
        return false;
    out.ticks = static_cast<uint64_t>(ticks);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out)
{
    // Tested before the cast below, which would turn larger counts negative.
    if (ft.ticks > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    // The division drops the part below a millisecond: 19,999 ticks become 1 ms.
    out = FromCivil(platform::CivilFromMilliseconds(static_cast<int64_t>(ft.ticks) / kTicksPerMs));
    return true;
}

bool SystemTimeToOleDate(const SYSTEMTIME& t, double& out)
{
    if (!IsValid(t, 100, 9999, false))
        return false;
    // Day and time are computed apart because the time has to point away from zero: 1899-12-29
    // 06:00 is day -1 and 0.25, stored as -1.25. Milliseconds are left out here; GetVariantTime()
    // adds them.
    const auto day = static_cast<double>(platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kOleEpochDays);
    const double timeOfDay = (t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / 86400.0;
    out = day < 0 ? day - timeOfDay : day + timeOfDay;
    return true;
}

bool OleDateToSystemTime(double date, SYSTEMTIME& out)
{
    // Range test before any integer conversion, so that no date can overflow.
    if (!(date > -657435.0 && date < 2958466.0))
        return false;
    double day = 0, timeOfDay = 0;
    SplitOleDate(date, day, timeOfDay);
    // Rounding may give 86400, a full day. Adding it to the day's milliseconds carries it into the
    // next date, so the seconds field never becomes 60.
    const int64_t seconds = std::llround(timeOfDay * 86400.0);
    const int64_t ms = (static_cast<int64_t>(day) + kOleEpochDays) * kMsPerDay + seconds * 1000;
    const platform::CivilTime civil = platform::CivilFromMilliseconds(ms);
    if (civil.year > 9999)
        return false; // the last half second of 9999 rounds past the range
    out = FromCivil(civil);
    // CivilFromMilliseconds gives no weekday before 1601.
    out.wDayOfWeek = static_cast<uint16_t>(platform::DayOfWeekFromDays(platform::DaysFromCivil(civil.year, civil.month, civil.day)));
    return true;
}

std::string LocaleDateFormatter::ShortDate(const SYSTEMTIME& t) const
{
    return IsValid(t, 100, 9999, false) ? StrFTime("%x", ToTm(t)) : std::string();
}

LocaleDateFormatter& LocaleDateFormatter::Instance()
{
    // Built on first use, so it also works when called from start-up code of other files.
    static LocaleDateFormatter formatter;
    return formatter;
}

uint32_t RealtimeClockSetter::SetUtc(const SYSTEMTIME& utc)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(utc, ft))
        return platform::kErrorInvalidParameter;
    const int64_t sinceEpoch = static_cast<int64_t>(ft.ticks) - kUnixEpochMs * kTicksPerMs;
    // Rejecting times before 1970 also keeps the remainder below from being negative, as tv_nsec
    // requires.
    if (sinceEpoch < 0)
        return platform::kErrorInvalidParameter;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sinceEpoch / kTicksPerSecond);
    // The remainder is in 100-ns ticks: 5,000,000 ticks, half a second, become 500,000,000 ns.
    ts.tv_nsec = static_cast<long>(sinceEpoch % kTicksPerSecond * 100);
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? platform::kErrorSuccess : platform::FromErrno(errno);
}

RealtimeClockSetter& RealtimeClockSetter::Instance()
{
    static RealtimeClockSetter setter;
    return setter;
}

CSystemTime::CSystemTime(const SYSTEMTIME& t) : m_st(t)
{
}

CSystemTime::CSystemTime(const platform::CivilTime& t) : m_st(FromCivil(t))
{
}

CSystemTime CSystemTime::Now(const platform::Clock& clock)
{
    return CSystemTime(clock.LocalTime());
}

CSystemTime CSystemTime::UtcNow(const platform::Clock& clock)
{
    return CSystemTime(clock.UtcTime());
}

void CSystemTime::Clear()
{
    m_st = SYSTEMTIME{};
}

int CSystemTime::Compare(const CSystemTime& other) const
{
    // Listed from the most to the least significant, since the first field that differs decides.
    // wDayOfWeek is left out because it follows from the date. Invalid fields are compared as
    // plain numbers.
    const uint16_t SYSTEMTIME::*const fields[] = {&SYSTEMTIME::wYear,        &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                                  &SYSTEMTIME::wHour,        &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
                                                  &SYSTEMTIME::wMilliseconds};
    for (const auto field : fields) {
        if (m_st.*field != other.m_st.*field)
            return m_st.*field < other.m_st.*field ? -1 : 1;
    }
    return 0;
}

bool CSystemTime::IsEmpty() const
{
    // Because Compare() skips the weekday, a value with only wDayOfWeek set counts as empty too.
    return Compare(CSystemTime()) == 0;
}

double CSystemTime::GetDate() const
{
    // 0.0 is also the valid date 1899-12-30 00:00; GetOleDateTime() tells the two apart by its
    // valid mark.
    double date = 0.0;
    return SystemTimeToOleDate(m_st, date) ? date : 0.0;
}

double CSystemTime::GetVariantTime() const
{
    double date = 0.0;
    if (!SystemTimeToOleDate(m_st, date))
        return 0.0;
    // Added along the time of day, so that dates before the epoch move away from zero.
    return ShiftTimeOfDay(date, m_st.wMilliseconds / 1000.0 / 86400.0);
}

OleDateTime CSystemTime::GetOleDateTime() const
{
    OleDateTime d;
    d.valid = SystemTimeToOleDate(m_st, d.date);
    if (!d.valid)
        d.date = 0.0;
    return d;
}

bool CSystemTime::GetFileTime(FILETIME& out) const
{
    return SystemTimeToFileTime(m_st, out);
}

int64_t CSystemTime::GetTimeT(const platform::Clock& clock) const
{
    // Milliseconds go unchecked because they are zeroed below. The years are wider than the result
    // allows; the test at the end narrows them.
    if (!IsValid(m_st, 1601, 9999, false))
        return -1;
    SYSTEMTIME whole = m_st;
    whole.wMilliseconds = 0;
    // Seconds since 1970 as if the fields were UTC. The bias is what must be added to reach UTC:
    // with a bias of -60 minutes, 12:00 local becomes 11:00.
    const int64_t local = (platform::MillisecondsFromCivil(ToCivil(whole)) - kUnixEpochMs) / 1000;
    // The bias of that moment, not of today: guess it from the local time,
    // then take the bias of the guess, as across a daylight-saving change.
    int64_t t = local + clock.TimeZoneBiasMinutesAt(local) * 60LL;
    t = local + clock.TimeZoneBiasMinutesAt(t) * 60LL;
    return t >= 0 && t <= kMaxTimeT ? t : -1;
}

void CSystemTime::SetFileTime(const FILETIME* ft)
{
    if (ft == nullptr || !FileTimeToSystemTime(*ft, m_st))
        Clear();
}

void CSystemTime::SetFileTime(const FILETIME& ft)
{
    SetFileTime(&ft);
}

void CSystemTime::SetTime(const SYSTEMTIME* t)
{
    if (t == nullptr)
        Clear();
    else
        m_st = *t;
}

void CSystemTime::SetTime(const SYSTEMTIME& t)
{
    SetTime(&t);
}

void CSystemTime::SetTime(const CSystemTime* t)
{
    // The conditional has the type const SYSTEMTIME*, so this reaches that overload and not
    // itself.
    SetTime(t ? &t->m_st : nullptr);
}

void CSystemTime::SetOleDateTime(const OleDateTime& d)
{
    if (!d.valid) {
        Clear();
        return;
    }
    // A date that cannot be converted leaves 0xFFFF in every field but the milliseconds, which are
    // 0. Unlike a cleared value, it is not IsEmpty().
    if (!OleDateToSystemTime(d.date, m_st))
        m_st = {kFailed, kFailed, kFailed, kFailed, kFailed, kFailed, kFailed, 0};
    m_st.wMilliseconds = 0;
}

void CSystemTime::SetDate(double date)
{
    SetOleDateTime({date, true});
}

void CSystemTime::SetVariantTime(double date)
{
    // Casting a NaN to int further down would be undefined. SetDate() fails its range test on such
    // values and stores the marker fields.
    if (!std::isfinite(date)) {
        SetDate(date);
        return;
    }
    double day = 0, timeOfDay = 0;
    SplitOleDate(date, day, timeOfDay);
    const double seconds = timeOfDay * 86400.0;
    const double fraction = seconds - std::floor(seconds);
    // Rounds to the nearest millisecond, so a fraction of 0.9996 s gives 1000 and one of 0.0004 s
    // gives 0.
    const int ms = static_cast<int>(fraction * 1000 + 0.5);
    // 1000 would be an invalid field: that time rounds up to the next whole
    // second, which the plain conversion gives.
    if (ms >= 1 && ms <= 999) {
        // The fraction comes off first because SetDate() rounds to whole seconds: 10.750 s would
        // otherwise become 11 s, and with the milliseconds put back 11.750 s.
        SetDate(ShiftTimeOfDay(date, -fraction / 86400.0));
        // Milliseconds are added only to a converted date, leaving the marker fields as they were
        // set.
        if (m_st.wYear != kFailed)
            m_st.wMilliseconds = static_cast<uint16_t>(ms);
    } else {
        SetDate(date);
    }
}

void CSystemTime::SetTimeT(const int64_t* t, const platform::Clock& clock)
{
    if (t == nullptr || *t < 0 || *t > kMaxTimeT) {
        // The third entry is wDayOfWeek, which stands between month and day in the structure.
        m_st = {0, 0, kFailed, 0, kFailed, kFailed, kFailed, kFailed};
        return;
    }
    // Subtracting the bias is the reverse of GetTimeT(). The limit tested above keeps the product
    // well within 64 bits.
    const int64_t localMs = kUnixEpochMs + *t * 1000 - clock.TimeZoneBiasMinutesAt(*t) * 60'000LL;
    m_st = FromCivil(platform::CivilFromMilliseconds(localMs));
}

void CSystemTime::SetUtcNow(const platform::Clock& clock)
{
    *this = UtcNow(clock);
}

int CSystemTime::SetPcClock(SystemClockSetter& setter) const
{
    FILETIME unused;
    // The fields are tested first, so that a setter is called only with a time that has a tick
    // count.
    const uint32_t error = SystemTimeToFileTime(m_st, unused) ? setter.SetUtc(m_st) : platform::kErrorInvalidParameter;
    if (error != platform::kErrorSuccess) {
        platform::SetLastError(error);
        return 0;
    }
    return 1;
}

int64_t CSystemTime::DiffMilliseconds(const CSystemTime& other) const
{
    // The counts are subtracted before the division, so the full tick precision decides the
    // result. Both are at least 0, so the subtraction cannot overflow.
    return (TicksOrZero(m_st) - TicksOrZero(other.m_st)) / kTicksPerMs;
}

int64_t CSystemTime::DiffSeconds(const CSystemTime& other) const
{
    // A gap of 1.9 s gives 1 and one of -1.9 s gives -1.
    return (TicksOrZero(m_st) - TicksOrZero(other.m_st)) / kTicksPerSecond;
}

bool CSystemTime::AddTicks(int64_t count, int64_t ticksPerCount)
{
    FILETIME ft;
    int64_t delta = 0, sum = 0;
    // Product, sum and lower bound are all checked before m_st is written, which is what keeps the
    // value unchanged on failure. A negative sum would lie before 1601. On success every field is
    // rebuilt from the ticks, the weekday included.
    if (!GetFileTime(ft) || __builtin_mul_overflow(count, ticksPerCount, &delta) ||
        __builtin_add_overflow(static_cast<int64_t>(ft.ticks), delta, &sum) || sum < 0)
        return false;
    return FileTimeToSystemTime(FILETIME{static_cast<uint64_t>(sum)}, m_st);
}

bool CSystemTime::AddMilliseconds(int64_t ms)
{
    return AddTicks(ms, kTicksPerMs);
}

bool CSystemTime::AddSeconds(int64_t s)
{
    return AddTicks(s, kTicksPerSecond);
}

std::string CSystemTime::Format(const char* format, const DateFormatter& dates) const
{
    if (format != nullptr)
        return IsValid(m_st, 100, 9999, false) ? StrFTime(format, ToTm(m_st)) : std::string();
    // Even four five-digit fields with their separators and the terminator take 25 characters, so
    // unchecked field values fit.
    char time[40];
    std::snprintf(time, sizeof time, " %2.2d:%2.2d:%2.2d.%3.3d", m_st.wHour, m_st.wMinute, m_st.wSecond,
                  m_st.wMilliseconds);
    // The time is printed without validation: with the locale formatter an empty value gives "
    // 00:00:00.000" after an empty date.
    return dates.ShortDate(m_st) + time;
}

} // namespace base
