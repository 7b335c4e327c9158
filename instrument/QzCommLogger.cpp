/*
 * Starts, stops and queries the data logger with commands made of "KRX", a letter and optional
 * words. Each one passes through SendCommand, which leaves the reply in the shared m_reply and
 * m_replyCount, so a result must be read before the next command is sent. The count includes a
 * two-byte acknowledge after the data, which is why a count of two or less means that no data
 * came. Starting runs in a fixed order: status, stop if needed, mode, time, then the start itself.
 */
#include "instrument/QzComm.h"

#include "instrument/BcdClock.h"
#include "instrument/TextFormat.h"

#include <algorithm>
#include <cstring>

namespace instrument {

namespace {

constexpr uint32_t kLoggerLongTimeout = 10000;
constexpr uint32_t kRetryPauseMs = 100;
constexpr size_t kAckLength = 2;
constexpr size_t kSpaceReplyLength = 16;
constexpr size_t kFileListMinimum = 10;
constexpr size_t kFileCountAt = 6;
constexpr size_t kFileEntriesAt = 8;
constexpr size_t kDeploymentStartAt = 48; // user block BcdClock
constexpr uint16_t kStopFirstBit = 0x0001;
constexpr uint16_t kRefusedStopWord = 2;

// Clamping to 0x99 keeps the result within two digits: 0x25 gives 25 and 0xFF gives 99.
int BcdByte(uint8_t b)
{
    b = std::min<uint8_t>(b, 0x99);
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

// Words are appended low byte first. The 64-byte buffer leaves room for at most 30 of them after
// the four letters.
bool CQzComm::SendLoggerCommand(const char* letters, std::initializer_list<int> words, uint32_t timeoutMs,
                                size_t replyLength)
{
    uint8_t command[kCommandBufferSize] = {'K', 'R', 'X', static_cast<uint8_t>(letters[0])};
    size_t length = 4;
    for (const int word : words) {
        command[length++] = static_cast<uint8_t>(word & 0xFF);
        command[length++] = static_cast<uint8_t>((word >> 8) & 0xFF);
    }
    return SendCommand(true, timeoutMs, command, length, nullptr, replyLength, true);
}

bool CQzComm::StartLogger()
{
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    auto retryPause = [this] {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
    };
    // Cleared first so that a failed query cannot leave an earlier status standing.
    m_loggerStatus = 0;
    if (!SendLoggerCommand("S", {}, timeout, 2)) {
        retryPause();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) <= kAckLength)
        return false;
    m_loggerStatus = ReadU16(m_reply.data());
    if ((m_loggerStatus & kStopFirstBit) && !StopLogger())
        return false;
    if (!SendLoggerCommand("M", {m_loggerMode}, timeout, 0) || !SendLoggerCommand("T", {m_loggerTime}, timeout, 0)) {
        PurgeInput();
        return false;
    }
    uint8_t command[4 + kBcdClockSize] = {'K', 'R', 'X', 'B'};
    std::memcpy(command + 4, m_conf.User().data() + kDeploymentStartAt, kBcdClockSize);
    // Starting gets 10 seconds on top of the normal timeout, 11000 ms with the default of 1000.
    if (!SendCommand(true, timeout + kLoggerLongTimeout, command, sizeof command, nullptr, 0, true)) {
        // On this reply word the logger is stopped before giving up. The error text is saved
        // around StopLogger because its own commands may replace the text that explains the failed
        // start.
        if (static_cast<size_t>(m_replyCount) >= kAckLength && ReadU16(m_reply.data()) == kRefusedStopWord) {
            const std::string error = m_lastErrorText;
            StopLogger();
            m_lastErrorText = error;
        }
        return false;
    }
    // The logger has accepted the start by now, so a failure to read the new status only leaves it
    // at 0 and does not fail the call.
    m_loggerStatus = 0;
    if (!SendLoggerCommand("S", {}, timeout, 2))
        retryPause();
    else if (static_cast<size_t>(m_replyCount) > kAckLength)
        m_loggerStatus = ReadU16(m_reply.data());
    return true;
}

bool CQzComm::StopLogger()
{
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);
    if (!SendLoggerCommand("E", {}, timeout + kLoggerLongTimeout, 0))
        return false;
    m_loggerStatus = 0;
    // Success needs a fresh status as well as an accepted stop; without one the caller gets false.
    if (!SendLoggerCommand("S", {}, timeout, 2)) {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) <= kAckLength)
        return false;
    m_loggerStatus = ReadU16(m_reply.data());
    return true;
}

bool CQzComm::QueryLoggerSpace()
{
    if (!SendLoggerCommand("F", {}, static_cast<uint32_t>(m_commandTimeout), kSpaceReplyLength)) {
        GetClock().Sleep(kRetryPauseMs);
        PurgeInput();
        return false;
    }
    if (static_cast<size_t>(m_replyCount) < kSpaceReplyLength + kAckLength)
        return false;
    // Each 64-bit value arrives as two 32-bit halves, low half first: halves of 0 and 1 give
    // 4294967296 bytes.
    m_loggerFree = ReadU32(m_reply.data()) | static_cast<uint64_t>(ReadU32(m_reply.data() + 4)) << 32;
    m_loggerCapacity = ReadU32(m_reply.data() + 8) | static_cast<uint64_t>(ReadU32(m_reply.data() + 12)) << 32;
    return true;
}

bool CQzComm::ReadLoggerFileList(std::vector<LoggerFileEntry>& files)
{
    files.clear();
    m_loggerStatus = 0;
    if (!SendLoggerCommand("L", {}, static_cast<uint32_t>(m_commandTimeout), 0)) {
        PurgeInput();
        return false;
    }
    const size_t received = std::min(static_cast<size_t>(std::max(m_replyCount, 0)), kReplyBufferSize);
    const size_t length = received >= kAckLength ? received - kAckLength : 0;
    const uint8_t* reply = m_reply.data();
    const size_t words = ReadU16(reply + 2);
    // The word count covers the whole block, checksum included. Two files take 8 + 2 * 34 + 2 = 78
    // bytes, or 39 words, so 38 words are summed and compared with bytes 76 and 77. The length
    // tests must come first, since they keep words - 1 from wrapping and the reads inside the
    // reply.
    if (length < kFileListMinimum || length < words * 2 || words * 2 < kFileListMinimum || reply[0] != kSync ||
        CalcChecksum(reply, words - 1) != ReadU16(reply + words * 2 - 2))
        return false;
    m_loggerFileList.assign(reply, reply + length);
    // a count that the reply cannot hold is a damaged reply, not a list
    const size_t count = ReadU16(reply + kFileCountAt);
    if (kFileEntriesAt + count * kLoggerFileEntrySize > length)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = reply + kFileEntriesAt + i * kLoggerFileEntrySize;
        LoggerFileEntry entry;
        entry.name = FixedText(e, 6);
        entry.size = ReadU32(e + 16);
        std::memcpy(entry.time, e + 24, kBcdClockSize);
        entry.flags = ReadU16(e + 30);
        files.push_back(std::move(entry));
    }
    return true;
}

// Bytes 0x01 and 0x05 give "1.05"; the minor part is padded to two digits.
std::string CQzComm::GetSdCardVersion() const
{
    return FormatText("%d.%2.2d", BcdByte(m_sdCardVersion[0]), BcdByte(m_sdCardVersion[1]));
}

} // namespace instrument
