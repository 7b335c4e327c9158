#pragma once

#include "base/SystemTime.h"

#include <cstddef>
#include <cstdint>

// The instrument's 6-byte packed-decimal clock: minute, second, day, hour,
// two-digit year (below 90 means 20xx), month. A field the instrument could
// not fill holds 0x99.
namespace instrument {

constexpr size_t kBcdClockSize = 6;

// OLE date of the clock; 0.0 when the fields form no valid date and time.
double BcdClockToDate(const uint8_t clock[6]);
// Year to second from the clock plus the given milliseconds; the day of week
// is left as it was.
void BcdClockToSystemTime(int milliseconds, base::SYSTEMTIME& out, const uint8_t clock[6]);
// Year modulo 100 and the other fields, each capped at 99.
void SystemTimeToBcdClock(uint8_t clock[6], const base::SYSTEMTIME& t);
// Every byte 0x99 when `invalid` is set or the date converts to no time.
void DateToBcdClock(uint8_t clock[6], double oleDate, bool invalid);

} // namespace instrument
