// The real-time clock: read and set.
#include "tools/sim/SimCore.h"

#include "instrument/BcdClock.h"

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// Two decimal digits, one in each half of the byte: 59 becomes 0x59. Hundreds are dropped.
uint8_t Bcd(int value)
{
    return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10);
}
int FromBcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

void RegisterClockCommands(SimCommandTable& table)
{
    table[Word("RC")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        const auto& t = core.clock;
        // "SC" takes the six bytes in this same order, so the two handlers must change together.
        core.Ack({Bcd(t.minute), Bcd(t.second), Bcd(t.day), Bcd(t.hour), Bcd(t.year % 100), Bcd(t.month)});
    };
    table[Word("SC")].payload = kBcdClockSize;
    table[Word("SC")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        auto& t = core.clock;
        t.minute = FromBcd(p[0]);
        t.second = FromBcd(p[1]);
        t.day = FromBcd(p[2]);
        t.hour = FromBcd(p[3]);
        const int year = FromBcd(p[4]);
        // Two digits cover 1990 to 2089: 89 is read as 2089 and 90 as 1990.
        t.year = year < 90 ? 2000 + year : 1900 + year;
        t.month = FromBcd(p[5]);
        t.milliseconds = 0;
        core.Ack();
    };
}

} // namespace sim
