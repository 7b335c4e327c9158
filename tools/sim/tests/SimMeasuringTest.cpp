/*
 * Checks the measuring stream without a thread or a real clock. The streaming tests set the
 * instrument through Edit, send a start command as text, and then step `now` by a millisecond at a
 * time while collecting what falls due. Profiles are counted from the number of bytes, so the
 * configuration must stay the same while a count runs. The last test needs no time and compares
 * the record builders directly.
 */
#include "tools/sim/SimInstrument.h"

#include "instrument/DataStructure.h"
#include "link/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace sim {
namespace {

using namespace devlink::protocol;
using Measuring = CSimCore::Measuring;

// The instrument on a line of our own making: the test sets the time.
class Stream : public testing::Test {
protected:
    // Only hands the text over. The answer stays queued and comes out with the next TakeDue, among
    // the profiles.
    void Say(const std::string& text)
    {
        instrument.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
    }
    // The profiles that went out from now until `until`, a millisecond at a
    // time; an acknowledge among them is shorter than a profile.
    int ProfilesUntil(uint32_t until)
    {
        size_t bytes = 0;
        // `until` itself is not stepped, so callers add 1 to include a profile due right at the
        // end. `now` stays there, and the next call goes on from it.
        for (; now < until; ++now)
            bytes += instrument.TakeDue(now).size();
        // Whole-number division drops the acknowledge: 2 bytes and ten profiles count as 10.
        return static_cast<int>(bytes / ProfileBytes());
    }
    size_t ProfileBytes()
    {
        return instrument.Edit([](CSimCore& core) { return WholeProfile(core, 0).size(); });
    }
    void WithProfileInterval(uint16_t seconds)
    {
        // Word 38 is the one MeasuringIntervalMs reads, and it does so only while intervalMs is
        // kPlanInterval; both must be set.
        instrument.Edit([seconds](CSimCore& core) {
            core.image.SetUserWord(38, seconds);
            core.measuring.intervalMs = Measuring::kPlanInterval;
        });
    }

    CSimInstrument instrument;
    uint32_t now = 1000;
};

TEST_F(Stream, AnEndlessStartMeasuresAtThePlansIntervalTimeCompressed)
{
    struct Case {
        uint16_t seconds;
        double compression;
        uint32_t spanMs;
        int profiles;
    };
    // Profiles are the span divided by the compressed interval: 1 s at 60 is 16.67 ms, which fits
    // 3600 times into 60,000 ms; 300 s at 300 is 1 s, which fits ten times into 10,000 ms.
    const Case cases[] = {
        {1, 1.0, 10'000, 10},
        {1, 60.0, 60'000, 3600}, // an hour of one-second profiles in a minute
        {300, 300.0, 10'000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        instrument.SetState(kStateCommand);
        WithProfileInterval(c.seconds);
        instrument.Edit([&](CSimCore& core) {
            core.measuring.records = Measuring::kEndless;
            core.measuring.compression = c.compression;
        });
        Say("ST");
        const uint32_t start = now;
        EXPECT_EQ(ProfilesUntil(start + c.spanMs + 1), c.profiles);
        EXPECT_EQ(instrument.Edit([](CSimCore& core) { return core.measuring.sent; }),
                  static_cast<uint32_t>(c.profiles));
        EXPECT_EQ(instrument.GetState(), kStateMeasuring);
        // Ends the endless stream, and the break's answer is taken out so that it does not count
        // in the next case.
        instrument.LineBreak(now);
        instrument.TakeDue(now);
    }
}

TEST_F(Stream, ABreakHoldsTheStreamAndContinueTakesItUpWithoutABacklog)
{
    WithProfileInterval(1);
    instrument.Edit([](CSimCore& core) { core.measuring.records = Measuring::kEndless; });
    Say("ST");
    // Due 1000, 2000 and 3000 ms after the start; the extra millisecond takes in the third.
    EXPECT_EQ(ProfilesUntil(now + 3001), 3);
    instrument.LineBreak(now);
    EXPECT_EQ(instrument.GetState(), kStateConfirmation);
    EXPECT_EQ(ProfilesUntil(now + 60'000), 0); // a minute in the confirmation state
    Say("CO");
    // The first profile comes a full second after "CO", so two fit here. Had the pause left a
    // backlog, some sixty more would come out.
    EXPECT_EQ(ProfilesUntil(now + 2001), 2);
}

TEST_F(Stream, AFixedCountEndsAndTheLogHoldsWhatWasSaid)
{
    instrument.Edit([](CSimCore& core) {
        core.measuring.records = 4;
        core.measuring.intervalMs = 10;
    });
    instrument.ClearHeard();
    Say("ST");
    std::vector<uint8_t> line;
    // Four profiles 10 ms apart are done early in this second; the rest of it would show any that
    // came after the count.
    for (const uint32_t end = now + 1000; now < end; ++now) {
        const auto due = instrument.TakeDue(now);
        line.insert(line.end(), due.begin(), due.end());
    }
    EXPECT_EQ(line.size(), 2 + 4 * ProfileBytes()); // the acknowledge and four profiles
    EXPECT_EQ(instrument.GetSaid(), line);
    EXPECT_FALSE(instrument.Edit([](CSimCore& core) { return core.measuring.streaming; }));
}

// The calibrations' stream: a sensor record, then a profile that the link
// reads under the configuration, carrying the same pressure.
TEST_F(Stream, TheSensorsProfileIsOneOfTheConfiguration)
{
    // Two cell counts give profiles of different sizes, so a sensor stream with a fixed layout
    // would fail one of them.
    for (const uint16_t cells : {1, 20}) {
        SCOPED_TRACE(cells);
        const auto [records, whole, pressure] = instrument.Edit([cells](CSimCore& core) {
            core.image.SetUserWord(34, cells);
            core.sensors.stream = true;
            core.sensors.depth = 3.25;
            return std::tuple{SensorStream(core, 0), WholeProfile(core, 0).size(), PressureReading(core)};
        });
        ASSERT_EQ(records.size(), 2u);
        const auto& profile = records[1];
        EXPECT_EQ(profile[1], 0x20);
        EXPECT_EQ(profile.size(), whole);
        // The pressure is split into a high byte at 24 and a low word at 26, in thousandths of a
        // dbar: a depth of 3.25 gives 3250.
        EXPECT_EQ(profile[24] << 16 | instrument::ReadU16(&profile[26]), pressure);
        EXPECT_EQ(pressure, 3250);
        // The last word is the checksum of all the words before it, hence the word count less one.
        EXPECT_EQ(instrument::ReadU16(&profile[profile.size() - 2]),
                  instrument::CalcChecksum(profile.data(), profile.size() / 2 - 1));
    }
}

} // namespace
} // namespace sim
