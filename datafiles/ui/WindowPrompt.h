#pragma once

#include "platform/Prompt.h"
#include "platform/qt/QueuedCalls.h"

#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>

class QObject;

namespace datafiles {

// A prompt for a worker thread: each question is asked on the window's
// thread through `shown`, and the worker waits for the answer. Release()
// answers a pending question No (or Cancel, or OK) and every later one at
// once, so that a closing window can join its worker.
class CWindowPrompt final : public platform::Prompt {
public:
    using Prompt::Ask;

    CWindowPrompt(QObject* window, platform::Prompt* shown);
    void SetShown(platform::Prompt* shown) { m_shown = shown; }
    int Ask(const platform::PromptRequest& request) override;
    void Release();
    // Questions reach the window again.
    void Reset();

    // The answer a question gets when nobody is left to ask.
    static int Declined(platform::Buttons buttons);

private:
    struct Pending;

    QPointer<QObject> m_window;
    QPointer<platform::CQueuedCalls> m_calls; // a child of the window
    platform::Prompt* m_shown;
    std::mutex m_mutex;
    bool m_released = false;
    std::shared_ptr<Pending> m_pending;
};

} // namespace datafiles
