#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace testkit {

// The PC's clock, noting every sleep asked of it: a test reads the pauses a
// caller asked for instead of timing them, which a busy machine stretches.
class SleepLog final : public platform::Clock {
public:
    uint32_t TickCount() const override { return System().TickCount(); }
    void Sleep(uint32_t ms) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        System().Sleep(ms);
    }
    platform::CivilTime LocalTime() const override { return System().LocalTime(); }
    platform::CivilTime UtcTime() const override { return System().UtcTime(); }
    int TimeZoneBiasMinutes() const override { return System().TimeZoneBiasMinutes(); }

    std::vector<uint32_t> Sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.clear();
    }

private:
    static platform::SystemClock& System() { return platform::SystemClock::Instance(); }

    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_sleeps;
};

} // namespace testkit
