#pragma once

#include "instrument/ProtocolConstants.h"
#include "platform/Clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace sim {

// The simulated instrument as its command handlers see it: its state and
// what it sends. The instrument's lock is held while a handler runs, so a
// handler reads and changes these members freely. A command group with
// state of its own keeps it in a member struct of its own here.
class CSimCore {
public:
    // Sends bytes after the reply delay, with the drops and flips asked for.
    void Send(std::vector<uint8_t> bytes);
    // Data followed by the acknowledge pair.
    void Ack(std::vector<uint8_t> data = {});
    void Nak();

    instrument::protocol::ProtocolConstants constants;
    int16_t state = instrument::protocol::kStateCommand;
    uint32_t baud = 9600;
    platform::CivilTime clock;
    std::map<uint8_t, std::vector<uint8_t>> blocks;

    // Time of the command being answered, milliseconds of the driver's clock.
    uint32_t now = 0;

    // Misbehaviour.
    uint32_t delay = 0;
    uint32_t drop = 0;
    uint32_t corrupt = 0;

    struct Due {
        uint32_t time;
        std::vector<uint8_t> bytes;
    };
    std::deque<Due> out;
};

// Answers one command: `payload` holds the bytes that followed the word.
using SimHandler = std::function<void(CSimCore& core, const std::vector<uint8_t>& payload)>;
// For payloads whose length shows in their first bytes: how many bytes are
// still missing after those received so far; 0 when complete.
using SimPayloadRule = std::function<size_t(const CSimCore& core, const std::vector<uint8_t>& payload)>;
// A payload rule's answer for a payload that ends when the line falls quiet.
constexpr size_t kPayloadUntilQuiet = std::numeric_limits<size_t>::max();

// One command the instrument understands. Payload bytes are taken as they
// come, never as breaks.
struct SimCommand {
    SimHandler answer;
    size_t payload = 0;  // fixed number of bytes after the word
    SimPayloadRule more; // when set, decides the payload's length instead
};

// The commands by word. Each group registers its own in a file of its own
// (SimModeCommands.cpp, ...); BuildCommandTable in SimCommands.cpp calls
// every group's Register function.
using SimCommandTable = std::map<uint16_t, SimCommand>;

SimCommandTable BuildCommandTable();

void RegisterModeCommands(SimCommandTable& table);

} // namespace sim
