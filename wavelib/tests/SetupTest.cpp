/*
 * Covers the calls around the processing proper: what the setters clamp and write back, what a new
 * header clears, and how the getters scale, bound or mark their output. The tests call the public
 * functions and then inspect both the caller's struct and the shared burst, because a clamped
 * value has to agree in the two places. Several tests fill the burst by hand in place of running
 * the processing, so that the expected output can be worked out directly.
 */
#include "wavelib/tests/WaveFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

using SetupTest = WaveTest;

TEST_F(SetupTest, ProcessingParametersAreClampedAndWrittenBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // in is what the caller passes. The fields after it are the values expected back in the same
    // struct, followed by the point counts of the two grids in the burst.
    struct Case {
        const char* name;
        int type, code;
        WaveProcPar in;
        int method, mask, bins;
        float fmin, fmax, fmin2, fmax2, df;
        int band1, nf, nf2;
    };
    // A grid has the whole steps between its limits plus one point: 0.05 to 0.4 by 0.01 is 35
    // steps, so 36 points. With df 0.001 the cap of 200 points pulls fmax back to 0.02 + 199 *
    // 0.001 = 0.219, and 400 points put fmax2 at 0.419. Zero or NaN limits take defaults, and the
    // upper ones depend on the sampling code. Direction bins are held within 0 to 90, so 120
    // becomes 90 and -4 becomes 0.
    const Case cases[] = {
        {"all zero, code 1", 3, 1, {}, 0, 0, 0, 0.02f, 0.49f, 0.02f, 0.99f, 0.01f, 32, 47, 98},
        {"all zero, code 0", 3, 0, {}, 0, 0, 0, 0.02f, 0.375f, 0.02f, 0.75f, 0.01f, 32, 36, 74},
        {"df 0.001 caps grid 1 at 200",
         3,
         2,
         {1, 0.02f, 0.99f, 0.02f, 1.5f, 0.001f, 0, 0, 16, 600, 0, 7, 72, 0, 0, {}},
         1,
         7,
         72,
         0.02f,
         0.219f,
         0.02f,
         0.419f,
         0.001f,
         16,
         200,
         400},
        {"method 4 with mask 3 becomes MLM over mask 7",
         3,
         2,
         {4, 0.02f, 0.5f, 0.02f, 1.0f, 0.01f, 0, 0, 32, 32, 0, 3, 120, 0, 0, {}},
         3,
         7,
         90,
         0.02f,
         0.5f,
         0.02f,
         1.0f,
         0.01f,
         32,
         49,
         99},
        {"type 16 keeps method 4 with mask 7 and ties grid 2 to grid 1",
         16,
         2,
         {4, 0.05f, 0.4f, 0.02f, 1.5f, 0.01f, 0, 0, 32, 32, 0, 7, -4, 0, 0, {}},
         4,
         7,
         0,
         0.05f,
         0.4f,
         0.02f,
         0.4f,
         0.01f,
         32,
         36,
         39},
        {"an inverted or unreadable grid keeps one point",
         3,
         2,
         {1, 0.02f, nan, 1.5f, 0.5f, 0.01f, 0, 0, 32, 32, 0, 7, 72, 0, 0, {}},
         1,
         7,
         72,
         0.02f,
         0.99f,
         1.5f,
         0.5f,
         0.01f,
         32,
         98,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::ResetBurst();
        WaveInstrumentConfig config = Config(c.type, c.code);
        // The configuration must come first, because the clamping depends on the instrument type
        // and sampling code.
        QZSetInstrumentConfig(&config);
        // A copy, since the call overwrites its argument with the clamped values.
        WaveProcPar par = c.in;
        QZSetProcPar(&par);
        EXPECT_EQ(par.method, c.method);
        EXPECT_EQ(par.channelMask, c.mask);
        EXPECT_EQ(par.directionBins, c.bins);
        EXPECT_NEAR(par.fmin, c.fmin, 1e-6);
        EXPECT_NEAR(par.fmax, c.fmax, 1e-6);
        EXPECT_NEAR(par.fmin2, c.fmin2, 1e-6);
        EXPECT_NEAR(par.fmax2, c.fmax2, 1e-6);
        EXPECT_NEAR(par.df, c.df, 1e-9);
        EXPECT_EQ(par.bandWidth1, c.band1);
        EXPECT_EQ(Burst().nf, c.nf);
        EXPECT_EQ(Burst().nf2, c.nf2);
        EXPECT_NEAR(Burst().grid1[c.nf - 1], c.fmin + (c.nf - 1) * c.df, 1e-5);
        // The slot after the last point must be zero. With 200 points there is no such slot, so
        // the index stays at 199 and the value is compared with itself.
        EXPECT_EQ(Burst().grid1[c.nf < 200 ? c.nf : 199], c.nf < 200 ? 0.0f : Burst().grid1[199]);
    }
}

TEST_F(SetupTest, HeaderClampsTheSampleCountAndWritesItBack)
{
    // From 512 up, a count drops to the nearest of 512, 1024 or 2048 that does not exceed it, so
    // 2047 loses almost half its samples. Smaller counts such as 300 pass unchanged, and 0 is
    // accepted too.
    const struct {
        int in, out;
    } cases[] = {{2048, 2048}, {2047, 1024}, {1025, 1024}, {1024, 1024}, {513, 512},
                 {512, 512},   {300, 300},   {5000, 2048}, {0, 0}};
    for (const auto& c : cases) {
        WaveHeader h{};
        h.samples = static_cast<uint16_t>(c.in);
        EXPECT_EQ(QZSetWaveHeader(&h), 1);
        EXPECT_EQ(h.samples, c.out) << c.in;
        EXPECT_EQ(Burst().sampleCount, c.out);
    }
}

TEST_F(SetupTest, HeaderStartsABurstAfresh)
{
    Configure(Config(), Par());
    StartBurst(512);
    WaveSample s = Sample(10.0f);
    s.amplitude[1] = 3; // low amplitude
    QZSetWaveSample(&s);
    // Proves that there is a flag to clear; otherwise the zero checks below could pass without the
    // second header doing anything.
    ASSERT_NE(Burst().errorFlags, 0);
    StartBurst(512);
    EXPECT_EQ(Burst().errorFlags, 0);
    EXPECT_EQ(Burst().receivedCount, 0);
    EXPECT_EQ(Burst().invalidCount, 0);
}

TEST_F(SetupTest, VersionIsABoundedCopy)
{
    struct Case {
        int32_t length;
        int written;
        const char* expect;
    };
    // A short length cuts the text and adds no terminator, so length 2 yields just the two
    // characters. A longer one is padded with zeros up to the length. 0x10004 keeps 4 in its low
    // 16 bits, and negative lengths write nothing.
    const Case cases[] = {
        {2, 2, "3."}, {4, 4, "3.38"}, {16, 16, "3.38\0\0\0\0\0\0\0\0\0\0\0\0"},
        {0, 0, ""},   {-3, 0, ""},    {0x10004, 4, "3.38"}, // only the low half of the slot counts
    };
    for (const Case& c : cases) {
        char buffer[20];
        // The filler shows where writing stopped: the byte right after the expected output must
        // still be '#'. The buffer of 20 leaves room for that byte after the longest case of 16.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(QZGetQzWaveBaseVer(buffer, c.length), 0);
        EXPECT_EQ(std::memcmp(buffer, c.expect, static_cast<size_t>(c.written)), 0) << c.length;
        EXPECT_EQ(buffer[c.written], '#') << c.length;
    }
}

TEST_F(SetupTest, ScaledSpectraRecoverTheSpectrumAndSurviveCalmOrNegativeValues)
{
    Configure(Config(), Par());
    auto& b = Burst();
    // A ramp gives each index its own value and puts the maximum at the last point, which sets the
    // multiplier.
    for (int i = 0; i < b.nf; ++i) {
        b.spectrumUsed[i] = 0.01f * static_cast<float>(i);
        b.pressureElevation[i] = 0.5f;
        b.velocityElevation[i] = 0.0f; // calm
    }
    b.spectrumUsed[3] = -1.0f;
    b.pressureElevation[2] = -0.25f;

    WaveScaledSpectrum one{};
    QZGetScaledEnergySpec(&one);
    const double top = 0.01 * (b.nf - 1);
    // The multiplier is the spectrum's maximum times 10000, and the values are fractions of that
    // maximum on a scale of 65535. Hence value * multiplier / (65535 * 10000) recovers the
    // density, for example 0.1 at index 10.
    EXPECT_NEAR(one.multiplier, top * 10000, 1.0);
    for (int i : {1, 10, b.nf - 1})
        EXPECT_NEAR(one.values[i] * static_cast<double>(one.multiplier) / (65535.0 * 10000), 0.01 * i, 1e-4);
    EXPECT_EQ(one.values[3], 0);

    WaveScaledSpectra all{};
    QZGetScaledEnergySpecAllType(&all);
    // A spectrum of zeros has no maximum to divide by, so both its multiplier and its values are
    // zero. The surface spectrum, which this test does not fill, behaves the same.
    EXPECT_EQ(all.velocityMultiplier, 0u);
    EXPECT_EQ(all.velocity[5], 0);
    // Each positive pressure value equals the maximum and would scale to 65535, but this getter
    // stops at 65534, unlike the single-spectrum one.
    EXPECT_EQ(all.pressure[0], 65534); // capped
    EXPECT_EQ(all.pressure[2], 0);
    EXPECT_EQ(all.surfaceMultiplier, 0u);
}

TEST_F(SetupTest, ScaledSpectraOfAHugeSpectrumKeepTheLargestMultiplier)
{
    Configure(Config(), Par());
    auto& b = Burst();
    b.spectrumUsed[0] = 1e6f; // 1e10 after the factor 10000: beyond 32 bits
    b.pressureElevation[0] = 1e6f;
    WaveScaledSpectrum one{};
    QZGetScaledEnergySpec(&one);
    EXPECT_EQ(one.multiplier, 0xFFFFFFFFu);
    // The value is still scaled by the true maximum, not by the capped multiplier. A reader who
    // multiplies back therefore gets at most 4294967295 / 10000, about 429497, instead of 1e6.
    EXPECT_EQ(one.values[0], 65535);
    WaveScaledSpectra all{};
    QZGetScaledEnergySpecAllType(&all);
    EXPECT_EQ(all.pressureMultiplier, 0xFFFFFFFFu);
    EXPECT_EQ(all.pressure[0], 65534);
}

TEST_F(SetupTest, SpectraUsedCountStaysInsideTheArray)
{
    Configure(Config(), Par());
    struct Case {
        int32_t selection, low, high, changed;
    };
    // Selections 0 and 1 take their count from countLow, 2 and 3 from countHigh. The unused count
    // is given a different value so that a mix-up shows. A count of 100000 is cut to 400, and a
    // negative one copies nothing.
    const Case cases[] = {{0, 5, 999, 5}, {1, 100000, 0, 400}, {3, 7, -20, 0}, {2, 0, 12, 12}};
    for (const Case& c : cases) {
        // Zeroed for each case, so that the 2.0 entries counted below come from this call alone.
        std::fill(std::begin(Burst().spectrumUsed), std::end(Burst().spectrumUsed), 0.0f);
        WaveSpectraUsed used{};
        used.selection = c.selection;
        used.countLow = c.low;
        used.countHigh = c.high;
        std::fill(std::begin(used.values), std::end(used.values), 2.0f);
        QZSetSpectraUsed(&used);
        int changed = 0;
        for (float v : Burst().spectrumUsed)
            changed += v == 2.0f;
        EXPECT_EQ(changed, c.changed) << c.selection;
    }
}

TEST_F(SetupTest, GettersBeforeAnyBurstReportMissingValues)
{
    WavePar par{};
    QZGetWavePar(&par);
    // Exactly the rejected flag and no other. Integer fields also use -9 for missing, but
    // surfaceFirstScreen stays 0.
    EXPECT_EQ(par.errorFlags, WaveFlagRejected);
    EXPECT_EQ(par.waveCount, -9);
    EXPECT_EQ(par.hm0, -9.0f);
    EXPECT_EQ(par.hmean, -9.0f);
    EXPECT_EQ(par.surfaceFirstScreen, 0);

    WaveBandEst band{};
    band.fLow = 0.05f;
    band.fHigh = 0.2f;
    // The call reports success even without a burst; the caller learns that the values are missing
    // from the flag.
    EXPECT_EQ(QZGetBandEst(&band), 1);
    EXPECT_EQ(band.flag, WaveFlagRejected);
    EXPECT_EQ(band.hm0, -9.0f);
    EXPECT_EQ(band.meanSpread, -9.0f);
}

TEST_F(SetupTest, MeanCurrentByMode)
{
    struct Case {
        float east, north, declination;
        int32_t mode;
        float first, second, third;
    };
    // Mode 0 returns the raw components. Mode 1 returns speed, the direction towards which the
    // current flows and zero; the direction is clockwise from north plus the declination, wrapped
    // into one turn. North -2 with declination 10 gives 180 + 10 = 190, and north 1 with -10 gives
    // 350, not -10.
    const Case cases[] = {
        {0.3f, -0.4f, 0, 0, 0.3f, -0.4f, 0.7f},
        {1, 0, 0, 1, 1, 90, 0},
        {0, 1, 0, 1, 1, 0, 0},
        {0, -2, 10, 1, 2, 190, 0},
        {-1, 0, -10, 1, 1, 260, 0},
        {0, 1, -10, 1, 1, 350, 0},
    };
    for (const Case& c : cases) {
        Burst().meanCurrent[0] = c.east;
        Burst().meanCurrent[1] = c.north;
        Burst().meanCurrent[2] = 0.7f;
        Burst().declination = c.declination;
        // Prefilled with 5, so a slot the call leaves unwritten cannot match the expected value.
        WaveMeanCurrent m{c.mode, {5, 5, 5}};
        QZGetMeanBurstCurrent(&m);
        EXPECT_NEAR(m.value[0], c.first, 1e-5);
        EXPECT_NEAR(m.value[1], c.second, 1e-4);
        EXPECT_NEAR(m.value[2], c.third, 1e-6);
    }
    // An unknown mode leaves the caller's values as they were.
    WaveMeanCurrent other{7, {5, 6, 7}};
    QZGetMeanBurstCurrent(&other);
    EXPECT_EQ(other.value[1], 6.0f);
}

} // namespace
