/*
 * Builds raw wave records field by field, feeds them to CWaveData::Decode and compares the decoded
 * values with ones worked out by hand. A header record opens a burst and fixes how many samples it
 * expects; the sample records after it fill the slots in order of arrival. Sample pressures encode
 * the number given to the record, so a test can tell which record ended up in which slot. A burst
 * closes when its expected samples have arrived, or earlier through FinishBurst.
 */
#include "records/WaveData.h"

#include "records/tests/RecordFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace records;

namespace {

// The raw integers carry fixed scales that the decode test checks: 125 becomes a battery value of
// 12.5, -15 a pitch of -1.5 and 1234 a temperature of 12.34. Only the sample count and the flags
// vary between tests.
std::vector<uint8_t> Header(uint16_t samples, uint8_t flags = 0)
{
    return RecordFixture(0x31, 60)
        .Clock()
        .U16(10, samples)
        .U16(12, 500)
        .U16(14, 125)
        .U16(16, 15000)
        .U16(18, 900)
        .S16(20, -15)
        .S16(22, 25)
        .U16(24, 1000)
        .U16(26, 2000)
        .S16(28, 1234)
        .U16(30, 512)
        .U8(32, 7)
        .U16(44, 100)
        .U16(46, 200)
        .U16(54, 150)
        .U8(56, flags)
        .Build();
}

// Sample n carries pressure n mdbar.
std::vector<uint8_t> Sample(int n, uint8_t id = 0x30)
{
    RecordFixture f(id, 24);
    // Id 0x36 puts its own values at offsets 2, 8 and 9, where 0x30 has the analog input at 8. The
    // decode test expects -25 as -2.5, 0xFE as the signed -2 and so -0.2, and 3 as 0.3.
    if (id == 0x36)
        f.DataInSizeField().S16(2, -25).U8(8, 0xFE).U8(9, 3);
    else
        f.U16(8, 4321);
    return f.U16(4, 1000)
        .U16(6, 2000)
        .S16(10, static_cast<int16_t>(n))
        .S16(12, 100)
        .U16(16, 3000)
        .U8(18, 50)
        .U8(21, 9)
        .Build();
}

struct Burst {
    Burst(bool repeat)
    {
        w->m_headFrequency = 1000000.0;
        w->m_beamAngle = 25.0;
        w->m_repeatInvalid = repeat;
    }
    // Passes on Decode's result, which is not the validity of the sample: a record fed with valid
    // set to false can return true and still count as invalid.
    bool Feed(const std::vector<uint8_t>& r, bool valid = true)
    {
        return w->Decode(nullptr, r.data(), r.size(), valid);
    }
    // The initializer runs before the constructor body, which already writes through w.
    std::unique_ptr<CWaveData> w = std::make_unique<CWaveData>();
};

} // namespace

TEST(CWaveData, RoundsTheAnnouncedSamplesToWholeBursts)
{
    struct Case {
        uint16_t announced;
        int expected;
    };
    // From 512 up the count drops to 512, 1024 or 2048, so 1023 gives 512 and 3000 gives 2048. A
    // shorter burst such as 300 keeps its count, and 0 stays 0.
    const Case cases[] = {{1500, 1024}, {2048, 2048}, {3000, 2048}, {300, 300}, {1024, 1024},
                          {1025, 1024}, {513, 512},   {1023, 512},  {512, 512}, {0, 0}};
    for (const auto& c : cases) {
        Burst b(false);
        ASSERT_TRUE(b.Feed(Header(c.announced)));
        EXPECT_EQ(b.w->m_expectedSamples, c.expected) << c.announced;
    }
}

