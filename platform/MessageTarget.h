#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

constexpr uint32_t kWmUser = 0x0400;

// A window message: id, two parameters and, for texts that cross threads, an
// owned copy of the text.
struct Message {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::string text;
};

// Where a link or worker thread delivers its messages (a window in the
// program, a queue in tests).
class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // Queues the message and returns at once.
    virtual void Post(Message message) = 0;
    // Delivers the message and waits up to timeoutMs for its handling; false
    // when it was not handled in time. The handler's result goes to *result.
    virtual bool Send(Message message, uint32_t timeoutMs, intptr_t* result = nullptr) = 0;
};

// A thread-safe queue of messages that its owner dispatches; the target of
// the links in tests and in code without a window.
class MessageQueue final : public MessageTarget {
public:
    using Handler = std::function<intptr_t(const Message&)>;

    void Post(Message message) override;
    bool Send(Message message, uint32_t timeoutMs, intptr_t* result = nullptr) override;

    // Hands every queued message to the handler, in order; returns how many.
    size_t DispatchPending(const Handler& handler);
    // Waits up to timeoutMs for a message and takes it.
    bool WaitAndTake(Message& out, uint32_t timeoutMs);
    size_t Size() const;

private:
    struct Pending {
        Message message;
        std::shared_ptr<struct SendState> reply; // set for Send
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Pending> m_queue;
};

} // namespace platform
