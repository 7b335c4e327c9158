#pragma once

#include "platform/MessageTarget.h"

#include <QObject>

#include <functional>

namespace platform {

// Delivers messages to a handler on the thread that owns this object (the
// window's thread). Posts from any thread arrive in order.
class QtMessageTarget final : public QObject, public MessageTarget {
    Q_OBJECT
public:
    using Handler = std::function<intptr_t(const Message&)>;

    explicit QtMessageTarget(Handler handler, QObject* parent = nullptr);

    void Post(Message message) override;
    bool Send(Message message, uint32_t timeoutMs, intptr_t* result = nullptr) override;
    bool SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs, const std::function<bool()>& stop,
                        intptr_t* result = nullptr) override;

private:
    // Queues the message for the window's thread; nullptr when this is that
    // thread and the message was handled at once.
    std::shared_ptr<SendReply> Queue(Message message, intptr_t* result);
    intptr_t Handle(const Message& message);

    Handler m_handler;
    HandledClock m_handled;
};

} // namespace platform
