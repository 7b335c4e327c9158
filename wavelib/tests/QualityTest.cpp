/*
 * Most tests plant values straight into the shared burst, run one check or calculation on it and
 * compare the flags and fields it leaves behind. The flag table follows a fixed order: reset,
 * plausible values, one change, one check, so that a single cause is tied to a single flag. Other
 * tests look at which parameters turn into the missing value -9, and at the derived tilt, channel
 * separation and directional cut-off. The last one sends a whole burst through configuration,
 * samples, preprocessing and processing to see the fallback take effect.
 */
#include "wavelib/Quality.h"
#include "wavelib/tests/WaveFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using QualityTest = WaveTest;

// Keeps nf, fmin, df and grid1 in agreement, since a check may turn a frequency into an index.
// Index i holds 0.02 + 0.01 * i, so 0.10 Hz sits at index 8. Slots from nf on are left as they
// were.
void Grid(wave::CWaveBurst& b, int nf)
{
    b.nf = nf;
    b.fmin = 0.02;
    b.df = 0.01;
    for (int i = 0; i < nf; ++i)
        b.grid1[i] = static_cast<float>(0.02 + 0.01 * i);
}

// Plausible parameters that pass every range check.
void Good(wave::CWaveBurst& b)
{
    // Leaves errorFlags, the grid and the array geometry alone. A second call therefore restores
    // the parameters after a failed check but does not clear the flags that check raised.
    b.hm0 = 1.5f;
    b.tm02 = 6;
    b.tp = 9;
    b.dirTp = 120;
    b.meanDir = 125;
    b.sprTp = 25;
    b.unidirectivity = 0.8f;
    b.h3 = 1.4f;
    b.t3 = 8;
    b.h10 = 1.8f;
    b.t10 = 8;
    b.hmax = 2.5f;
    b.tmax = 9;
    b.tz = 6;
    b.waterDepth = 20;
    b.surfaceRate = 4;
    b.meanPressure = 19;
}

