// The start commands of the measuring modes and the data they stream.
#include "tools/sim/SimCore.h"

#include "instrument/DataStructure.h"

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// A profile of three beams and one cell whose payload counts from `tag`.
std::vector<uint8_t> Profile(uint32_t tag)
{
    std::vector<uint8_t> r(130, 0);
    r[0] = kSync;
    r[1] = 0x20;
    WriteU16(&r[2], static_cast<uint16_t>(r.size() / 2));
    for (size_t i = 4; i + 2 < r.size(); ++i)
        r[i] = static_cast<uint8_t>((tag + i) % 0xA0); // never a sync byte
    WriteU16(&r[r.size() - 2], CalcChecksum(r.data(), r.size() / 2 - 1));
    return r;
}

// Acknowledges, starts measuring and queues a fixed number of records at
// the measuring interval; a break or "MC" afterwards finds the line quiet.
void Start(CSimCore& core, uint16_t word, const std::vector<uint8_t>& payload)
{
    if (core.state != kStateCommand)
        return core.Nak();
    core.measuring.lastStart = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    core.measuring.lastStart.insert(core.measuring.lastStart.end(), payload.begin(), payload.end());
    core.Ack();
    core.state = kStateMeasuring;
    const uint32_t start = core.now;
    for (uint32_t k = 0; k < core.measuring.records; ++k) {
        const auto& pattern = core.measuring.pattern;
        core.now = start + core.measuring.intervalMs * (k + 1);
        if (core.sensors.stream)
            for (auto& record : SensorStream(core, k))
                core.Send(std::move(record));
        else
            core.Send(pattern.empty() ? Profile(k) : pattern[k % pattern.size()]);
    }
    core.now = start;
}

} // namespace

void RegisterMeasuringCommands(SimCommandTable& table)
{
    for (const char* name : {"SS", "ST", "SR", "SD", "SA", "DD", "AA", "CS", "AD"}) {
        const uint16_t word = static_cast<uint16_t>(name[0] | name[1] << 8);
        table[word].answer = [word](CSimCore& core, const std::vector<uint8_t>& p) { Start(core, word, p); };
    }
    // SDI-12: the address and the RS-485 switch follow
    table[Word("DI")].payload = 4;
    table[Word("DI")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) { Start(core, Word("DI"), p); };
}

} // namespace sim
