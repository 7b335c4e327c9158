/*
 * Converts the packed-decimal clock to and from SYSTEMTIME and OLE dates. The date functions go
 * through a SYSTEMTIME, so the byte order and the digit packing are handled in one place for each
 * direction. Reading does not check the fields; BcdClockToDate leaves that to the OLE conversion.
 */
#include "instrument/BcdClock.h"

#include <algorithm>
#include <cstring>

namespace instrument {

namespace {

enum ClockByte { kMinute, kSecond, kDay, kHour, kYear, kMonth };

constexpr uint8_t kUnfilled = 0x99;

// Bytes above 0x99 read as 0x99; the nibbles are taken as they come.
uint16_t FromBcd(uint8_t b)
{
    b = std::min(b, kUnfilled);
    // 0x59 gives 5 * 10 + 9 = 59, and 0x1F gives 10 + 15 = 25.
    return static_cast<uint16_t>((b >> 4) * 10 + (b & 0x0F));
}

uint8_t ToBcd(unsigned value)
{
    value = std::min(value, 99u);
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

} // namespace

void BcdClockToSystemTime(int milliseconds, base::SYSTEMTIME& out, const uint8_t clock[6])
{
    const uint16_t year = FromBcd(clock[kYear]);
    // 89 gives 2089 and 90 gives 1990, so an unfilled year reads as 1999.
    out.wYear = static_cast<uint16_t>(year < 90 ? 2000 + year : 1900 + year);
    out.wMonth = FromBcd(clock[kMonth]);
    out.wDay = FromBcd(clock[kDay]);
    out.wHour = FromBcd(clock[kHour]);
    out.wMinute = FromBcd(clock[kMinute]);
    out.wSecond = FromBcd(clock[kSecond]);
    out.wMilliseconds = static_cast<uint16_t>(milliseconds);
}

double BcdClockToDate(const uint8_t clock[6])
{
    base::SYSTEMTIME t{};
    BcdClockToSystemTime(0, t, clock);
    double date = 0.0;
    return base::SystemTimeToOleDate(t, date) ? date : 0.0;
}

void SystemTimeToBcdClock(uint8_t clock[6], const base::SYSTEMTIME& t)
{
    clock[kMinute] = ToBcd(t.wMinute);
    clock[kSecond] = ToBcd(t.wSecond);
    clock[kDay] = ToBcd(t.wDay);
    clock[kHour] = ToBcd(t.wHour);
    // The century is dropped, so only years from 1990 to 2089 read back unchanged.
    clock[kYear] = ToBcd(t.wYear % 100);
    clock[kMonth] = ToBcd(t.wMonth);
}

void DateToBcdClock(uint8_t clock[6], double oleDate, bool invalid)
{
    base::SYSTEMTIME t{};
    if (invalid || !base::OleDateToSystemTime(oleDate, t))
        std::memset(clock, kUnfilled, kBcdClockSize);
    else
        SystemTimeToBcdClock(clock, t);
}

} // namespace instrument
