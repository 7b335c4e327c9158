/*
 * Brings the instrument into command mode and reads its configuration error code. SetCommandMode
 * pauses the reader while it exchanges commands, and alternates between checking the state and
 * sending a break for up to three rounds. GetConfErr does not switch modes itself: it relies on
 * the last known state already being command mode.
 */
#include "instrument/QzComm.h"

#include "instrument/LinkStringIds.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

namespace instrument {

using namespace protocol;
using namespace strings;

namespace {

constexpr int kCommandModeRounds = 3;

} // namespace

bool CQzComm::SetCommandMode()
{
    const bool wasPaused = PauseReader();
    m_lastErrorId = 0;
    int16_t state = ReadState();
    bool done = false;
    for (int round = 0; round < kCommandModeRounds && !done; ++round) {
        if (state == kStateCommand) {
            done = true;
            break;
        }
        if (state == kStateConfirmation) {
            const auto command = BuildCommand({kCmdCommandMode, -1});
            if (SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + 1000, command.data(), command.length,
                            nullptr, 0, true)) {
                // The wait grows as the line gets slower: at 9600 baud it is 1000 + 104 = 1104 ms.
                // Input that arrived meanwhile is dropped so that GetState does not take it for
                // its answer.
                GetClock().Sleep(1000 + 1000000 / GetBaudRate());
                PurgeInput();
                state = GetState();
                done = state != kStateUnknown;
                break;
            }
            // No round is left to use the state after another break.
            if (round == kCommandModeRounds - 1)
                break;
        }
        state = BreakAndGetState();
    }
    if (!done) {
        m_lastErrorId = kIdCommandFailed;
        if (m_errorBox && m_prompt)
            m_prompt->Ask(resources::LoadString(kIdCommandFailed) + " (SetCommandMode)\r" + m_lastErrorText,
                          platform::Buttons::Ok, platform::Icon::Error);
    }
    ResumeReader(wasPaused);
    return m_lastErrorId == 0;
}

int16_t CQzComm::GetConfErr()
{
    if (m_state != kStateCommand) {
        SetOperationError("GetConfErr", kIdNotCommandMode);
        return 0;
    }
    const auto command = BuildCommand({Word("GE"), -1});
    uint8_t reply[2] = {};
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.length, reply, 2, true)) {
        SetOperationError("GetConfErr", kIdNoAcknowledge);
        return 0;
    }
    return static_cast<int16_t>(ReadU16(reply));
}

} // namespace instrument
