// The boot loader: entered with "BL", it takes an image after "UG", reports
// its CRC ("CR"), sends it back ("FW") and starts it with "BU".
#include "tools/sim/SimCore.h"

#include "base/Crc16.h"
#include "instrument/DataStructure.h"

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

constexpr size_t kCrcBlock = 1024;
constexpr size_t kPage = 4096;
constexpr uint32_t kReadBackPauseMs = 100;
// from the acknowledge of "BL" or "BU" to the program that listens at its own rate
constexpr uint32_t kRestartMs = 30;
constexpr size_t kBreakRun = 6; // the "@" of a soft break

bool HasGuards(const std::vector<uint8_t>& p, const uint16_t (&guard)[2])
{
    return p.size() == 4 && ReadU16(&p[0]) == guard[0] && ReadU16(&p[2]) == guard[1];
}

bool EndsWithBreak(const std::vector<uint8_t>& image)
{
    if (image.size() < kBreakRun)
        return false;
    for (size_t i = image.size() - kBreakRun; i < image.size(); ++i)
        if (image[i] != '@')
            return false;
    return true;
}

} // namespace

uint16_t HeldImageCrc(const std::vector<uint8_t>& image)
{
    const bool crcFollows = image.size() % kCrcBlock != 0 && image.size() >= 2;
    return base::Crc16(0, image.data(), crcFollows ? image.size() - 2 : image.size());
}

bool TakeImageByte(CSimCore& core, uint8_t byte, uint32_t now)
{
    auto& boot = core.boot;
    if (!boot.receiving)
        return false;
    boot.lastByteAt = now;
    boot.image.push_back(byte);
    if (EndsWithBreak(boot.image)) {
        // a soft break cuts the transfer short; its confirmation follows
        boot.image.resize(boot.image.size() - kBreakRun);
        boot.receiving = false;
        return false;
    }
    return true;
}

void EndQuietImage(CSimCore& core, uint32_t now)
{
    auto& boot = core.boot;
    if (!boot.receiving || now - boot.lastByteAt <= kImageQuietMs)
        return;
    boot.receiving = false;
    ++boot.transfers;
    core.now = now;
    core.Ack();
}

void RegisterBootLoaderCommands(SimCommandTable& table)
{
    table[Word("BL")].payload = 4;
    table[Word("BL")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        if (!HasGuards(p, core.constants.bootLowerGuard))
            return core.Nak();
        core.Ack();
        core.state = kStateBootLoader;
        core.boot.firmwareBaud = core.baud;
        if (core.boot.listenBaud != 0 && core.boot.listenBaud != core.baud) {
            core.nextBaud = core.boot.listenBaud;
            core.nextBaudSwitchMs = kRestartMs;
        }
    };
    table[Word("UG")].bootLoader = true;
    table[Word("UG")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        if (core.state != kStateBootLoader)
            return core.Nak();
        core.Ack();
        core.boot.image.clear();
        core.boot.receiving = true;
        core.boot.lastByteAt = core.now;
    };
    table[Word("CR")].bootLoader = true;
    table[Word("CR")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        if (core.state != kStateBootLoader || !core.boot.answersCrc)
            return core.Nak();
        const uint16_t crc = HeldImageCrc(core.boot.image);
        core.Ack({static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
    };
    table[Word("FW")].bootLoader = true;
    table[Word("FW")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        if (core.state != kStateBootLoader)
            return core.Nak();
        core.Ack();
        // the image follows once the link has purged its input behind the acknowledge
        core.now += kReadBackPauseMs;
        // whole pages and a last part page; a lone CRC behind the last page stays behind
        auto copy = core.boot.image;
        if (copy.size() % kPage == 2)
            copy.resize(copy.size() - 2);
        core.Ack(std::move(copy));
    };
    table[Word("BU")].payload = 4;
    table[Word("BU")].bootLoader = true;
    table[Word("BU")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        if (core.state != kStateBootLoader || !HasGuards(p, core.constants.bootUpperGuard))
            return core.Nak();
        core.Ack();
        core.state = kStateCommand;
        ++core.boot.boots;
        if (core.boot.firmwareBaud != 0 && core.boot.firmwareBaud != core.baud) {
            core.nextBaud = core.boot.firmwareBaud;
            core.nextBaudSwitchMs = kRestartMs;
        }
    };
    table[Word("BR")].bootLoader = true;
}

} // namespace sim
