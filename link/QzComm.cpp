/*
 * Exchanges binary commands and break signals with the instrument and works out its state.
 * SendCommand and SendBreak share a pattern: pause the background reader, send, collect bytes
 * through ReadReplyByte until an acknowledge, a failure, a cancel or the time-out, then resume the
 * reader. Both keep the reply and the last error in members, so a later call overwrites an earlier
 * result. ReadState builds on them: it asks for the state first and falls back to a break when it
 * gets no usable answer.
 */
#include "link/QzComm.h"

#include "link/LinkErrorIds.h"
#include "link/LinkMessages.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace devlink {

using namespace protocol;

namespace {

std::string Hex4(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, " (%4.4x)", static_cast<unsigned>(value));
    return text;
}

bool Contains(const uint8_t* bytes, size_t count, std::string_view text)
{
    return std::search(bytes, bytes + count, text.begin(), text.end()) != bytes + count;
}

bool EndsWith(const uint8_t* bytes, size_t count, std::string_view text)
{
    // The length test comes first, since the start of the compared range would otherwise lie
    // before the buffer.
    return count >= text.size() && std::equal(text.begin(), text.end(), bytes + count - text.size());
}

} // namespace

CQzComm::CQzComm()
{
    m_auxDeviceIndex = -1;
    SetBufferSize(8192, 2, 0xA5);
    m_instrumentType = m_conf.GetInstrumentType();
    // until an owner wires its own, the facts come from the link's image
    m_configFacts = {[this] { return static_cast<int>(m_instrumentType); },
                     [this] { return static_cast<int>(m_conf.GetHardwareRevision()); }};
}

CQzComm::~CQzComm()
{
    // both threads run this class's bodies
    StopPlayback();
    StopAcquisition();
}

bool CQzComm::Disconnect()
{
    ClearFileMark();
    StopAcquisition();
    m_connected = false;
    m_state = kStateUnknown;
    // With a modem connected the port is left open; the state is reset either way.
    if (!m_modemConnected)
        Close();
    return true;
}

// Words go out low byte first: 0x434D becomes 4D 43, the text "MC". A -1 ends the list; a guard
// word of 0xFFFF arrives as 65535 and is not mistaken for it. The length grows by two, so the
// bound relies on an even kCommandBufferSize. Words that no longer fit are dropped.
CQzComm::CommandBuffer CQzComm::BuildCommand(std::initializer_list<int> words)
{
    CommandBuffer command;
    for (const int word : words) {
        if (word == -1 || command.length >= kCommandBufferSize)
            break;
        command.bytes[command.length++] = static_cast<uint8_t>(word & 0xFF);
        command.bytes[command.length++] = static_cast<uint8_t>((word >> 8) & 0xFF);
    }
    return command;
}

// A given reason replaces the resource text of the id.
void CQzComm::SetOperationError(const std::string& operation, int32_t id, const std::string& reason)
{
    m_lastErrorId = id;
    m_lastErrorText = resources::LoadString(linkerror::kCommandFailed) + " (" + operation + ")" +
                      (reason.empty() ? resources::LoadString(static_cast<uint32_t>(id)) : reason);
}

void CQzComm::ShowLastError()
{
    if (m_errorBox && m_prompt)
        m_prompt->Ask(m_lastErrorText, platform::Buttons::Ok, platform::Icon::Error);
}

bool CQzComm::WriteEchoed(const uint8_t* bytes, size_t count, bool echo)
{
    if (echo)
        EchoToTerminal(bytes, static_cast<int>(count), kEchoSent);
    uint32_t written = 0;
    return Write(bytes, static_cast<uint32_t>(count), &written) && written == count;
}

// True with got at 0 means that no byte has come yet; false means that the port is closed or the
// read failed.
bool CQzComm::ReadReplyByte(uint16_t& lastTwo, uint32_t& got)
{
    got = 0;
    // the window's events flow between short waits; the caller keeps the time-out
    if (ProgressShown() && !WaitForInput(kWaitSliceMs))
        return IsOpen();
    uint8_t byte = 0;
    if (!ReadBytes(&byte, 1, &got))
        return false;
    if (got == 1) {
        EchoToTerminal(&byte, 1, kEchoReceived);
        // Bytes beyond the buffer are dropped but still counted, so the length test in SendCommand
        // also works for long replies.
        if (m_replyCount < static_cast<int32_t>(kReplyBufferSize))
            m_reply[static_cast<size_t>(m_replyCount)] = byte;
        ++m_replyCount;
        // The newest byte enters the high half: 02 00 06 06 gives 0x0200, 0x0002, 0x0600 and
        // 0x0606.
        lastTwo = static_cast<uint16_t>(lastTwo >> 8 | byte << 8);
    }
    return true;
}

