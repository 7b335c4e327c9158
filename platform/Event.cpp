/*
 * Lets threads block on a flag guarded by one mutex and condition variable. Setting the flag twice
 * before a wait releases an auto-reset waiter only once, since no count is kept.
 */
#include "platform/Event.h"

namespace platform {

Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet)
{
}

void Event::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    if (m_mode == Reset::Manual)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void Event::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Testing the flag rather than the wake-up covers spurious wake-ups and an event set before
    // the wait began.
    const auto signalled = [this] { return m_set; };
    if (timeoutMs == kInfinite)
        m_changed.wait(lock, signalled);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled))
        return false;
    // Cleared while the lock is still held, so no second waiter can see the same signal.
    if (m_mode == Reset::Auto)
        m_set = false;
    return true;
}

} // namespace platform