TEST(CWaveData, DecodesTheBurstHeaderAndItsSamples)
{
    Burst b(false);
    b.w->m_analogInput2Kind = 3;
    ASSERT_TRUE(b.Feed(Header(4, 0x06)));
    const CWaveData& w = *b.w;
    EXPECT_EQ(w.m_time.wYear, 2005);
    EXPECT_NEAR(w.m_cellPosition, 500 * 100 * 0.02288818359375, 1e-9);
    EXPECT_DOUBLE_EQ(w.m_battery, 12.5);
    EXPECT_DOUBLE_EQ(w.m_heading, 90.0);
    EXPECT_DOUBLE_EQ(w.m_pitch, -1.5);
    // Raw 1000 and 2000 give 1.0 and 2.0; the two bits set in 0x06 add 65.535 to these limits,
    // which reaches past what 16 bits hold.
    EXPECT_DOUBLE_EQ(w.m_minPressure, 1.0 + 65.535);
    EXPECT_DOUBLE_EQ(w.m_maxPressure, 2.0 + 65.535);
    EXPECT_DOUBLE_EQ(w.m_temperature, 12.34);
    EXPECT_NEAR(w.m_cellSize, 750.0 / (1e6 * 4 / 255) * 2.0, 1e-12);
    EXPECT_NEAR(w.m_cellPositionSlant, 500 * 0.02288818359375 * std::cos(25 * M_PI / 180), 1e-12);
    EXPECT_NEAR(w.m_surfaceWindow[0], 200 * 0.02390625, 1e-12);
    EXPECT_DOUBLE_EQ(w.m_distanceOffset, 1.5);
    EXPECT_EQ(w.m_noise[0], 7);
    EXPECT_DOUBLE_EQ(w.m_timeStep, 0.1);

    ASSERT_TRUE(b.Feed(Sample(1)));
    ASSERT_TRUE(b.Feed(Sample(2, 0x36)));
    const WaveSample& s0 = w.m_samples[0];
    EXPECT_DOUBLE_EQ(s0.pressure, 0.001);
    EXPECT_DOUBLE_EQ(s0.velocity[0], 0.1);
    EXPECT_EQ(s0.amplitude[0], 50);
    EXPECT_EQ(s0.quality, 9);
    // The header's distance offset of 1.5 is added here: raw 1000 gives 1.0 + 1.5 and raw 3000
    // gives 3.0 + 1.5.
    EXPECT_DOUBLE_EQ(s0.distance1, 2.5);
    EXPECT_DOUBLE_EQ(s0.distance3, 4.5);
    EXPECT_EQ(s0.analogInput, 4321);
    EXPECT_EQ(s0.valid, 1);
    const WaveSample& s1 = w.m_samples[1];
    EXPECT_EQ(s1.analogInput, 0);
    EXPECT_DOUBLE_EQ(s1.extraValue, -2.5);
    EXPECT_DOUBLE_EQ(s1.furtherValues[0], -0.2);
    EXPECT_DOUBLE_EQ(s1.furtherValues[1], 0.3 * 1.0);
    EXPECT_EQ(w.m_sampleIndex, 2);

    // With flag bit 6 the cell geometry comes in plain units; bit 0 doubles the step.
    ASSERT_TRUE(b.Feed(Header(4, 0x41)));
    EXPECT_DOUBLE_EQ(w.m_cellPosition, 50.0);
    // Raw 512 now reads as thousandths, where the first header turned it into the factor 2.0 and a
    // size of about 0.0956.
    EXPECT_DOUBLE_EQ(w.m_cellSize, 0.512);
    EXPECT_DOUBLE_EQ(w.m_timeStep, 0.2);
    // A header starts over: the index and the valid mark left by the samples above are cleared.
    EXPECT_EQ(w.m_sampleIndex, 0);
    EXPECT_EQ(w.m_samples[0].valid, 0);

    // A head frequency not set yet gives no cell size, not an infinite one.
    b.w->m_headFrequency = 0.0;
    ASSERT_TRUE(b.Feed(Header(4)));
    EXPECT_EQ(w.m_cellSize, 0.0);
}