// With waitReply, collects replyLength data bytes and the acknowledge pair. The time-out grows
// with both: a two-byte reply at 9600 baud adds (2 + 2) * 100000 / 9600 = 41 ms, so the baud rate
// must not be 0. A null or empty command sends nothing and just reads. Success does not promise a
// full reply; bytes that did not come stay zero.
bool CQzComm::SendCommand(bool waitReply, uint32_t timeoutMs, const uint8_t* command, size_t length, uint8_t* reply,
                          size_t replyLength, bool purgeAfter)
{
    m_lastErrorId = 0;
    m_lastErrorText.clear();
    m_reply.fill(0);
    if (reply && replyLength)
        std::memset(reply, 0, replyLength);

    // ten bit times for every byte of the expected reply
    timeoutMs += static_cast<uint32_t>((replyLength + 2) * 100000 / GetBaudRate());

    const uint16_t word = command && length >= 2   ? static_cast<uint16_t>(command[0] | command[1] << 8)
                          : command && length == 1 ? command[0]
                                                   : 0;
    size_t toSend = command ? length : 0;
    // A zero second byte marks a one-character command: 41 00 goes out as 41 alone. A word of 0
    // keeps both bytes.
    if (toSend >= 2 && command[1] == 0 && command[0] != 0)
        toSend = 1;

    // With no reply to wait for, the reader is not paused, and true goes to ResumeReader in place
    // of its former state.
    const bool wasPaused = waitReply ? PauseReader() : true;
    EchoToTerminal(command, static_cast<int>(toSend), kEchoSent);

    auto send = [&] {
        if (toSend == 0)
            return true;
        // Old input must go first, or a leftover acknowledge could pass for the answer. A second
        // sending after a wake-up purges again.
        PurgeInput();
        uint32_t written = 0;
        if (toSend > 1 && (word == kCmdGetState || word == 0)) {
            // the instrument needs a pause between the two halves of II
            if (!Write(command, 1, &written) || written != 1)
                return false;
            GetClock().Sleep(50);
            return Write(command + 1, static_cast<uint32_t>(toSend - 1), &written) && written == toSend - 1;
        }
        return Write(command, static_cast<uint32_t>(toSend), &written) && written == toSend;
    };

    bool ok = send();
    if (!ok)
        m_lastErrorId = linkerror::kCommandFailed;
    m_replyCount = 0;
    uint16_t lastTwo = 0;

    if (ok && waitReply) {
        bool done = false;
        bool restarted = false;
        uint32_t start = GetClock().TickCount();
        while (!done) {
            if (CancelConfirmed()) {
                m_userCancelled = 1;
                break;
            }
            uint32_t got = 0;
            if (!ReadReplyByte(lastTwo, got))
                break;
            if (got == 1) {
                const size_t stored = std::min<size_t>(static_cast<size_t>(m_replyCount), kReplyBufferSize);
                // Data may itself hold 06 06, so the pair ends the reply only once the data bytes
                // and two more have come. If a two-byte reply is 06 06, the match after two bytes
                // is passed over and the one at the fourth ends the wait.
                if (lastTwo == kAckPair && static_cast<size_t>(m_replyCount) >= replyLength + 2) {
                    done = true;
                    continue;
                }
                // A refusal comes in place of data, so 15 15 counts only as the first two bytes;
                // later it is taken as data.
                if (lastTwo == kNakPair && m_replyCount <= 2) {
                    ok = false;
                    break;
                }
                if (!restarted && EndsWith(m_reply.data(), stored, kWakeupText)) {
                    // the instrument woke on our bytes and lost them: once more
                    restarted = true;
                    if (!send()) {
                        m_lastErrorId = linkerror::kCommandFailed;
                        ok = false;
                        break;
                    }
                    // The repeated command starts with an empty reply and the full time-out.
                    m_replyCount = 0;
                    start = GetClock().TickCount();
                    continue;
                }
            }
            if (GetClock().TickCount() - start > timeoutMs)
                break;
        }
        // When time runs out, an acknowledge pair as the last two bytes still means success,
        // though fewer data bytes came than asked. A cancel without such a pair ends as a missing
        // acknowledge.
        if (ok && !done && lastTwo != kAckPair)
            ok = false;
        if (!ok && m_lastErrorId == 0) {
            m_lastErrorId = linkerror::kNoAcknowledge;
            m_lastErrorText = resources::LoadString(linkerror::kCommandFailed) + Hex4(word) +
                              resources::LoadString(linkerror::kNoAcknowledge) + Hex4(static_cast<int16_t>(lastTwo));
        }
    }

    // Purging comes before the reader resumes, so that it does not pick up the rest of this reply.
    if (purgeAfter)
        PurgeInput();
    ResumeReader(wasPaused);

    if (m_lastErrorId == linkerror::kCommandFailed) {
        m_lastErrorText = resources::LoadString(linkerror::kCommandFailed) + Hex4(word);
        return false;
    }
    if (m_lastErrorId == linkerror::kNoAcknowledge)
        return false;
    if (reply && replyLength) {
        // For a full reply, replyLength keeps the acknowledge pair out of the copy.
        const size_t n = std::min({replyLength, static_cast<size_t>(m_replyCount), kReplyBufferSize});
        std::memcpy(reply, m_reply.data(), n);
    }
    return true;
}

