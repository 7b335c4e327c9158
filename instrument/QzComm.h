#pragma once

#include "instrument/LogFile.h"
#include "instrument/Modem.h"
#include "instrument/ProtocolConstants.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace platform {
class Progress;
class Prompt;
} // namespace platform

namespace instrument {

// The instrument link: two-letter commands with their acknowledge rules,
// breaks, state, and (in the files named after each group) the operations
// built on them. Every operation leaves a text and a string number in the
// last-error fields.
class CQzComm : public CModem {
public:
    static constexpr size_t kReplyBufferSize = 8192;
    static constexpr size_t kCommandBufferSize = 64;

    // The bytes of one command: 16-bit words, little-endian, zero-filled.
    struct CommandBuffer {
        std::array<uint8_t, kCommandBufferSize> bytes{};
        size_t length = 0; // bytes filled by the words given
        const uint8_t* data() const { return bytes.data(); }
    };

    // What the RTC battery note needs of the configuration image; the owner
    // wires both to its instrument type and configuration.
    struct ConfigFacts {
        std::function<int()> instrumentType;
        std::function<int()> hardwareRevision;
    };

    CQzComm();
    ~CQzComm() override;

    // ---- wiring (QzComm.cpp)
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }
    void SetProgress(platform::Progress* progress) { m_progress = progress; }
    platform::Progress* GetProgress() const { return m_progress; }
    void SetProtocolConstants(protocol::ProtocolConstants constants) { m_protocol = std::move(constants); }
    const protocol::ProtocolConstants& GetProtocolConstants() const { return m_protocol; }
    void SetConfigFacts(ConfigFacts facts) { m_configFacts = std::move(facts); }

    // ---- link, transaction and break (QzComm.cpp)
    bool Disconnect();
    // Words up to the first -1, at most 32.
    static CommandBuffer BuildCommand(std::initializer_list<int> words);
    bool SendCommand(bool waitReply, uint32_t timeoutMs, const uint8_t* command, size_t length, uint8_t* reply,
                     size_t replyLength, bool purgeAfter);
    bool SendSoftBreak();
    bool SendBreak();
    int16_t GetState();
    int16_t BreakAndGetState();
    int16_t ReadState();
    std::string GetRtcBatteryNote() const;

    int32_t GetLastErrorId() const { return m_lastErrorId; }
    int16_t GetStateValue() const { return m_state; }
    bool IsConnected() const { return m_connected; }
    int32_t GetReplyCount() const { return m_replyCount; }
    const uint8_t* GetReplyBuffer() const { return m_reply.data(); }

    // ---- settings the document and the baud search change
    int32_t m_breakMode = 1; // 0 line BREAK, 1 soft break, 2 soft break then line BREAK
    int32_t m_lineBreakDuration = 500;
    int32_t m_commandTimeout = 1000;
    int32_t m_autoConnect = 1;
    int32_t m_packetBreak = 0;
    int32_t m_userCancelled = 0;
    bool m_fileMark = false; // the online recording has begun with a file mark

protected:
    // "Command failed!" (operation) + the text of the string id, as last error.
    void SetOperationError(const std::string& operation, int32_t id, const std::string& reason = {});
    // Shows the last-error text when the error-box switch is on.
    void ShowLastError();
    // Echoes and writes; false when the line did not take every byte.
    bool WriteEchoed(const uint8_t* bytes, size_t count, bool echo = true);
    // Reads one byte into the reply buffer; 0 or 1 byte read, false on a line failure.
    bool ReadReplyByte(uint16_t& lastTwo, uint32_t& got);
    bool SendBreakSignal();

    int16_t m_state = protocol::kStateUnknown;
    int32_t m_lastErrorId = 0;
    int32_t m_replyCount = 0;
    std::array<uint8_t, kReplyBufferSize> m_reply{};
    bool m_connected = false;
    CLogFile m_logFile;

    platform::Prompt* m_prompt = nullptr;
    platform::Progress* m_progress = nullptr;
    protocol::ProtocolConstants m_protocol;
    ConfigFacts m_configFacts;
};

} // namespace instrument
