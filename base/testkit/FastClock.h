#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace testkit {

// A clock whose ticks run `factor` times faster than real time, and whose
// sleeps are that much shorter, so that the link's long protocol waits pass
// quickly while the line itself keeps real time.
class FastClock final : public platform::Clock {
public:
    explicit FastClock(uint32_t factor) : m_factor(factor) {}

    uint32_t TickCount() const override
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
        return static_cast<uint32_t>(ms * m_factor);
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms / m_factor)); }
    platform::CivilTime LocalTime() const override { return platform::SystemClock::Instance().LocalTime(); }
    platform::CivilTime UtcTime() const override { return platform::SystemClock::Instance().UtcTime(); }
    int TimeZoneBiasMinutes() const override { return 0; }

private:
    const uint32_t m_factor;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace testkit