bool CQzComm::SendSoftBreak()
{
    const std::string prefix = kSoftBreakPrefix;
    const std::string& confirm = m_protocol.softBreakConfirm;
    // The packet form goes out in a single write, without the pause and without a terminal echo.
    if (m_packetBreak) {
        const std::string packet = prefix + confirm + "MCMCMCMC";
        return WriteEchoed(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), false);
    }
    bool ok = WriteEchoed(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size(), false);
    // At 9600 baud the pause between the halves is 100000 / 9600 + 100 = 110 ms.
    GetClock().Sleep(100000 / GetBaudRate() + 100);
    // The write stands left of && so that the confirmation is sent even when the prefix failed.
    ok = WriteEchoed(reinterpret_cast<const uint8_t*>(confirm.data()), confirm.size(), false) && ok;
    const std::string both = prefix + confirm;
    EchoToTerminal(reinterpret_cast<const uint8_t*>(both.data()), static_cast<int>(both.size()), kEchoSent);
    return ok;
}

bool CQzComm::SendBreakSignal()
{
    PurgeInput();
    // Mode 0 sends a line break, mode 2 a soft break and 500 ms later a line break, and other
    // values a soft break alone.
    switch (m_breakMode) {
    case 0:
        return SendLineBreak(static_cast<uint32_t>(m_lineBreakDuration));
    case 2:
        if (!SendSoftBreak() || !Pause(500))
            return false;
        return SendLineBreak(static_cast<uint32_t>(m_lineBreakDuration));
    default:
        return SendSoftBreak();
    }
}

bool CQzComm::SendBreak()
{
    m_lastErrorId = 0;
    m_lastErrorText.clear();
    m_reply.fill(0);
    // At 9600 baud this is 104 + 2000 ms plus the command time-out.
    const uint32_t timeoutMs = 1000000 / GetBaudRate() + 2000 + static_cast<uint32_t>(m_commandTimeout);

    const bool wasPaused = PauseReader();
    if (!SendBreakSignal()) {
        m_lastErrorId = linkerror::kBreakFailed;
    } else {
        m_replyCount = 0;
        uint16_t lastTwo = 0;
        bool restarted = false;
        uint32_t start = GetClock().TickCount();
        for (;;) {
            if (CancelConfirmed()) {
                m_userCancelled = 1;
                m_lastErrorId = linkerror::kNoAcknowledge;
                break;
            }
            uint32_t got = 0;
            const bool read = ReadReplyByte(lastTwo, got);
            if (read && got == 1) {
                // One place is kept free for the terminating zero written below.
                const size_t stored = std::min<size_t>(static_cast<size_t>(m_replyCount), kReplyBufferSize - 1);
                // The pair ends the wait only when the text before it holds "Confirm" or "mode".
                // Otherwise collection starts afresh, but the clock is not restarted.
                if (lastTwo == kAckPair) {
                    m_reply[stored] = 0;
                    if (Contains(m_reply.data(), stored, kBreakConfirmText) ||
                        Contains(m_reply.data(), stored, kBreakModeText))
                        break;
                    m_replyCount = 0;
                    continue;
                }
                if (!restarted && EndsWith(m_reply.data(), stored, kWakeupText)) {
                    restarted = true;
                    if (!SendBreakSignal()) {
                        m_lastErrorId = linkerror::kBreakFailed;
                        break;
                    }
                    m_replyCount = 0;
                    start = GetClock().TickCount();
                    continue;
                }
            }
            if (!read || GetClock().TickCount() - start > timeoutMs) {
                // If an acknowledge pair was the last thing received when time runs out, the break
                // counts as done even without the expected text.
                if (lastTwo != kAckPair)
                    m_lastErrorId = linkerror::kNoAcknowledge;
                break;
            }
        }
    }
    PurgeInput();
    ResumeReader(wasPaused);

    if (m_lastErrorId == linkerror::kBreakFailed) {
        m_lastErrorText = resources::LoadString(linkerror::kBreakFailed);
        return false;
    }
    if (m_lastErrorId == linkerror::kNoAcknowledge) {
        m_lastErrorText =
            resources::LoadString(linkerror::kBreakFailed) + resources::LoadString(linkerror::kNoAcknowledge);
        return false;
    }
    return true;
}

