#pragma once

#include <atomic>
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

    // Delivers the message and waits for its handling in slices of sliceMs.
    // Gives up between slices when `stop` says so, or when the target has
    // handled nothing for hungMs (its thread counts as hung). A message given
    // up on is withdrawn, so that it is never handled late. Targets that
    // cannot withdraw fall back to one Send of hungMs.
    virtual bool SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs, const std::function<bool()>& stop,
                                intptr_t* result = nullptr);
};

// The two sides of one sent message: the handler takes it and reports it
// done; a sender that gives up withdraws it unless the handler took it.
class SendReply {
public:
    // False when the sender has withdrawn the message: skip its handler.
    bool Take();
    void Done(intptr_t result);
    // True when handled within timeoutMs.
    bool WaitDone(uint32_t timeoutMs, intptr_t* result);
    // True when handled by then; otherwise withdraws it.
    bool GiveUp(intptr_t* result);

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_taken = false;
    bool m_withdrawn = false;
    bool m_handled = false;
    intptr_t m_result = 0;
};

// When a target last handled a message, on the steady clock.
class HandledClock {
public:
    HandledClock() { Touch(); }
    void Touch();
    // Milliseconds since the later of the last handling and `since`.
    int64_t IdleMs(int64_t since) const;
    static int64_t NowMs();

private:
    std::atomic<int64_t> m_lastMs{0};
};

// The sender's wait of SendUnlessHung over a queued reply.
bool WaitUnlessHung(SendReply& reply, const HandledClock& handled, uint32_t sliceMs, uint32_t hungMs,
                    const std::function<bool()>& stop, intptr_t* result);

// A thread-safe queue of messages that its owner dispatches; the target of
// the links in tests and in code without a window.
class MessageQueue final : public MessageTarget {
public:
    using Handler = std::function<intptr_t(const Message&)>;

    void Post(Message message) override;
    bool Send(Message message, uint32_t timeoutMs, intptr_t* result = nullptr) override;
    bool SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs, const std::function<bool()>& stop,
                        intptr_t* result = nullptr) override;

    // Hands every queued message to the handler, in order; returns how many.
    size_t DispatchPending(const Handler& handler);
    // Waits up to timeoutMs for a message and takes it.
    bool WaitAndTake(Message& out, uint32_t timeoutMs);
    size_t Size() const;

private:
    struct Pending {
        Message message;
        std::shared_ptr<SendReply> reply; // set for Send
    };

    std::shared_ptr<SendReply> Enqueue(Message message);

    HandledClock m_handled;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Pending> m_queue;
};

} // namespace platform
