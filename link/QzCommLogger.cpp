/*
 * Controls the instrument's recorder and loads new firmware into the Tavrin module over the same
 * command link. The logger methods share one request helper and take the answers straight from
 * m_reply, so an answer must be read before the next command goes out. The upgrade switches the
 * module to its upgrade mode, sends the image block by block with an acknowledge for each, boots
 * it and formats the recorder. Failures in the middle of an upgrade normally leave through
 * TavrinFailed, which closes the progress window and breaks the line back to command mode.
 */
#include "link/QzComm.h"

#include "base/TextFormat.h"
#include "instrument/BcdClock.h"
#include "link/LinkErrorIds.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cstring>

namespace devlink {

using protocol::Word;

namespace {

constexpr uint32_t kLoggerLongTimeout = 10000;
constexpr uint32_t kRetryPauseMs = 100;
// m_replyCount includes these two bytes, so a reply of one status word counts 4 and a count of 2
// means that no data came.
constexpr size_t kAckLength = 2;
constexpr size_t kSpaceReplyLength = 16;
// The entries start at byte 8 and a checksum word ends the reply, so even an empty list takes 8 +
// 2 = 10 bytes.
constexpr size_t kFileListMinimum = 10;
constexpr size_t kFileCountAt = 6;
constexpr size_t kFileEntriesAt = 8;
constexpr size_t kDeploymentStartAt = 48; // user block BcdClock
constexpr uint16_t kStopFirstBit = 0x0001;
constexpr uint16_t kRefusedStopWord = 2;

constexpr uint32_t kIdUpgradeTitle = 2103;
constexpr int32_t kIdUpgradeCancelled = 2186;
constexpr uint16_t kModuleRunning = 0x12;
constexpr uint16_t kModuleUpgrading = 0x10;
constexpr uint32_t kModuleWaitMs = 1000;
constexpr char kNoTransparentMode[] = "Unable to enter Tavrin transparent mode!\r";
constexpr char kUpgradeCancelled[] = "Firmware upgrade cancelled by user.";

// Two decimal digits packed in one byte: 0x42 gives 42. The cap turns anything above 0x99 into 99,
// so the result never needs a third digit.
int BcdByte(uint8_t b)
{
    b = std::min<uint8_t>(b, 0x99);
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

// Only the first character of letters is sent. Each word follows it low byte first, so 0x1234 goes
// out as 34 12. The caller must keep 4 + 2 * words within kCommandBufferSize, as the loop does not
// test it.
bool CQzComm::SendLoggerCommand(const char* letters, std::initializer_list<int> words, uint32_t timeoutMs,
                                size_t replyLength)
{
    uint8_t command[kCommandBufferSize] = {'K', 'R', 'X', static_cast<uint8_t>(letters[0])};
    size_t length = 4;
    for (const int word : words) {
        command[length++] = static_cast<uint8_t>(word & 0xFF);
        command[length++] = static_cast<uint8_t>((word >> 8) & 0xFF);
    }
    // No destination is passed for the reply; the callers pick the data out of m_reply themselves.
    return SendCommand(true, timeoutMs, command, length, nullptr, replyLength, true);
}

// Starts a recording in a fixed order: read the status, stop a recorder that is still active, set
// mode and time, then send the start with the deployment clock from the user block. False means
// that one of these steps failed; the mode and time may already have been changed by then.
bool CQzComm::StartLogger()
{
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    auto retryPause = [this] {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
    };
    m_loggerStatus = 0;
    if (!SendLoggerCommand("S", {}, timeout, 2)) {
        retryPause();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) <= kAckLength)
        return false;
    m_loggerStatus = instrument::ReadU16(m_reply.data());
    // StopLogger sends commands of its own, so m_reply and m_loggerStatus no longer hold the first
    // status after it.
    if ((m_loggerStatus & kStopFirstBit) && !StopLogger())
        return false;
    if (!SendLoggerCommand("M", {m_loggerMode}, timeout, 0) || !SendLoggerCommand("T", {m_loggerTime}, timeout, 0)) {
        PurgeInput();
        return false;
    }
    uint8_t command[4 + instrument::kBcdClockSize] = {'K', 'R', 'X', 'B'};
    std::memcpy(command + 4, m_conf.User().data() + kDeploymentStartAt, instrument::kBcdClockSize);
    if (!SendCommand(true, timeout + kLoggerLongTimeout, command, sizeof command, nullptr, 0, true)) {
        // A start refused with the word 2 is followed by a stop. The call still fails.
        if (static_cast<size_t>(m_replyCount) >= kAckLength &&
            instrument::ReadU16(m_reply.data()) == kRefusedStopWord) {
            // Kept across the stop so that the caller sees why the start failed, whatever text the
            // stop leaves behind.
            const std::string error = m_lastErrorText;
            StopLogger();
            m_lastErrorText = error;
        }
        return false;
    }
    // The recorder has accepted the start by now, so a failed status read does not turn the result
    // into false; it only leaves m_loggerStatus at 0.
    m_loggerStatus = 0;
    if (!SendLoggerCommand("S", {}, timeout, 2))
        retryPause();
    else if (static_cast<size_t>(m_replyCount) > kAckLength)
        m_loggerStatus = instrument::ReadU16(m_reply.data());
    return true;
}

// Success needs both the stop and a fresh status word. When false comes with m_loggerStatus at 0,
// the stop itself may have been accepted and only the status is unknown.
bool CQzComm::StopLogger()
{
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    if (!SendLoggerCommand("E", {}, timeout + kLoggerLongTimeout, 0))
        return false;
    m_loggerStatus = 0;
    if (!SendLoggerCommand("S", {}, timeout, 2)) {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) <= kAckLength)
        return false;
    m_loggerStatus = instrument::ReadU16(m_reply.data());
    return true;
}

// Needs the full 16 data bytes plus the acknowledge, 18 in all. A shorter reply leaves the earlier
// free and capacity values in place.
bool CQzComm::QueryLoggerSpace()
{
    if (!SendLoggerCommand("F", {}, static_cast<uint32_t>(m_commandTimeout), kSpaceReplyLength)) {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) < kSpaceReplyLength + kAckLength)
        return false;
    // Each 64-bit value arrives as two 32-bit halves, low half first: 0 followed by 1 is
    // 4294967296. The cast before the shift keeps the high half from being lost.
    m_loggerFree = instrument::ReadU32(m_reply.data()) | static_cast<uint64_t>(instrument::ReadU32(m_reply.data() + 4))
                                                             << 32;
    m_loggerCapacity =
        instrument::ReadU32(m_reply.data() + 8) | static_cast<uint64_t>(instrument::ReadU32(m_reply.data() + 12)) << 32;
    return true;
}

