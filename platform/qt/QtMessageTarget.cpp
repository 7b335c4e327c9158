/*
 * Carries messages to the handler on this object's thread through Qt's event queue. Post returns
 * without waiting, while both sends go through Queue and then wait on the shared reply, unless the
 * caller is already on that thread.
 */
#include "platform/qt/QtMessageTarget.h"

#include <QThread>

#include <memory>

namespace platform {

QtMessageTarget::QtMessageTarget(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
}

intptr_t QtMessageTarget::Handle(const Message& message)
{
    const intptr_t result = m_handler(message);
    m_handled.Touch();
    return result;
}

void QtMessageTarget::Post(Message message)
{
    QMetaObject::invokeMethod(
        this, [this, message = std::move(message)] { Handle(message); }, Qt::QueuedConnection);
}

std::shared_ptr<SendReply> QtMessageTarget::Queue(Message message, intptr_t* result)
{
    // Handled directly, since waiting here would block the very event loop that has to deliver the
    // message.
    if (QThread::currentThread() == thread()) {
        const intptr_t handled = Handle(message);
        if (result)
            *result = handled;
        return nullptr;
    }
    // Shared by sender and queued call, so it outlives a sender that stops waiting. The result
    // pointer is not captured for the same reason.
    auto reply = std::make_shared<SendReply>();
    QMetaObject::invokeMethod(
        this,
        [this, reply, message = std::move(message)] {
            // When Take returns false the message is dropped unhandled.
            if (reply->Take())
                reply->Done(Handle(message));
        },
        Qt::QueuedConnection);
    return reply;
}

bool QtMessageTarget::Send(Message message, uint32_t timeoutMs, intptr_t* result)
{
    const auto reply = Queue(std::move(message), result);
    return !reply || reply->WaitDone(timeoutMs, result);
}

bool QtMessageTarget::SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs,
                                     const std::function<bool()>& stop, intptr_t* result)
{
    const auto reply = Queue(std::move(message), result);
    return !reply || WaitUnlessHung(*reply, m_handled, sliceMs, hungMs, stop, result);
}

} // namespace platform
