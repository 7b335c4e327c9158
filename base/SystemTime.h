#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <string>

namespace base {

// Broken-down date and time in the field order the instrument programs have
// always kept (day of week 0 = Sunday). All zero means "empty".
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// 100-ns intervals since 1601-01-01 00:00, UTC unless said otherwise.
struct FILETIME {
    uint64_t ticks = 0;
};
static_assert(sizeof(FILETIME) == 8);

// An OLE date (days since 1899-12-30, the fraction the time of day) with the
// validity mark the date pickers and plan fields carry beside it.
struct OleDateTime {
    double date = 0.0;
    bool valid = true;
};

// Conversions between the forms; false when the source holds no valid value.
// File times span 1601 to 30828 with milliseconds; OLE dates span the years
// 100 to 9999, ignore milliseconds one way and round to whole seconds the other.
bool SystemTimeToFileTime(const SYSTEMTIME& t, FILETIME& out);
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out);
bool SystemTimeToOleDate(const SYSTEMTIME& t, double& out);
bool OleDateToSystemTime(double date, SYSTEMTIME& out);

// The date part of an unformatted time; the user's locale in the program,
// pinned in tests.
class DateFormatter {
public:
    virtual ~DateFormatter() = default;
    virtual std::string ShortDate(const SYSTEMTIME& t) const = 0;
};

// strftime's "%x" in the C library's current locale; empty for fields that
// form no date.
class LocaleDateFormatter final : public DateFormatter {
public:
    std::string ShortDate(const SYSTEMTIME& t) const override;
    static LocaleDateFormatter& Instance();
};

// Setting the PC clock needs a privilege that ordinary sessions lack, so it
// goes through this seam.
class SystemClockSetter {
public:
    virtual ~SystemClockSetter() = default;
    // Sets the PC clock to `utc`; 0 on success, else a platform::WinError number.
    virtual uint32_t SetUtc(const SYSTEMTIME& utc) = 0;
};

// The real clock of this machine, through clock_settime.
class RealtimeClockSetter final : public SystemClockSetter {
public:
    uint32_t SetUtc(const SYSTEMTIME& utc) override;
    static RealtimeClockSetter& Instance();
};

// The program's date-time value. Comparisons and differences ignore the day
// of week; differences and additions go through file-time arithmetic.
class CSystemTime {
public:
    CSystemTime() = default;
    CSystemTime(const SYSTEMTIME& t);
    CSystemTime(const platform::CivilTime& t);

    static CSystemTime Now(const platform::Clock& clock);    // local time
    static CSystemTime UtcNow(const platform::Clock& clock); // UTC

    const SYSTEMTIME& GetSystemTime() const { return m_st; }

    void Clear();
    // -1, 0 or 1 by year, month, day, hour, minute, second, millisecond.
    int Compare(const CSystemTime& other) const;
    bool IsEmpty() const;

    // OLE date of the fields in whole seconds; 0 when they form no date.
    double GetDate() const;
    // OLE date including the milliseconds.
    double GetVariantTime() const;
    OleDateTime GetOleDateTime() const;
    bool GetFileTime(FILETIME& out) const;
    // Seconds since 1970 of the fields taken as local time in `clock`'s zone;
    // -1 when they form no time from 1970 to 3000.
    int64_t GetTimeT(const platform::Clock& clock = platform::SystemClock::Instance()) const;

    void SetFileTime(const FILETIME* ft); // null or out of range: clear
    void SetFileTime(const FILETIME& ft);
    void SetTime(const SYSTEMTIME* t); // null: clear
    void SetTime(const SYSTEMTIME& t);
    void SetTime(const CSystemTime* t); // null: clear
    // Invalid status: clear; a date out of range: every field 0xFFFF.
    void SetOleDateTime(const OleDateTime& d);
    void SetDate(double date);
    // Keeps the milliseconds that the OLE date carries.
    void SetVariantTime(double date);
    // Local time in `clock`'s zone; a time out of 1970 to 3000 (or null) gives
    // year, month and day 0 and the other fields 0xFFFF.
    void SetTimeT(const int64_t* t, const platform::Clock& clock = platform::SystemClock::Instance());
    void SetUtcNow(const platform::Clock& clock);

    // Sets the PC clock (UTC) to this value: 1 when set, else 0 with the
    // reason in platform::GetLastError().
    int SetPcClock(SystemClockSetter& setter = RealtimeClockSetter::Instance()) const;

    CSystemTime& operator=(const OleDateTime& d)
    {
        SetOleDateTime(d);
        return *this;
    }
    CSystemTime& operator=(const int64_t* t)
    {
        SetTimeT(t);
        return *this;
    }
    CSystemTime& operator=(const FILETIME& ft)
    {
        SetFileTime(ft);
        return *this;
    }
    CSystemTime& operator=(const CSystemTime* t)
    {
        SetTime(t);
        return *this;
    }

    bool operator==(const CSystemTime& other) const { return Compare(other) == 0; }
    bool operator!=(const CSystemTime& other) const { return Compare(other) != 0; }
    bool operator<(const CSystemTime& other) const { return Compare(other) < 0; }
    bool operator>(const CSystemTime& other) const { return Compare(other) > 0; }

    // (this - other), truncated toward zero. A value that forms no time
    // counts as the start of 1601.
    int64_t DiffMilliseconds(const CSystemTime& other) const;
    int64_t DiffSeconds(const CSystemTime& other) const;
    // False, and the value unchanged, when the result falls out of range.
    bool AddMilliseconds(int64_t ms);
    bool AddSeconds(int64_t s);

    // With a format: strftime codes over the fields in whole seconds (empty
    // when they form no date). Without: the short date, " %H:%M:%S" and
    // ".%3.3d" milliseconds.
    std::string Format(const char* format = nullptr,
                       const DateFormatter& dates = LocaleDateFormatter::Instance()) const;

private:
    bool AddTicks(int64_t count, int64_t ticksPerCount);

    SYSTEMTIME m_st{};
};

} // namespace base
