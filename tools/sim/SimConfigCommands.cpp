// The configuration blocks: reads, writes, head files and the gain table.
#include "tools/sim/SimCore.h"

#include "instrument/ConfigTypes.h"
#include "instrument/DataStructure.h"
#include "planning/Config.h"

#include <cstring>
#include <string>

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// Positions in the user block, in bytes.
constexpr size_t kUserProgramVersion = 72;
constexpr size_t kUserOutputFlags = 58;
constexpr uint16_t kQuietSerialOutput = 0x0020;
constexpr int kHeadKHz = 2000;
constexpr int kHeadBeams = 3;

template <size_t N> std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& block)
{
    return {block.begin(), block.end()};
}

// "HC" carries the extended head block when the head's bit 10 says so.
size_t HeadPayloadMissing(const CSimCore&, const std::vector<uint8_t>& p)
{
    // The word that tells the length lies in bytes 4 and 5, so six bytes are asked for first:
    // after 2 received, 4 are missing.
    if (p.size() < 6)
        return 6 - p.size();
    const size_t total = kHeadConfigSize + ((ReadU16(&p[4]) >> 10 & 1) ? kExtHeadConfigSize : 0);
    // Unsigned, so the receiver must take no more bytes than it was told are missing; at exactly
    // `total` the answer is 0.
    return total - p.size();
}

// Relies on `HeadPayloadMissing` for a whole head block in `p`. Without the extended part, the
// image keeps the extended block it had. Unlike "CC", it tests neither the state nor the block's
// form.
void TakeHead(CSimCore& core, const std::vector<uint8_t>& p)
{
    core.lastWrite = p;
    std::memcpy(core.image.Head().data(), p.data(), kHeadConfigSize);
    if (p.size() >= kHeadConfigSize + kExtHeadConfigSize)
        std::memcpy(core.image.ExtHead().data(), p.data() + kHeadConfigSize, kExtHeadConfigSize);
    core.Ack();
}

} // namespace

// The order matters: defaults first, then the plan, which writes into the image, then the single
// words that must outlast it, and the seals after the changes to their blocks.
CQzConf DefaultImage()
{
    CQzConf image;
    auto& hardware = image.Hardware();
    hardware[0] = kSync;
    hardware[1] = kHardwareConfigId;
    // The size field counts 16-bit words, hence the half.
    WriteU16(&hardware[2], kHardwareConfigSize / 2);
    // Eight characters fill the field, without a terminating zero.
    std::memcpy(&hardware[4], "QZN 1234", 8);
    WriteU16(&hardware[26], 32); // 2 MiB
    std::memcpy(&hardware[42], "3 36", 4);
    image.SealHardwareBlock();
    image.SetInstrumentType(kTypeQuorvel);
    // the head frequency of the program's default plan
    image.MakeDefaultHeadConfig("HQA 1001", kHeadKHz, kHeadBeams);
    image.SetDefaults(kTypeQuorvel);
    // configured last by this program with its default plan for this head, as
    // an instrument handed over ready for a deployment holds it
    planning::CConfig plan;
    // The message is a global of the planning code, which working out this plan may change; it is
    // put back below so that making an image leaves no trace in it.
    const std::string programsMessage = planning::g_strConfigMessage; // the plan's checks are not the program's
    // The frequency goes in as hertz: 2000 kHz becomes 2000000.
    plan.SetDefaults(kHeadKHz * 1000.0, kHeadBeams, planning::kTypeProfiler, 0);
    plan.Recalculate();
    planning::g_strConfigMessage = programsMessage;
    plan.ToQzConf(image);
    image.SetUserWord(kUserProgramVersion, planning::kProgramVersionWord);
    // Merged with the flags the plan wrote, so that the others survive.
    image.SetUserWord(kUserOutputFlags, image.GetUserWord(kUserOutputFlags) | kQuietSerialOutput);
    image.SealHeadBlock();
    image.SealUserBlock();
    image.DetectInstrumentType();
    return image;
}

void RegisterConfigCommands(SimCommandTable& table)
{
    // Hardware, head and user block in one reply, in that order; the extended head is read with
    // "GT" alone.
    table[Word("GA")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        auto reply = Bytes(core.image.Hardware());
        const auto head = Bytes(core.image.Head());
        const auto user = Bytes(core.image.User());
        reply.insert(reply.end(), head.begin(), head.end());
        reply.insert(reply.end(), user.begin(), user.end());
        core.Ack(std::move(reply));
    };
    table[Word("GC")].answer = [](CSimCore& core, const std::vector<uint8_t>&) { core.Ack(Bytes(core.image.User())); };
    // The flag lets the boot loader answer as well. The hardware, head and extended head blocks
    // have it, the user block's "GC" does not.
    table[Word("GP")].bootLoader = true;
    table[Word("GP")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        core.Ack(Bytes(core.image.Hardware()));
    };
    table[Word("GH")].bootLoader = true;
    table[Word("GH")].answer = [](CSimCore& core, const std::vector<uint8_t>&) { core.Ack(Bytes(core.image.Head())); };
    table[Word("GT")].bootLoader = true;
    table[Word("GT")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        core.Ack(Bytes(core.image.ExtHead()));
    };
    table[Word("GE")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        // Low byte first; a negative value goes out as two's complement, so -1 is FF FF.
        core.Ack({static_cast<uint8_t>(core.confErr), static_cast<uint8_t>(core.confErr >> 8)});
    };
    table[Word("OG")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        core.Ack({static_cast<uint8_t>(core.pressOffset), static_cast<uint8_t>(core.pressOffset >> 8)});
    };
    table[Word("CC")].payload = kUserConfigSize;
    table[Word("CC")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        core.lastWrite = p;
        // A refused block leaves the image as it was, though `lastWrite` already holds it. The
        // copy below needs the full block, which the fixed payload length provides.
        if (core.state != kStateCommand || !IsConfigBlock(p.data(), p.size(), kUserConfigId, true))
            return core.Nak();
        std::memcpy(core.image.User().data(), p.data(), kUserConfigSize);
        core.Ack();
    };
    table[Word("HC")].more = HeadPayloadMissing;
    table[Word("HC")].answer = TakeHead;
    table[Word("HP")].more = HeadPayloadMissing;
    table[Word("HP")].answer = TakeHead;
    // The payload has no length of its own, so it ends when the line falls quiet. The bytes are
    // kept in `lastWrite` only; the image does not change.
    table[Word("WG")].more = [](const CSimCore&, const std::vector<uint8_t>&) { return kPayloadUntilQuiet; };
    table[Word("WG")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        core.lastWrite = p;
        core.Ack();
    };
}

} // namespace sim