TEST_F(QualityTest, OneCraftedCasePerFlag)
{
    // craft spoils the plausible burst, check is the one function run on it, and set tells whether
    // flag must be raised or must stay clear.
    struct Case {
        const char* name;
        std::function<void(wave::CWaveBurst&)> craft;
        void (*check)(wave::CWaveBurst&);
        int32_t flag;
        bool set;
    };
    const Case cases[] = {
        {"mean pressure 0.8 m is shallow", [](auto& b) { b.meanPressure = 0.8f; }, wave::CheckDepth, WaveFlagShallow,
         true},
        {"mean pressure 1 m is not", [](auto& b) { b.meanPressure = 1.0f; }, wave::CheckDepth, WaveFlagShallow, false},
        {"a pressure transform of nothing is a low signal",
         [](auto& b) {
             // A lone 0.1 among 512 transform values averages 0.1 / 512, about 0.0002. Rows of
             // channelRe start at 1 for the first channel, so row 2 belongs to the second of the
             // two.
             b.sampleCount = 512;
             b.channelCount = 2;
             b.channelRe[2][5] = 0.1f; // mean 0.0002
         },
         wave::CheckLowSignal, WaveFlagLowPressureSignal, true},
        {"an all-zero pressure spectrum is flat", [](auto& b) { Grid(b, 40); }, wave::CheckFlatSpectrum,
         WaveFlagFlatSpectrum, true},
        {"a peaked spectrum is not flat",
         [](auto& b) {
             // Same grid as the all-zero case, so the single value of 1.0 is all that separates
             // the two outcomes.
             Grid(b, 40);
             b.pressureElevation[10] = 1.0f;
         },
         wave::CheckFlatSpectrum, WaveFlagFlatSpectrum, false},
        {"Tp 0.4 s is out of range", [](auto& b) { b.tp = 0.4f; }, wave::CheckParameterRanges, WaveFlagParameterRange,
         true},
        {"Hm0 not a number", [](auto& b) { b.hm0 = std::nanf(""); }, wave::CheckParameterRanges, WaveFlagParameterRange,
         true},
        {"H1/10 of 10 m in 7 m water",
         [](auto& b) {
             // The heights stay in their natural order, 4 below 10 below 12, while h10 and hmax
             // both exceed the 7 m depth.
             b.h10 = 10;
             b.hmax = 12;
             b.waterDepth = 7;
             b.h3 = 4;
         },
         wave::CheckSurfaceParameters, WaveFlagSurfaceParameters, true},
        {"plausible surface parameters", [](auto&) {}, wave::CheckSurfaceParameters, WaveFlagSurfaceParameters, false},
        {"half a wavelength at the peak below the channel separation",
         [](auto& b) {
             // The peak is at 1 / 10 = 0.1 Hz, and (0.1 - 0.02) / 0.01 gives index 8. Half the
             // wavelength there is pi / 0.2 = 15.7 m, well short of the 30 m between the channels.
             Grid(b, 40);
             b.arrayChannels = 2;
             b.channelPosition[1][0] = 30;
             b.tp = 10;              // grid index 8
             b.waveNumber[8] = 0.2f; // half wavelength 15.7 m
         },
         wave::CheckAliasing, WaveFlagAliasing, true},
        {"a peak off the grid is not tested",
         [](auto& b) {
             // The peak of 0.01 Hz would fall at index -1. The wave number at index 0 is one that
             // would alias, so clamping the index to 0 instead of skipping the test would raise
             // the flag and fail here.
             Grid(b, 40);
             b.arrayChannels = 2;
             b.channelPosition[1][0] = 30;
             b.tp = 100; // below fmin
             b.waveNumber[0] = 0.2f;
         },
         wave::CheckAliasing, WaveFlagAliasing, false},
        {"a monotonically rising pressure spectrum",
         [](auto& b) {
             Grid(b, 40);
             for (int i = 0; i < 40; ++i)
                 b.pressureElevation[i] = 0.01f * i;
         },
         wave::CheckNeverDecreasing, WaveFlagNeverDecreasing, true},
        {"600 kHz with the surface at 62.1 m",
         [](auto& b) {
             // The highest surface is the mean plus half of hmax: 61.5 + 1.2 / 2 = 62.1 m. The
             // mean alone is lower, so hmax has to be set as well.
             b.frequency = 600000.0f;
             b.surfaceMean = 61.5f;
             b.hmax = 1.2f;
         },
         wave::CheckRangeLimit, WaveFlagRangeLimit, true},
        {"600 kHz with the surface at 40 m",
         [](auto& b) {
             b.frequency = 600000.0f;
             b.surfaceMean = 40;
         },
         wave::CheckRangeLimit, WaveFlagRangeLimit, false},
        {"pitch 8 and roll 7 degrees",
         [](auto& b) {
             // Neither angle reaches 10 degrees alone, but together they make about 10.6. The next
             // case combines to about 7.1, which puts the limit between the two.
             b.pitch = 8;
             b.roll = 7;
         },
         wave::CheckTilt, WaveFlagTilt, true},
        {"pitch 5 and roll 5 degrees",
         [](auto& b) {
             b.pitch = 5;
             b.roll = 5;
         },
         wave::CheckTilt, WaveFlagTilt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flags and arrays of the previous case, which Good does not touch. The crafted
        // change comes after Good, or it would be overwritten.
        wave::ResetBurst();
        auto& b = Burst();
        Good(b);
        c.craft(b);
        c.check(b);
        EXPECT_EQ((b.errorFlags & c.flag) != 0, c.set);
        // No other flag may appear, so a check that raises a neighbour's flag fails even when its
        // own is right.
        EXPECT_EQ(b.errorFlags & ~c.flag, 0);
    }
}

TEST_F(QualityTest, InvalidParametersBecomeMissing)
{
    auto& b = Burst();
    Good(b);
    b.tp = 0.4f;
    wave::CheckParameterRanges(b);
    // One bad value takes its whole group with it: tp is out of range, and the four direction
    // parameters become missing too. Hm0 does not depend on the peak and is kept.
    for (float v : {b.tp, b.dirTp, b.meanDir, b.sprTp, b.unidirectivity})
        EXPECT_EQ(v, -9.0f);
    EXPECT_EQ(b.hm0, 1.5f);

    Good(b);
    b.h10 = 10;
    b.waterDepth = 7;
    // Set to 1 first so that the drop to 0 below is the work of the check.
    b.surfaceUsable = 1;
    wave::CheckSurfaceParameters(b);
    for (float v : {b.h3, b.t3, b.h10, b.t10, b.hmax, b.tmax, b.tz})
        EXPECT_EQ(v, -9.0f);
    EXPECT_EQ(b.surfaceUsable, 0);
}

TEST_F(QualityTest, TiltAndCutOff)
{
    auto& b = Burst();
    b.pitch = 8;
    b.roll = 7;
    wave::CheckTilt(b);
    EXPECT_NEAR(b.tilt, 10.6, 0.05);

    Grid(b, 30);
    b.arrayChannels = 3;
    // The first channel is sqrt(1.7^2 + 3^2) = 3.45 from each of the others, which are 3.4 apart.
    // The separation is the smallest pair distance, so 3.4 is expected.
    const float positions[3][2] = {{0, 2}, {1.7f, -1}, {-1.7f, -1}};
    for (int c = 0; c < 3; ++c) {
        b.channelPosition[c][0] = positions[c][0];
        b.channelPosition[c][1] = positions[c][1];
    }
    EXPECT_NEAR(wave::ChannelSeparation(b), 3.4, 1e-5); // the last two channels
    for (int i = 0; i < 30; ++i)
        b.waveNumber[i] = 0.1f * (i + 1); // half wavelength pi / k
    wave::DirectionalCutOff(b);
    // The first index whose half wavelength is below the separation. pi / 3.4 / 0.1 = 9.24 rounds
    // up to 10, less one is index 9: k = 1.0 gives 3.14 m, while index 8 with k = 0.9 still gives
    // 3.49 m.
    const int expect = static_cast<int>(std::ceil(3.141592653589793 / 3.4 / 0.1)) - 1;
    EXPECT_EQ(b.cutOffIndex, expect);
    EXPECT_FLOAT_EQ(b.cutOffFrequency, b.grid1[expect]);

    // With zero wave numbers no cut-off exists, so the index lies beyond the 30 grid points and
    // the frequency is missing.
    std::fill(b.waveNumber, b.waveNumber + 30, 0.0f); // nothing analysed
    wave::DirectionalCutOff(b);
    EXPECT_EQ(b.cutOffIndex, 200);
    EXPECT_EQ(b.cutOffFrequency, -9.0f);
}

TEST_F(QualityTest, AMissingSurfaceTrackFallsBackToPuv)
{
    WaveProcPar proc = Par(WaveMethodSuv);
    proc.selection = WaveSelectionSurface;
    Configure(Config(), proc);
    StartBurst(1024);
    // The distance reads zero for the first 100 of 1024 samples, while the pressure stays good
    // throughout. The burst is therefore accepted, but its surface track is not usable.
    Feed(
        1024, [](int i) { return 10.0f + 0.2f * static_cast<float>(std::sin(0.7 * i)); },
        [](int i) { return i < 100 ? 0.0f : 10.0f; });
    ASSERT_EQ(PreProcess()->accepted, 1);
    ASSERT_EQ(Burst().surfaceUsable, 0);
    ASSERT_EQ(QZProcess(), 1);
    WavePar par{};
    QZGetWavePar(&par);
    EXPECT_NE(par.errorFlags & WaveFlagSurfaceMissing, 0);
    EXPECT_EQ(par.h3, -9.0f);
    EXPECT_EQ(par.tz, -9.0f);
    EXPECT_EQ(Burst().workingMethod, WaveMethodPuv);
}

} // namespace
