// What the link's operations share: the state test, the one-command
// transaction, the progress window and its cancel.
#include "link/QzComm.h"

#include "link/LinkErrorIds.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>

namespace devlink {

namespace {
constexpr uint32_t kIdCancelPrompt = 2300;
} // namespace

// Clears the previous error text even when the state fits; on a mismatch the operation's own error
// is set.
bool CQzComm::RequireState(const std::string& operation, std::initializer_list<int16_t> states, int32_t wrongId)
{
    m_lastErrorText.clear();
    for (const int16_t s : states)
        if (m_state == s)
            return true;
    SetOperationError(operation, wrongId);
    return false;
}

bool CQzComm::ConfigCommand(const char* operation, const uint8_t* command, size_t length, uint8_t* reply,
                            size_t replyLength, uint32_t extraMs)
{
    if (SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + extraMs, command, length, reply, replyLength, true))
        return true;
    // A cancel by the user is not reported as a missing acknowledge.
    if (m_userCancelled)
        return false;
    SetOperationError(operation, linkerror::kNoAcknowledge);
    return false;
}

bool CQzComm::SimpleCommand(uint16_t word, uint32_t extraMs)
{
    const auto command = BuildCommand({word});
    return SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + extraMs, command.data(), command.length, nullptr,
                       0, true);
}

// A window that is already open keeps its title, range and position, so an inner operation does
// not disturb the outer one.
void CQzComm::OpenProgress(uint32_t titleId, int range)
{
    if (!m_progress || m_progress->Exists())
        return;
    m_progress->Create();
    m_progress->SetTitle(resources::LoadString(titleId));
    m_progress->SetRange(0, range);
    m_progress->SetStep(1);
    m_progress->SetPos(0);
}

void CQzComm::CloseProgress()
{
    if (m_progress && m_progress->Exists())
        m_progress->Destroy();
}

// Turns the cancel button into an OK button and blocks until it is pressed. Returns at once
// without a window.
void CQzComm::WaitForAcknowledge()
{
    if (!m_progress || !m_progress->Exists())
        return;
    m_progress->SetCancelText("OK");
    while (!m_progress->CheckCancel())
        GetClock().Sleep(kWaitSliceMs);
    m_progress->Destroy();
}

void CQzComm::ProgressStatus(const std::string& text)
{
    if (m_progress && m_progress->Exists())
        m_progress->SetStatus(text);
}

bool CQzComm::ProgressShown() const
{
    return m_progress && m_progress->Exists();
}

// Without a window this is one plain sleep that cannot be cancelled. With one it sleeps in short
// slices; false means a confirmed cancel, also noted in m_userCancelled.
bool CQzComm::Pause(uint32_t ms)
{
    if (!ProgressShown()) {
        GetClock().Sleep(ms);
        return true;
    }
    const uint32_t start = GetClock().TickCount();
    for (;;) {
        if (CancelConfirmed()) {
            m_userCancelled = 1;
            return false;
        }
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const uint32_t passed = GetClock().TickCount() - start;
        if (passed >= ms)
            return true;
        GetClock().Sleep(std::min(ms - passed, kWaitSliceMs));
    }
}

// Discards input until one pause of 100 ms brings nothing new, the limit has passed or the user
// cancels.
void CQzComm::DrainInputPausing(uint32_t limitMs)
{
    const uint32_t start = GetClock().TickCount();
    for (;;) {
        if (!Pause(100))
            return;
        // Tested before the purge, which would otherwise make every round look quiet.
        const bool quiet = !WaitForInput(0);
        PurgeInput();
        if (quiet || GetClock().TickCount() - start > limitMs)
            return;
    }
}

// Without a prompt object a pressed cancel counts as confirmed; otherwise only a Yes does.
bool CQzComm::CancelConfirmed()
{
    if (!m_progress || !m_progress->Exists() || !m_progress->CheckCancel())
        return false;
    return !m_prompt || m_prompt->Ask(resources::LoadString(kIdCancelPrompt), platform::Buttons::YesNo,
                                      platform::Icon::Question) == platform::IDYES;
}

} // namespace devlink