// Empties files first, so a failure at any point returns no entries from an earlier call.
bool CQzComm::ReadLoggerFileList(std::vector<LoggerFileEntry>& files)
{
    files.clear();
    m_loggerStatus = 0;
    if (!SendLoggerCommand("L", {}, static_cast<uint32_t>(m_commandTimeout), 0)) {
        PurgeInput();
        return false;
    }
    // The count is clamped to the buffer at both ends before it becomes an unsigned length; a
    // negative one would otherwise turn into a huge size.
    const size_t received = std::min(static_cast<size_t>(std::max(m_replyCount, 0)), kReplyBufferSize);
    const size_t length = received >= kAckLength ? received - kAckLength : 0;
    const uint8_t* reply = m_reply.data();
    // The reply states its own size in words. With 20 words, the checksum covers the first 19 and
    // stands at byte 38. The length tests below come first, so the checksum stays within the
    // received bytes and words - 1 cannot wrap at zero.
    const size_t words = instrument::ReadU16(reply + 2);
    if (length < kFileListMinimum || length < words * 2 || words * 2 < kFileListMinimum ||
        reply[0] != instrument::kSync ||
        instrument::CalcChecksum(reply, words - 1) != instrument::ReadU16(reply + words * 2 - 2))
        return false;
    // The raw reply is kept before the entry count is tested, so it remains available even if the
    // list is then refused.
    m_loggerFileList.assign(reply, reply + length);
    // a count that the reply cannot hold is a damaged reply, not a list
    const size_t count = instrument::ReadU16(reply + kFileCountAt);
    if (kFileEntriesAt + count * kLoggerFileEntrySize > length)
        return false;
    for (size_t i = 0; i < count; ++i) {
        // Bytes of an entry that lie between the fields read below are dropped here;
        // m_loggerFileList still has them.
        const uint8_t* e = reply + kFileEntriesAt + i * kLoggerFileEntrySize;
        LoggerFileEntry entry;
        entry.name = instrument::FixedText(e, 6);
        entry.size = instrument::ReadU32(e + 16);
        std::memcpy(entry.time, e + 24, instrument::kBcdClockSize);
        entry.flags = instrument::ReadU16(e + 30);
        files.push_back(std::move(entry));
    }
    return true;
}

