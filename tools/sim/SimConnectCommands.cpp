// Identification, battery, baud rate, continue measuring and the coupler.
#include "tools/sim/SimCore.h"

#include "instrument/DataStructure.h"

#include <cstdlib>
#include <string>

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// Pads with zeros and cuts after eight characters: "AB" becomes two letters and six zeros, while
// "QZN 1234" fits exactly.
std::vector<uint8_t> Fixed8(const std::string& text)
{
    std::vector<uint8_t> bytes(8, 0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), 8), bytes.begin());
    return bytes;
}

// The code is the two characters as sent: "55" gives 9600. The result 0 marks an unknown code,
// which "BR" refuses.
uint32_t RateOfCode(const std::string& code)
{
    static const std::pair<const char*, uint32_t> kCodes[] = {
        {"00", 300},   {"11", 600},   {"22", 1200},  {"33", 2400},   {"44", 4800},   {"55", 9600},
        {"66", 19200}, {"77", 38400}, {"88", 57600}, {"99", 115200}, {"10", 600000}, {"12", 1200000}};
    for (const auto& [text, rate] : kCodes)
        if (code == text)
            return rate;
    return 0;
}

} // namespace

void RegisterConnectCommands(SimCommandTable& table)
{
    table[Word("ID")].bootLoader = true;
    table[Word("ID")].answer = [](CSimCore& core, const std::vector<uint8_t>&) { core.Ack(Fixed8(core.id)); };
    table[Word("RP")].answer = [](CSimCore& core, const std::vector<uint8_t>&) { core.Ack(Fixed8(core.headId)); };
    table[Word("BV")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // Low byte first: 13500 is 0x34BC and goes out as BC 34.
        core.Ack({static_cast<uint8_t>(core.battery), static_cast<uint8_t>(core.battery >> 8)});
    };
    // `RegisterBootLoaderCommands` sets the boot-loader flag on this same entry.
    table[Word("BR")].payload = 2;
    table[Word("BR")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        const uint32_t rate = RateOfCode(std::string(p.begin(), p.end()));
        if (rate == 0)
            return core.Nak();
        core.Ack();
        // The rate is only noted here, so that the acknowledge still leaves at the old rate, where
        // the other side listens for it.
        core.nextBaud = rate;
        // A new rate counts as not kept until "SB" confirms it.
        core.keepsBaud = false;
    };
    table[Word("SB")].payload = 4;
    table[Word("SB")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        // Both guard words must match; the fixed payload of 4 bytes makes the reads at 0 and 2
        // valid.
        if (ReadU16(&p[0]) != core.constants.keepBaudGuard[0] || ReadU16(&p[2]) != core.constants.keepBaudGuard[1])
            return core.Nak();
        core.keepsBaud = true;
        core.Ack();
    };
    table[Word("CO")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // Measuring can be continued only from the data-retrieval or confirmation state; elsewhere
        // the command is refused and the state stays.
        if (core.state != kStateDataRetrieval && core.state != kStateConfirmation)
            return core.Nak();
        core.state = kStateMeasuring;
        core.Ack();
    };
    table[Word("CT")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // The impedance, low byte first like the battery voltage.
        core.Ack({static_cast<uint8_t>(core.impedance), static_cast<uint8_t>(core.impedance >> 8)});
    };
}

} // namespace sim
