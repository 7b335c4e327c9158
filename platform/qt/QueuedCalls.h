#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QEvent;

namespace platform {

// Runs calls posted from any thread on the thread of its parent, in the
// order posted. The calls wait in a queue of our own under our own lock, so
// that everything a call carries is handed over under a lock the thread
// checkers see; Qt's event only says that calls wait. Calls still waiting
// when the object goes are dropped.
class CQueuedCalls final : public QObject {
public:
    explicit CQueuedCalls(QObject* parent);

    void Post(std::function<void()> call);

protected:
    // Only our own posts reach it.
    void customEvent(QEvent* event) override;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};

} // namespace platform
