// State query and the mode changes.
#include "tools/sim/SimCore.h"

namespace sim {

using namespace devlink::protocol;

void RegisterModeCommands(SimCommandTable& table)
{
    // Works in whatever state the instrument is in and changes nothing; the state goes out low
    // byte first.
    table[kCmdGetState].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        const auto state = static_cast<uint16_t>(core.state);
        core.Ack({static_cast<uint8_t>(state & 0xFF), static_cast<uint8_t>(state >> 8)});
    };
    table[kCmdCommandMode].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // Accepted from every state, with no check of the one before.
        core.state = kStateCommand;
        core.recorder.recording = -1; // a stopped deployment's file is closed
        core.Ack();
    };
    table[kCmdDataRetrievalMode].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // In other states, such as measuring, the request is refused and the state stays as it
        // was.
        if (core.state == kStateCommand || core.state == kStateConfirmation) {
            core.state = kStateDataRetrieval;
            core.Ack();
        } else {
            core.Nak();
        }
    };
}

} // namespace sim