// Returns false in every case, so callers can end with it in one statement. The window is closed
// before the question is shown, and the break waits until the user has answered.
bool CQzComm::TavrinFailed(int32_t id, const std::string& text)
{
    m_lastErrorId = id;
    m_lastErrorText = text;
    CloseProgress();
    if (m_prompt)
        m_prompt->Ask(m_lastErrorText, platform::Buttons::Ok, platform::Icon::Error);
    GetClock().Sleep(kModuleWaitMs);
    BreakToCommandMode();
    m_lastErrorId = id; // the break leaves its own result
    m_lastErrorText = text;
    return false;
}

// Transparent mode to the module, then its mode word: a running module is
// told to switch and the line is broken in again; the rounds are counted so
// that a module that never switches cannot hold the upgrade forever.
bool CQzComm::EnterTavrinUpgradeMode(uint32_t rate)
{
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    const std::string failed = resources::LoadString(linkerror::kCommandFailed);
    for (int round = 0; round < kMaxUpgradeModeTries; ++round) {
        // Tested in each round, so the rate is only changed when the instrument does not already
        // run at it.
        if (rate != m_instrumentBaudRate && !SetInstrumentBaudRate(rate, false))
            return TavrinFailed(linkerror::kCommandFailed, failed + " (SetBaudRate)");
        ProgressStatus("Starting Tavrin FW upgrade...");
        const auto ts = BuildCommand({Word("TS"), 3});
        // Without transparent mode there is nothing to break out of, so this failure ends here and
        // not through TavrinFailed.
        if (!SendCommand(true, timeout + 500, ts.data(), ts.length, nullptr, 0, true)) {
            if (m_prompt)
                m_prompt->Ask(kNoTransparentMode, platform::Buttons::Ok, platform::Icon::Error);
            CloseProgress();
            return false;
        }
        GetClock().Sleep(kModuleWaitMs);
        const auto rr = BuildCommand({Word("RR"), 0});
        uint8_t mode[2] = {};
        if (!SendCommand(true, timeout, rr.data(), rr.length, mode, sizeof mode, true))
            return TavrinFailed(linkerror::kCommandFailed, failed + " (RR 0)");
        GetClock().Sleep(kModuleWaitMs);
        const uint16_t word = instrument::ReadU16(mode);
        if (word == kModuleUpgrading)
            return true;
        // Only a running module is worth another round; an unknown mode word ends the attempts at
        // once.
        if (word != kModuleRunning)
            break;
        const auto in = BuildCommand({Word("IN"), Word("FW"), Word("UG")});
        if (!SendCommand(true, timeout, in.data(), in.length, nullptr, 0, true))
            return TavrinFailed(linkerror::kCommandFailed, failed + " (Tavrin Firmware upgrade)");
        GetClock().Sleep(kModuleWaitMs);
        // The next round sends its commands from command mode again, so the line is broken, the
        // port set up anew and the mode confirmed first. A stored instrument rate of 0 falls back
        // to the port's present rate.
        SendBreak();
        GetClock().Sleep(kModuleWaitMs);
        if (!Configure(m_instrumentBaudRate ? m_instrumentBaudRate : GetBaudRate(), GetDataBits(), GetParity(),
                       GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(), GetWriteTimeoutConstant()))
            return TavrinFailed(linkerror::kPortNotConfigured, resources::LoadString(linkerror::kPortNotConfigured));
        if (ReturnToCommandMode() != protocol::kStateCommand)
            return TavrinFailed(linkerror::kCommandFailed, failed + " (SetCommandMode)");
    }
    return TavrinFailed(linkerror::kCommandFailed, failed + " (Unable to enter Tavrin firmware upgrade mode.)");
}

// Upgrades from a file that holds nothing but the image. The file is opened and closed here, on
// success and on failure alike.
bool CQzComm::UpgradeTavrinFirmware(const std::string& path, uint32_t rate)
{
    if (m_state != protocol::kStateCommand || !m_connected || !m_conf.HasLogger())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        m_lastErrorId = linkerror::kFileNotFound;
        m_lastErrorText = path + resources::LoadString(linkerror::kFileNotFound);
        return false;
    }
    const bool ok = UpgradeTavrinImage(file, 0, rate);
    std::fclose(file);
    return ok;
}

