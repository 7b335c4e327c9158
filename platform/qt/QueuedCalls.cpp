/*
 * Hands calls from other threads to this object's thread: Post queues the call before posting the
 * event, so the event finds it there.
 */
#include "platform/qt/QueuedCalls.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

CQueuedCalls::CQueuedCalls(QObject* parent) : QObject(parent) {}

void CQueuedCalls::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(call));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void CQueuedCalls::customEvent(QEvent*)
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_pending);
    }
    // Run outside the lock, so a call may Post again without deadlock.
    for (auto& call : calls)
        call();
}

} // namespace platform