int16_t CQzComm::GetState()
{
    m_lastErrorText.clear();
    const auto command = BuildCommand({kCmdGetState, -1});
    uint8_t reply[2] = {};
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.length, reply, 2, true)) {
        SetOperationError("GetState", linkerror::kNoAcknowledge);
        m_state = kStateUnknown;
        return m_state;
    }
    // The low byte comes first: 02 00 is 2, kStateCommand. Being unsigned, FF FF is 65535 and
    // fails the range test below instead of passing as -1.
    const uint16_t value = static_cast<uint16_t>(reply[0] | reply[1] << 8);
    if (value > kStateConfirmation) {
        char reason[64];
        // The resource text serves as the format string, so it must hold exactly one integer
        // placeholder. A longer result is cut to the buffer.
        std::snprintf(reason, sizeof reason, resources::LoadString(linkerror::kUnknownState).c_str(), value);
        SetOperationError("GetState", linkerror::kUnknownState, reason);
        m_state = kStateUnknown;
        return m_state;
    }
    m_state = static_cast<int16_t>(value);
    return m_state;
}

int16_t CQzComm::BreakAndGetState()
{
    if (!SendBreak()) {
        if (!m_autoConnect || m_userCancelled)
            return kStateUnknown;
        // try the other kind of break once; keep it when it works
        const int32_t before = m_breakMode;
        // Mode 1 switches to 0; modes 0 and 2 switch to 1. A switch that works stays for later
        // breaks, one that fails is undone.
        m_breakMode = before == 1 ? 0 : 1;
        if (!SendBreak()) {
            m_breakMode = before;
            return kStateUnknown;
        }
    }
    if (!Pause(1000))
        return kStateUnknown;
    // What else the break brought in during the pause is thrown away, so it cannot be read as the
    // answer to GetState.
    PurgeInput();
    return GetState();
}

// Asks before breaking, so that an instrument that answers is not interrupted. m_stateAfterBreak
// records whether the break was tried; a cancel during the first question returns without trying
// it.
int16_t CQzComm::ReadState()
{
    int16_t state = GetState();
    if (m_userCancelled)
        return state;
    auto step = [this] {
        if (m_progress && m_progress->Exists()) {
            m_progress->StepIt();
            m_progress->UpdatePercent(m_progress->GetPos());
        }
    };
    step();
    m_stateAfterBreak = state == kStateUnknown;
    if (m_stateAfterBreak)
        state = BreakAndGetState();
    step();
    m_state = state;
    return state;
}

std::string CQzComm::GetRtcBatteryNote() const
{
    // Unset callbacks count as 0. The note is given for revision 1 unless the type is 3, so an
    // unknown revision yields none.
    const int type = m_configFacts.instrumentType ? m_configFacts.instrumentType() : 0;
    const int revision = m_configFacts.hardwareRevision ? m_configFacts.hardwareRevision() : 0;
    if (type == 3 || revision != 1)
        return {};
    return "\r\rThis could also be due to a low RTC battery condition.\rPlease recharge for 12 hours.";
}

} // namespace devlink
