/*
 * Carries a question from a worker to the window's thread and brings the answer back. Ask posts a
 * call and sleeps on a Pending record; either the posted call or Release fills that record, and
 * the first to do so wins. One mutex guards the record, m_pending and m_released.
 */
#include "datafiles/ui/WindowPrompt.h"

#include "platform/qt/QueuedCalls.h"

#include <QObject>
#include <QThread>

namespace datafiles {

// Shared by the waiting worker and the posted call, so it stays alive for a call that runs after
// the worker has gone on.
struct CWindowPrompt::Pending {
    std::condition_variable answered;
    platform::Buttons buttons = platform::Buttons::Ok;
    bool done = false;
    int answer = 0;
};

CWindowPrompt::CWindowPrompt(QObject* window, platform::Prompt* shown)
    : m_window(window), m_calls(window ? new platform::CQueuedCalls(window) : nullptr), m_shown(shown)
{
}

int CWindowPrompt::Declined(platform::Buttons buttons)
{
    using platform::Buttons;
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return platform::IDNO;
    case Buttons::OkCancel:
    case Buttons::RetryCancel:
        return platform::IDCANCEL;
    case Buttons::AbortRetryIgnore:
        return platform::IDABORT;
    default:
        return platform::IDOK;
    }
}

int CWindowPrompt::Ask(const platform::PromptRequest& request)
{
    // On the window's own thread waiting would block the very loop that has to run the posted
    // call, so the question is asked directly.
    if (!m_window || !m_calls || QThread::currentThread() == m_window->thread())
        return m_shown->Ask(request);
    std::unique_lock lock(m_mutex);
    if (m_released)
        return Declined(request.buttons);
    auto pending = std::make_shared<Pending>();
    pending->buttons = request.buttons;
    m_pending = pending;
    m_calls->Post([this, pending, request] {
        {
            std::lock_guard guard(m_mutex);
            // Release answered before the call had its turn, so no box appears.
            if (pending->done)
                return;
        }
        // Asked with the mutex free, so that Release can still take it while the box is open.
        const int answer = m_shown->Ask(request);
        std::lock_guard guard(m_mutex);
        if (!pending->done) {
            pending->answer = answer;
            pending->done = true;
            pending->answered.notify_all();
        }
    });
    // The wait gives up the mutex while it sleeps, which lets the posted call or Release store an
    // answer.
    pending->answered.wait(lock, [&] { return pending->done; });
    m_pending.reset();
    return pending->answer;
}

void CWindowPrompt::Release()
{
    std::lock_guard guard(m_mutex);
    m_released = true;
    if (m_pending && !m_pending->done) {
        m_pending->answer = Declined(m_pending->buttons);
        m_pending->done = true;
        m_pending->answered.notify_all();
    }
}

// Needed before a new job once Release has run, or each of the worker's questions would be
// declined unasked.
void CWindowPrompt::Reset()
{
    std::lock_guard guard(m_mutex);
    m_released = false;
}

} // namespace datafiles
