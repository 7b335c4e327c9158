/*
 * Carries messages from sending threads to the thread that owns the queue, and carries results
 * back. A sent message shares a SendReply between both sides, while a posted one has none. The
 * handling side calls Take before the handler and Done after it; the sender waits on the reply and
 * may give up. HandledClock records the last handling, so that a slow but working target is told
 * apart from a hung one.
 */
#include "platform/MessageTarget.h"

#include <algorithm>
#include <chrono>

namespace platform {

bool MessageTarget::SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs,
                                   const std::function<bool()>& stop, intptr_t* result)
{
    (void)sliceMs;
    (void)stop;
    return Send(std::move(message), hungMs, result);
}

bool SendReply::Take()
{
    std::lock_guard lock(m_mutex);
    // Take and GiveUp decide under the same mutex, so a message is either taken or withdrawn,
    // never both.
    m_taken = !m_withdrawn;
    return m_taken;
}

void SendReply::Done(intptr_t result)
{
    std::lock_guard lock(m_mutex);
    m_handled = true;
    m_result = result;
    m_done.notify_all();
}

bool SendReply::WaitDone(uint32_t timeoutMs, intptr_t* result)
{
    std::unique_lock lock(m_mutex);
    if (!m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_handled; }))
        return false;
    if (result)
        *result = m_result;
    return true;
}

bool SendReply::GiveUp(intptr_t* result)
{
    std::lock_guard lock(m_mutex);
    // The handler may have finished between the last wait and this call, and its result then still
    // counts.
    if (m_handled) {
        if (result)
            *result = m_result;
        return true;
    }
    // A message already taken cannot be called back: the sender gets false although its handler
    // may still finish.
    if (!m_taken)
        m_withdrawn = true;
    return false;
}

void HandledClock::Touch()
{
    m_lastMs = NowMs();
}

int64_t HandledClock::IdleMs(int64_t since) const
{
    // Counting from the send keeps a long quiet spell before it from looking like a hang. With a
    // last handling at 1000, a send at 9000 and hungMs 5000, the sender waits until at least
    // 14000; another message handled at 12000 moves that to 17000.
    return NowMs() - std::max(since, m_lastMs.load());
}

int64_t HandledClock::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WaitUnlessHung(SendReply& reply, const HandledClock& handled, uint32_t sliceMs, uint32_t hungMs,
                    const std::function<bool()>& stop, intptr_t* result)
{
    const int64_t sent = HandledClock::NowMs();
    while (!reply.WaitDone(sliceMs, result)) {
        // Both conditions are tested only after a slice has run out, so sliceMs bounds how late a
        // stop is noticed.
        if ((stop && stop()) || handled.IdleMs(sent) >= hungMs)
            return reply.GiveUp(result);
    }
    return true;
}

std::shared_ptr<SendReply> MessageQueue::Enqueue(Message message)
{
    auto reply = std::make_shared<SendReply>();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(message), reply});
    }
    m_arrived.notify_all();
    return reply;
}

void MessageQueue::Post(Message message)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(message), nullptr});
    }
    m_arrived.notify_all();
}

bool MessageQueue::Send(Message message, uint32_t timeoutMs, intptr_t* result)
{
    // A time-out here does not withdraw the message, which stays queued and may still be handled
    // later.
    return Enqueue(std::move(message))->WaitDone(timeoutMs, result);
}

bool MessageQueue::SendUnlessHung(Message message, uint32_t sliceMs, uint32_t hungMs, const std::function<bool()>& stop,
                                  intptr_t* result)
{
    const auto reply = Enqueue(std::move(message));
    return WaitUnlessHung(*reply, m_handled, sliceMs, hungMs, stop, result);
}

size_t MessageQueue::DispatchPending(const Handler& handler)
{
    std::deque<Pending> batch;
    {
        std::lock_guard lock(m_mutex);
        // Taking the whole batch lets handlers run without the lock, so they can post to this
        // queue; what they add waits for the next call.
        batch.swap(m_queue);
    }
    size_t handled = 0;
    for (auto& pending : batch) {
        if (pending.reply && !pending.reply->Take())
            continue;
        const intptr_t result = handler(pending.message);
        m_handled.Touch();
        if (pending.reply)
            pending.reply->Done(result);
        ++handled;
    }
    return handled;
}

bool MessageQueue::WaitAndTake(Message& out, uint32_t timeoutMs)
{
    // One fixed deadline for the whole call, so skipping withdrawn messages does not extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_arrived.wait_until(lock, deadline, [this] { return !m_queue.empty(); }))
            return false;
        Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        if (pending.reply && !pending.reply->Take())
            continue;
        lock.unlock();
        out = std::move(pending.message);
        m_handled.Touch();
        if (pending.reply)
            pending.reply->Done(0);
        return true;
    }
}

size_t MessageQueue::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace platform
