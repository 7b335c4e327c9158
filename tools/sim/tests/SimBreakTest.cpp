#include "tools/sim/SimInstrument.h"

#include "link/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

using namespace devlink::protocol;

class Breaks : public testing::Test {
protected:
    // What the instrument answers to `text`, said at once.
    std::string Answer(const std::string& text)
    {
        now += 300; // never the rest of an earlier command
        instrument.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
        const auto due = instrument.TakeDue(now);
        return {due.begin(), due.end()};
    }
    std::string SoftBreak() { return Answer(std::string(kSoftBreakPrefix) + ProtocolConstants{}.softBreakConfirm); }
    static std::string Ack(std::string data = {}) { return data + "\x06\x06"; }
    static std::string State(int16_t state) { return Ack({static_cast<char>(state), '\0'}); }

    CSimInstrument instrument;
    uint32_t now = 1000;
};

// A break, in whatever mode but the boot loader, leaves the instrument
// waiting for "MC", "RM" or "CO"; until then it takes nothing else.
TEST_F(Breaks, EveryBreakWaitsForItsConfirmation)
{
    struct Case {
        int16_t before;
        std::string confirm;
        int16_t after;
    };
    const Case cases[] = {
        {kStateCommand, "MC", kStateCommand},       {kStateCommand, "RM", kStateDataRetrieval},
        {kStateDataRetrieval, "MC", kStateCommand}, {kStateMeasuring, "CO", kStateMeasuring},
        {kStateMeasuring, "MC", kStateCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm + " after state " + std::to_string(c.before));
        instrument.SetState(c.before);
        EXPECT_EQ(SoftBreak(), Ack("\r\nConfirm:"));
        EXPECT_EQ(Answer("II"), State(kStateConfirmation));
        for (const char* refused : {"ID", "GA", "RF", "BR55"})
            EXPECT_EQ(Answer(refused), "\x15\x15") << refused;
        EXPECT_EQ(instrument.GetState(), kStateConfirmation);
        EXPECT_EQ(Answer(c.confirm), Ack());
        EXPECT_EQ(instrument.GetState(), c.after);
    }
}

TEST_F(Breaks, TheBootLoaderStaysItself)
{
    instrument.SetState(kStateBootLoader);
    EXPECT_EQ(SoftBreak(), Ack("\r\nBoot loader mode"));
    EXPECT_EQ(instrument.GetState(), kStateBootLoader);
}

} // namespace
} // namespace sim
