#include "platform/MessageTarget.h"

#include <chrono>

namespace platform {

struct SendState {
    std::mutex mutex;
    std::condition_variable done;
    bool handled = false;
    intptr_t result = 0;
};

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
    auto state = std::make_shared<SendState>();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(message), state});
    }
    m_arrived.notify_all();

    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->handled; }))
        return false;
    if (result)
        *result = state->result;
    return true;
}

size_t MessageQueue::DispatchPending(const Handler& handler)
{
    std::deque<Pending> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    for (auto& pending : batch) {
        const intptr_t result = handler(pending.message);
        if (pending.reply) {
            std::lock_guard lock(pending.reply->mutex);
            pending.reply->handled = true;
            pending.reply->result = result;
            pending.reply->done.notify_all();
        }
    }
    return batch.size();
}

bool MessageQueue::WaitAndTake(Message& out, uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_queue.empty(); }))
        return false;
    Pending pending = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    out = std::move(pending.message);
    if (pending.reply) {
        std::lock_guard replyLock(pending.reply->mutex);
        pending.reply->handled = true;
        pending.reply->done.notify_all();
    }
    return true;
}

size_t MessageQueue::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace platform
