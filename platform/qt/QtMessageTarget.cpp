#include "platform/qt/QtMessageTarget.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

QtMessageTarget::QtMessageTarget(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
}

void QtMessageTarget::Post(Message message)
{
    QMetaObject::invokeMethod(
        this, [this, message = std::move(message)] { m_handler(message); }, Qt::QueuedConnection);
}

bool QtMessageTarget::Send(Message message, uint32_t timeoutMs, intptr_t* result)
{
    if (QThread::currentThread() == thread()) {
        const intptr_t handled = m_handler(message);
        if (result)
            *result = handled;
        return true;
    }

    struct Reply {
        std::mutex mutex;
        std::condition_variable done;
        bool handled = false;
        intptr_t result = 0;
    };
    auto reply = std::make_shared<Reply>();
    QMetaObject::invokeMethod(
        this,
        [this, reply, message = std::move(message)] {
            const intptr_t handled = m_handler(message);
            std::lock_guard lock(reply->mutex);
            reply->handled = true;
            reply->result = handled;
            reply->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(reply->mutex);
    if (!reply->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reply->handled; }))
        return false;
    if (result)
        *result = reply->result;
    return true;
}

} // namespace platform
