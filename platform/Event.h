#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A signalled/non-signalled flag that threads wait on. A manual-reset event
// stays signalled until Reset; an auto-reset event wakes one waiter and
// clears itself.
class Event {
public:
    enum class Reset { Manual, Auto };

    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    explicit Event(Reset mode = Reset::Manual, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    bool IsSet() const;

    // True when the event was signalled within the time-out.
    bool Wait(uint32_t timeoutMs = kInfinite);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const Reset m_mode;
    bool m_set;
};

} // namespace platform
