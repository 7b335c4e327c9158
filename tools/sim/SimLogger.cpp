// The SD-card data logger module: commands "KRX" + a letter + words.
#include "tools/sim/SimCore.h"

#include "instrument/DataStructure.h"

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// Payload bytes behind "KR": "X", the letter, then the letter's words.
size_t LoggerPayload(uint8_t letter)
{
    // The counts include the "X" and the letter, so 'M' has two bytes of its own. An unknown
    // letter asks for nothing further and can be refused at once.
    switch (letter) {
    case 'M':
    case 'T':
        return 4;
    case 'B':
        return 8;
    default:
        return 2;
    }
}

} // namespace

void RegisterLoggerCommands(SimCommandTable& table)
{
    SimCommand& kr = table[Word("KR")];
    // Tells how many bytes are still to come. With none yet it asks for 2, as the length hangs on
    // the letter; after "XB" it asks for 8 - 2 = 6, and then for 0.
    kr.more = [](const CSimCore&, const std::vector<uint8_t>& p) -> size_t {
        const size_t wanted = p.size() < 2 ? 2 : LoggerPayload(p[1]);
        return wanted > p.size() ? wanted - p.size() : 0;
    };
    kr.answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        if (p.size() < 2 || p[0] != 'X')
            return core.Nak();
        auto& logger = core.logger;
        // Noted before the letter is judged, so refused and unknown letters are in the log too.
        logger.heard += static_cast<char>(p[1]);
        switch (p[1]) {
        case 'S':
            return core.Ack({static_cast<uint8_t>(logger.status), static_cast<uint8_t>(logger.status >> 8)});
        case 'B':
            // A refused start has an answer of its own, with two bytes ahead of the NAK pair.
            if (logger.refuseStart)
                return core.Send({0x02, 0x00, kNak, kNak});
            return core.Ack();
        case 'E':
            logger.status = 0;
            return core.Ack();
        case 'M':
        case 'T':
            return core.Ack();
        case 'L':
            return core.Ack(logger.fileList);
        case 'F': {
            // Two 64-bit sizes, each as two 32-bit words with the low one first: 0x100000002 goes
            // out as 2, then 1.
            std::vector<uint8_t> space(16);
            WriteU32(&space[0], static_cast<uint32_t>(logger.freeBytes));
            WriteU32(&space[4], static_cast<uint32_t>(logger.freeBytes >> 32));
            WriteU32(&space[8], static_cast<uint32_t>(logger.capacity));
            WriteU32(&space[12], static_cast<uint32_t>(logger.capacity >> 32));
            return core.Ack(space);
        }
        default:
            return core.Nak();
        }
    };
}

} // namespace sim