// The image runs from offset to the end of the file, with its checksum in the last two bytes. The
// caller keeps ownership of the file, but its position is moved.
bool CQzComm::UpgradeTavrinImage(std::FILE* file, int64_t offset, uint32_t rate)
{
    if (m_state != protocol::kStateCommand || !m_connected || !file)
        return false;
    const std::string failed = resources::LoadString(linkerror::kCommandFailed);
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    uint8_t crcBytes[2] = {};
    if (::fseeko(file, 0, SEEK_END) != 0)
        return false;
    const int64_t length = ::ftello(file);
    if (length < offset + 2 || ::fseeko(file, length - 2, SEEK_SET) != 0 || std::fread(crcBytes, 1, 2, file) != 2)
        return false;
    const uint16_t crc = instrument::ReadU16(crcBytes);
    // Counts whole blocks between offset and the checksum.
    const auto blocks = static_cast<uint32_t>((length - offset - 2) / static_cast<int64_t>(kTavrinBlockSize));

    // At least 1, so that the progress range is never empty.
    OpenProgress(kIdUpgradeTitle, static_cast<int>(std::max<uint32_t>(blocks, 1)));
    m_cancel = false;
    if (!EnterTavrinUpgradeMode(rate))
        return false;

    PurgeInput();
    ProgressStatus("Transmitting Tavrin file...");
    if (::fseeko(file, offset, SEEK_SET) != 0)
        return TavrinFailed(linkerror::kCommandFailed, failed + " (UpgradeFirmware)");
    std::vector<uint8_t> block(kTavrinBlockSize);
    for (uint32_t i = 0; i < blocks; ++i) {
        if (std::fread(block.data(), 1, block.size(), file) != block.size())
            return TavrinFailed(linkerror::kCommandFailed, failed + " (UpgradeFirmware)");
        // The block number is one word and starts again at 0 with block 65536.
        const auto ug = BuildCommand({Word("UG"), static_cast<int>(i & 0xFFFF)});
        if (!SendCommand(true, timeout, ug.data(), ug.length, nullptr, 0, false))
            return TavrinFailed(linkerror::kCommandFailed, failed + " (Upgrade Tavrin Firmware)");
        if (!WriteEchoed(block.data(), block.size(), false))
            return TavrinFailed(linkerror::kCommandFailed, failed + " (UpgradeFirmware)");
        // The raw block is not a command, so its two acknowledge bytes are read here directly.
        // Both must match before the next block is sent.
        uint8_t ack[2] = {};
        uint32_t got = 0;
        if (!ReadBytes(ack, 2, &got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck)
            return TavrinFailed(linkerror::kNoAcknowledge,
                                failed + " (UpgradeFirmware)" + resources::LoadString(linkerror::kNoAcknowledge));
        // Asked only between blocks, so a cancel never cuts a block short on the line.
        if (CancelConfirmed()) {
            m_cancel = true;
            return TavrinFailed(kIdUpgradeCancelled, kUpgradeCancelled);
        }
        if (m_progress && m_progress->Exists())
            m_progress->StepIt();
    }

    GetClock().Sleep(500);
    ProgressStatus("Booting new Tavrin firmware...");
    // Taken from the blocks sent, not from the file size. The length goes out low word first:
    // 0x00012000 becomes 0x2000 and 1. The checksum is passed on as read from the file.
    const uint32_t imageLength = blocks * static_cast<uint32_t>(kTavrinBlockSize);
    const auto bu =
        BuildCommand({Word("BU"), static_cast<int>(imageLength & 0xFFFF), static_cast<int>(imageLength >> 16), crc});
    if (!SendCommand(true, timeout + 3000, bu.data(), bu.length, nullptr, 0, true))
        return TavrinFailed(linkerror::kCommandFailed, failed + " (BootUpper)");
    GetClock().Sleep(kModuleWaitMs);
    SendBreak();
    if (!Configure(m_instrumentBaudRate ? m_instrumentBaudRate : GetBaudRate(), GetDataBits(), GetParity(),
                   GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(), GetWriteTimeoutConstant()))
        return TavrinFailed(linkerror::kPortNotConfigured, resources::LoadString(linkerror::kPortNotConfigured));
    if (ReturnToCommandMode() != protocol::kStateCommand)
        return TavrinFailed(linkerror::kCommandFailed, failed + " (SetCommandMode)");
    ProgressStatus("Formatting recorder...");
    GetClock().Sleep(kModuleWaitMs);
    if (!Format(false)) {
        const int32_t id = m_lastErrorId;
        return TavrinFailed(id ? id : linkerror::kCommandFailed, m_lastErrorText);
    }
    GetClock().Sleep(kModuleWaitMs);
    ReadProdConfig();
    ProgressStatus("Successful firmware upgrade!");
    GetClock().Sleep(kModuleWaitMs);
    if (m_progress && m_progress->Exists())
        m_progress->SetPos(static_cast<int>(std::max<uint32_t>(blocks, 1)));
    WaitForAcknowledge();
    return true;
}

// Two packed bytes, the second padded to two digits: 0x01 and 0x05 give 1.05.
std::string CQzComm::GetSdCardVersion() const
{
    return base::FormatText("%d.%2.2d", BcdByte(m_sdCardVersion[0]), BcdByte(m_sdCardVersion[1]));
}

} // namespace devlink
