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

private:
    Handler m_handler;
};

} // namespace platform
