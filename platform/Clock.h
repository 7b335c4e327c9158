#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

// Broken-down civil time, as the PC clock reports it.
struct CivilTime {
    int year = 1601;
    int month = 1;
    int dayOfWeek = 1; // 0 = Sunday
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The PC's clocks. Long waits, time stamps and defaults go through a Clock so
// that tests can pin them.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
    virtual uint32_t TickCount() const = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual CivilTime LocalTime() const = 0;
    virtual CivilTime UtcTime() const = 0;
    // Minutes to add to local time to get UTC.
    virtual int TimeZoneBiasMinutes() const = 0;
    // The same at a moment given as seconds since 1970 (UTC), which differs
    // from the present bias across a change of daylight saving time; clocks
    // without a zone of their own keep one bias.
    virtual int TimeZoneBiasMinutesAt(int64_t timeT) const
    {
        (void)timeT;
        return TimeZoneBiasMinutes();
    }
};

// The real clocks of this machine.
class SystemClock final : public Clock {
public:
    uint32_t TickCount() const override;
    void Sleep(uint32_t ms) override;
    CivilTime LocalTime() const override;
    CivilTime UtcTime() const override;
    int TimeZoneBiasMinutes() const override;
    int TimeZoneBiasMinutesAt(int64_t timeT) const override;

    // The clock used where nothing else was injected; it holds no state.
    static SystemClock& Instance();
};

// A clock that moves only when told to (or by its own Sleep), for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(CivilTime local = {}, int biasMinutes = 0);

    uint32_t TickCount() const override { return m_ticks.load(); }
    void Sleep(uint32_t ms) override { Advance(ms); }
    CivilTime LocalTime() const override;
    CivilTime UtcTime() const override;
    int TimeZoneBiasMinutes() const override { return m_biasMinutes; }

    void Advance(uint32_t ms);
    void SetLocalTime(const CivilTime& local);

private:
    std::atomic<uint32_t> m_ticks{0};
    mutable std::mutex m_mutex;
    int64_t m_localMs = 0; // milliseconds since 1601-01-01, local
    int m_biasMinutes;
};

// Days since 1601-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
CivilTime CivilFromMilliseconds(int64_t msSince1601);
int64_t MillisecondsFromCivil(const CivilTime& t);
// 0 = Sunday.
int DayOfWeekFromDays(int64_t daysSince1601);

} // namespace platform