TEST(CWaveData, CompletesShortBurstsByRepetitionWithinFivePercent)
{
    struct Case {
        bool repeat;
        int received, invalidBefore;
        bool valid;
        int invalidCount;
    };
    const Case cases[] = {
        {true, 980, 0, true, 44},    // 44 missing of 1024, 5 % is 51: repeated
        {true, 980, 60, false, 104}, // repeated, but more than 10 % invalid in all
        {true, 960, 0, false, 64},   // 64 missing
        {false, 960, 0, true, 64},   // without repetition a short burst stays valid
    };
    for (const auto& c : cases) {
        Burst b(c.repeat);
        ASSERT_TRUE(b.Feed(Header(1024)));
        for (int i = 0; i < c.received; ++i)
            b.Feed(Sample(i + 1), i >= c.invalidBefore);
        // Fewer than the 1024 expected samples have arrived, so the burst is still open and has to
        // be closed by hand.
        b.w->FinishBurst();
        EXPECT_EQ(b.w->m_finished, 1);
        EXPECT_EQ(b.w->m_valid, c.valid) << c.received << " " << c.invalidBefore;
        EXPECT_EQ(b.w->m_invalidCount, c.invalidCount) << c.received << " " << c.invalidBefore;
        if (c.repeat && c.valid) {
            // Record 980, the last one received, fills the gap up to slot 1023. The filled slots
            // stay marked invalid, which is how 1024 - 980 gives the count of 44.
            EXPECT_DOUBLE_EQ(b.w->m_samples[1023].pressure, 0.980);
            EXPECT_EQ(b.w->m_samples[1023].valid, 0);
        }
    }
}

TEST(CWaveData, InvalidSamplesKeepTheirSlots)
{
    Burst b(true);
    ASSERT_TRUE(b.Feed(Header(4)));
    ASSERT_TRUE(b.Feed(Sample(1)));
    auto broken = Sample(2);
    broken[10] ^= 0xFF; // the checksum no longer matches
    // Decode refuses the record but still uses up its slot, so later samples do not move forward.
    EXPECT_FALSE(b.Feed(broken));
    ASSERT_TRUE(b.Feed(Sample(3), false));
    ASSERT_TRUE(b.Feed(Sample(4)));
    const CWaveData& w = *b.w;
    EXPECT_EQ(w.m_finished, 1);
    EXPECT_EQ(w.m_invalidCount, 2);
    EXPECT_DOUBLE_EQ(w.m_samples[1].pressure, 0.001); // repeated from slot 0
    EXPECT_EQ(w.m_samples[1].valid, 0);
    EXPECT_DOUBLE_EQ(w.m_samples[3].pressure, 0.004); // the fourth sample in the fourth slot

    // After the burst, samples are ignored until the next header.
    ASSERT_TRUE(b.Feed(Sample(5, 0x36)));
    EXPECT_EQ(w.m_sampleIndex, 4);
    ASSERT_TRUE(b.Feed(Header(4)));
    ASSERT_TRUE(b.Feed(Sample(6, 0x36)));
    EXPECT_EQ(w.m_sampleIndex, 1);
}

TEST(CWaveData, SamplesWithoutRoomAreIgnored)
{
    Burst before(false);
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(before.Feed(Sample(i)));
    EXPECT_EQ(before.w->m_sampleIndex, 0);

    Burst empty(true);
    // With no samples announced there is no slot to fill, even with repetition switched on.
    ASSERT_TRUE(empty.Feed(Header(0)));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(empty.Feed(Sample(i)));
    EXPECT_EQ(empty.w->m_sampleIndex, 0);

    Burst full(false);
    ASSERT_TRUE(full.Feed(Header(5000)));
    for (int i = 0; i < 2100; ++i)
        ASSERT_TRUE(full.Feed(Sample(i)));
    // The announced 5000 is cut to 2048, so the last 52 of the 2100 samples are dropped while
    // Decode still returns true.
    EXPECT_EQ(full.w->m_sampleIndex, 2048);
    EXPECT_EQ(full.w->m_finished, 1);
    EXPECT_EQ(full.w->m_valid, 1);
}
