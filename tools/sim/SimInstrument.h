#pragma once

#include "tools/sim/SimCore.h"
#include "tools/sim/SimDevice.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// A simulated instrument: its state, baud rate, configuration blocks and
// clock, the replies to the commands the link sends, soft and line breaks,
// and the ways it can be told to misbehave. It knows no transport: a driver
// hands it what arrived and writes what it has due. The commands are
// answered by the handlers of SimCore.h.
class CSimInstrument final : public CSimDevice {
public:
    // Time the instrument ignores the line after it was woken from sleep.
    static constexpr uint32_t kWakeupMs = 100;
    // A half command whose last byte is older than this is forgotten.
    static constexpr uint32_t kPartialCommandMs = 1000;
    // Time after the acknowledge of "BR" before the new rate counts.
    static constexpr uint32_t kBaudSwitchMs = 400;
    // Quiet time that ends a payload of open length.
    static constexpr uint32_t kPayloadQuietMs = 50;

    explicit CSimInstrument(devlink::protocol::ProtocolConstants constants = {});

    // Driver side; times are milliseconds of any steady clock.
    void Receive(const uint8_t* bytes, size_t count, uint32_t now) override;
    // The test channel for a line BREAK, which a pseudo-terminal cannot carry.
    void LineBreak(uint32_t now) override;
    // Bytes due for the line by now.
    std::vector<uint8_t> TakeDue(uint32_t now) override;

    // State and settings.
    void SetState(int16_t state);
    int16_t GetState() const;
    void SetBaud(uint32_t baud);
    uint32_t GetBaud() const;
    // True, with the rate, when the rate changed since `seen` changes; takes them.
    bool BaudChangedSince(uint32_t& seen, uint32_t& baud) const override;
    // Asleep, it loses the bytes that wake it and says "WAKEUP".
    void SetSleeping(bool sleeping);
    bool IsSleeping() const;
    void SetClock(const platform::CivilTime& time);
    platform::CivilTime GetClock() const;
    // The blocks of the image by id (hardware, head, extended head, user).
    void SetConfigBlock(uint8_t id, std::vector<uint8_t> block);
    std::vector<uint8_t> GetConfigBlock(uint8_t id) const;
    // Takes a guard value as "KEY=VALUE", with the program's settings key and
    // form; false, with what was expected, for a malformed one.
    bool TakeGuardOption(const std::string& option, std::string& expected);
    // Runs `change` on the instrument's inner state under its lock: the way
    // tests set up a recorder, an image or a fault.
    template <class F> auto Edit(F&& change)
    {
        std::lock_guard lock(m_mutex);
        return change(m_core);
    }
    // Whether bytes wait to go out.
    bool HasOutput() const override;

    // Misbehaviour.
    // Replies to this command word with exactly these bytes until cleared.
    void SetReply(uint16_t word, std::vector<uint8_t> reply);
    void ClearReplies();
    void SetReplyDelay(uint32_t ms);
    // Hears nothing and says nothing.
    void SetStall(bool stall);
    // Drops, or flips, the next n bytes it sends.
    void DropBytes(uint32_t n);
    void CorruptBytes(uint32_t n);
    // Does not answer breaks.
    void IgnoreBreaks(bool ignore);

    // What it has heard: each byte with its arrival time.
    struct Heard {
        uint8_t byte;
        uint32_t time;
    };
    std::vector<Heard> GetHeard() const;
    std::string HeardText() const;
    // What it has said: every byte it put on the line, in order.
    std::vector<uint8_t> GetSaid() const;
    int Breaks() const;
    // Forgets what it heard and said.
    void ClearHeard();

private:
    void Answer(uint16_t word, const std::vector<uint8_t>& payload, uint32_t now);
    void AnswerBreak(uint32_t now);
    // A command the confirmation state does not take.
    bool RefusedUnconfirmed(uint16_t word) const;
    void Wake(uint32_t now);
    void Parse(uint8_t byte, uint32_t now);
    // Takes a payload byte; true when it belonged to a payload.
    bool TakePayload(uint8_t byte, uint32_t now);
    void EndQuietPayload(uint32_t now);
    // Takes up to what the line carries by now at the instrument's rate.
    void TakePaced(std::vector<uint8_t>& due, uint32_t now);

    mutable std::mutex m_mutex;
    CSimCore m_core;
    const SimCommandTable m_commands = BuildCommandTable();
    uint32_t m_baudChanges = 0;
    bool m_baudSwitchPending = false;
    uint32_t m_baudSwitchAt = 0;
    bool m_sleeping = false;
    bool m_waking = false;
    uint32_t m_wokenAt = 0;

    std::map<uint16_t, std::vector<uint8_t>> m_replies;
    bool m_stall = false;
    bool m_ignoreBreaks = false;

    // parser
    int m_atCount = 0;
    size_t m_confirmPos = 0;
    bool m_inBreak = false;
    std::vector<uint8_t> m_partial;
    uint32_t m_partialAt = 0;
    // the command whose payload is coming in
    const SimCommand* m_pending = nullptr;
    uint16_t m_pendingWord = 0;
    std::vector<uint8_t> m_payload;
    double m_lineFreeAt = 0; // when the paced line has sent what it took
    std::vector<Heard> m_heard;
    std::vector<uint8_t> m_said;
    int m_breaks = 0;
};

} // namespace sim
