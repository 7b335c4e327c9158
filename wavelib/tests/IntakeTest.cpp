/*
 * Feeds small made-up bursts through the intake and checks the shared burst state, the
 * pre-processing output and the reported parameters. The order is fixed: configure, set the
 * header, set samples one by one, then pre-process and, in some tests, process. The state behind
 * Burst() outlives a burst, so loops over cases reset it first, while tests of what persists start
 * a new burst without a reset. Inputs are smooth waves with planted faults, so expected values can
 * be worked out by hand.
 */
#include "wavelib/tests/WaveFixture.h"

#include <cmath>

namespace {

using IntakeTest = WaveTest;

constexpr double kPi = 3.141592653589793;

// Makes 37 whole cycles in 1024 samples around 10 m, so the mean over 1024 or 2048 samples is 10
// with no rest from a partial cycle.
float Swell(int i)
{
    return 10.0f + 0.3f * static_cast<float>(std::sin(2 * kPi * 37 * i / 1024.0));
}

// Missing and invalid samples count together against a tenth of the burst. Of 1024 that is 102.4,
// so 102 pass and 103 fail, and 24 missing plus 79 invalid also make 103.
TEST_F(IntakeTest, CompletenessAtTheTenPercentLimit)
{
    struct Case {
        const char* name;
        int n, received, invalid;
        bool accepted;
    };
    const Case cases[] = {
        {"24 missing are filled", 1024, 1000, 0, true},
        {"124 missing reject", 1024, 900, 0, false},
        {"103 invalid reject", 1024, 1024, 103, false},
        {"102 invalid pass", 1024, 1024, 102, true},
        {"missing and invalid together", 1024, 1000, 79, false},
        {"a count the transform cannot take", 300, 300, 0, false},
        {"no samples", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::ResetBurst();
        Configure(Config(), Par());
        StartBurst(c.n);
        for (int i = 0; i < c.received; ++i) {
            // Samples 3, 13, 23 and so on are invalid until c.invalid of them are used up. For 103
            // the last is sample 1023, which just fits into the burst.
            WaveSample s = Sample(Swell(i), 10.0f, i % 10 != 3 || i / 10 >= c.invalid);
            QZSetWaveSample(&s);
        }
        const auto data = PreProcess();
        EXPECT_EQ(data->accepted, c.accepted ? 1 : 0);
        EXPECT_EQ(Burst().accepted, c.accepted);
        EXPECT_EQ(QZProcess(), c.accepted ? 1 : 0);
        // The gap is at the tail and repeats the last received value, here Swell(999) in places
        // 1000 to 1023.
        if (c.received < c.n && c.accepted) {
            for (int i = c.received; i < c.n; ++i)
                ASSERT_EQ(Burst().rawPressure[i], Swell(c.received - 1)) << i;
        }
        // A rejected burst still yields parameters: the rejection flag alone, the -9 marker for
        // the height, and the number of invalid samples in surfaceReplaced.
        if (!c.accepted) {
            WavePar par{};
            QZGetWavePar(&par);
            EXPECT_EQ(par.errorFlags, WaveFlagRejected);
            EXPECT_EQ(par.hm0, -9.0f);
            EXPECT_EQ(par.surfaceReplaced, Burst().invalidCount);
        }
    }
}

TEST_F(IntakeTest, InvalidSamplesRepeatTheirPredecessorAndKeepTheCallersMarker)
{
    Configure(Config(), Par());
    StartBurst(512);
    WaveSample first = Sample(12.0f, 11.0f, false);
    // Nonzero, so the 0 stored below shows that an invalid first sample, having no predecessor, is
    // stored as zeros.
    first.beam1 = 3.0f;
    QZSetWaveSample(&first);
    EXPECT_EQ(first.valid, 0); // the caller's own marker survives
    EXPECT_EQ(Burst().pressure[0], 0.0f);
    EXPECT_EQ(Burst().beam[0][0], 0.0f);
    EXPECT_EQ(Burst().surfacePairs[0], 0.0f);

    WaveSample good = Sample(9.5f, 8.0f);
    // A marker of 7 counts as valid and comes back as 1 in the caller's own struct.
    good.valid = 7;
    good.beam2 = 0.25f;
    QZSetWaveSample(&good);
    EXPECT_EQ(good.valid, 1);
    WaveSample bad = Sample(99.0f, 99.0f, false);
    QZSetWaveSample(&bad);
    EXPECT_EQ(Burst().pressure[2], 9.5f);
    EXPECT_EQ(Burst().beam[1][2], 0.25f);
    // Sample i owns places 2i and 2i + 1, so the third sample fills 4 and 5, and both must read 8
    // m instead of 99.
    EXPECT_EQ(Burst().surfacePairs[4], 8.0f);
    EXPECT_EQ(Burst().surfacePairs[5], 8.0f);
    EXPECT_EQ(Burst().invalidCount, 2);
}

TEST_F(IntakeTest, OffsetsAreAddedToTheStoredSeries)
{
    WaveProcPar par = Par();
    par.pressureOffset = 0.5f;
    // The header's surface-track offset counts only for type 3 at 400 kHz.
    for (float frequency : {400000.0f, 600000.0f}) {
        wave::ResetBurst();
        Configure(Config(3, 2, frequency), par);
        WaveHeader h{};
        h.samples = 512;
        h.surfaceOffset = 2.0f;
        QZSetWaveHeader(&h);
        WaveSample s = Sample(10.0f, 9.0f);
        QZSetWaveSample(&s);
        const float offset = frequency == 400000.0f ? 2.0f : 0.0f;
        // The header offset goes to both series, pressureOffset to the pressure alone: at 400 kHz
        // 10 + 0.5 + 2 = 12.5 and 9 + 2 = 11, at 600 kHz 10.5 and 9.
        EXPECT_EQ(Burst().pressure[0], 10.5f + offset);
        EXPECT_EQ(Burst().surfacePairs[0], 9.0f + offset);
    }
}

// Past the announced 2048 samples QZSetWaveSample goes on counting and checking amplitudes, while
// QZSetWaveSampleSUV ignores the surplus, weak amplitudes included.
TEST_F(IntakeTest, SamplesBeyondTheBurstAreCountedOnlyByThePlainForm)
{
    Configure(Config(), Par());
    StartBurst(2048);
    Feed(2050, Swell);
    EXPECT_EQ(Burst().receivedCount, 2050);
    WaveSample late = Sample(1.0f);
    late.amplitude[0] = 10;
    QZSetWaveSample(&late);
    EXPECT_EQ(Burst().errorFlags & WaveFlagLowAmplitude, WaveFlagLowAmplitude);

    // Starting again must also drop the amplitude flag raised above, or the check for zero flags
    // below would fail.
    StartBurst(2048);
    for (int i = 0; i < 2050; ++i) {
        WaveSampleSUV s{};
        s.valid = 1;
        s.pressure = Swell(i);
        s.velocityU = 0.1f * static_cast<float>(i);
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = i < 2048 ? 100 : 5;
        QZSetWaveSampleSUV(&s);
    }
    EXPECT_EQ(Burst().receivedCount, 2048);
    EXPECT_EQ(Burst().errorFlags, 0);
    EXPECT_FLOAT_EQ(Burst().velocityU[2047], 204.7f);
}

TEST_F(IntakeTest, PressureSpikeIsReplacedByTheMeanOfItsNeighbours)
{
    Configure(Config(), Par(WaveMethodPuv));
    StartBurst(1024);
    const int at = 400;
    // 0.212 is the standard deviation of the swell, 0.3 / sqrt(2), so the spike stands 20
    // deviations or 4.24 m above it.
    Feed(1024, [&](int i) { return i == at ? Swell(i) + 20 * 0.212f : Swell(i); });
    const auto data = PreProcess();
    ASSERT_EQ(data->accepted, 1);
    // The first series of PUV holds the despiked pressure before the detrend.
    EXPECT_NEAR(data->first[at], (Swell(at - 1) + Swell(at + 1)) / 2, 1e-5);
    EXPECT_EQ(data->first[at + 1], Swell(at + 1));
    EXPECT_NEAR(Burst().meanPressure, 10.0f, 1e-3);
    EXPECT_EQ(data->pressure[at + 1], Burst().pressure[at + 1] + Burst().meanPressure);
}

// A second run must not start from the output of the first, or it would take the mean from a
// series that has already been changed.
TEST_F(IntakeTest, SecondPreProcessingGivesTheSameDepth)
{
    Configure(Config(), Par(WaveMethodSuv));
    StartBurst(1024);
    Feed(1024, Swell, Swell);
    const auto once = PreProcess();
    const float depth = Burst().waterDepth;
    const auto twice = PreProcess();
    EXPECT_NEAR(depth, 10.0f, 1e-3);
    EXPECT_EQ(Burst().waterDepth, depth);
    EXPECT_EQ(twice->surfaceUsable, 1);
    EXPECT_EQ(std::memcmp(once->first, twice->first, sizeof once->first), 0);
    EXPECT_EQ(std::memcmp(once->pressure, twice->pressure, sizeof once->pressure), 0);
}

TEST_F(IntakeTest, SurfaceTrackCleaning)
{
    struct Case {
        const char* name;
        std::function<float(int)> distance; // by position of the surface-track series
        uint8_t skip;
        float height;
        bool usable;
        int replaced;
    };
    auto smooth = [](int j) { return Swell(j / 2) + 0.001f * static_cast<float>(j % 2); };
    // Odd places fall on a sample's second distance and even ones on its first, so both are hit.
    // No two jumps are adjacent, which leaves good neighbours for the repair.
    const int jumps[] = {101, 500, 777, 1203, 1800};
    auto jumpy = [&](int j) {
        for (int at : jumps)
            if (j == at)
                return smooth(j) + 2.0f;
        return smooth(j);
    };
    const Case cases[] = {
        {"smooth", smooth, 0, 0, true, 0},
        {"five single jumps of 2 m", jumpy, 0, 0, true, 5},
        {"first two values zero", [&](int j) { return j < 2 ? 0.0f : smooth(j); }, 0, 0, false, 0},
        {"fifty leading zeros", [&](int j) { return j < 60 ? 0.0f : smooth(j); }, 0, 0, false, 0},
        {"mean far from the pressure", [&](int j) { return smooth(j) + 11.0f; }, 0, 10, false, 0},
        {"skipped cleaning returns the raw series", jumpy, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::ResetBurst();
        WaveProcPar par = Par(WaveMethodSuv);
        par.sensorHeight = c.height;
        Configure(Config(), par);
        StartBurst(1024);
        for (int i = 0; i < 1024; ++i) {
            WaveSample s = Sample(Swell(i), c.distance(2 * i));
            s.fourth = c.distance(2 * i + 1);
            QZSetWaveSample(&s);
        }
        auto data = std::make_unique<WavePreProcessData>();
        data->skipSurfaceCleaning = c.skip;
        // Neither 0 nor 1, so a field left alone can be told from one that was set. With cleaning
        // skipped it must still be 9, although the burst's own surfaceUsable is 0.
        data->surfaceUsable = 9;
        QZPreProcess(0, data.get());
        ASSERT_EQ(data->accepted, 1);
        EXPECT_EQ(Burst().surfaceUsable, c.usable ? 1 : 0);
        EXPECT_EQ(data->surfaceUsable, c.skip ? 9 : c.usable ? 1 : 0);
        EXPECT_EQ(Burst().surfaceCount, 2048);
        if (!c.usable)
            continue;
        EXPECT_EQ(Burst().surfaceReplaced, c.replaced);
        for (int at : jumps) {
            if (c.replaced) {
                EXPECT_NEAR(data->first[at], (data->first[at - 1] + data->first[at + 1]) / 2, 1e-4);
            }
        }
        EXPECT_EQ(data->pressure[10], Burst().pressure[10] + Burst().meanPressure);
    }
    // skipped: the raw pairs, jumps and all
    EXPECT_EQ(wave::Burst().surfacePairs[jumps[0]], jumpy(jumps[0]));
}

// A missing rate does not stop the intake: pre-processing accepts the burst, and QZProcess then
// refuses it with the rejection flag.
TEST_F(IntakeTest, AConfigurationWithoutASampleRateIsNotProcessed)
{
    // Code 0 has a rate only at 400 kHz.
    for (float frequency : {400000.0f, 600000.0f}) {
        wave::ResetBurst();
        Configure(Config(3, 0, frequency), Par());
        StartBurst(512);
        Feed(512, Swell);
        ASSERT_EQ(PreProcess()->accepted, 1);
        EXPECT_EQ(QZProcess(), frequency == 400000.0f ? 1 : 0);
        WavePar par{};
        QZGetWavePar(&par);
        EXPECT_EQ(par.errorFlags == WaveFlagRejected, frequency != 400000.0f);
    }
}

// Mean of every fourth pair starting at `from` (0: even samples, 2: odd samples).
double Mean(const float* x, int m, int from)
{
    double sum = 0;
    int count = 0;
    // Each sample owns two values, so a step of 4 skips one sample: from 0 it takes places 0, 1,
    // 4, 5, from 2 it takes 2, 3, 6, 7. m must exceed from + 1, or count stays 0.
    for (int j = from; j + 1 < m; j += 4) {
        sum += x[j] + x[j + 1];
        count += 2;
    }
    return sum / count;
}

void FeedPairs(int n, const std::function<float(int)>& distance)
{
    for (int i = 0; i < n; ++i) {
        WaveSample s{};
        s.valid = 1;
        s.pressure = 10.0f + 0.3f * static_cast<float>(std::sin(0.37 * i));
        s.distance1 = distance(2 * i);
        s.fourth = distance(2 * i + 1);
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = 100;
        QZSetWaveSample(&s);
    }
}

TEST_F(IntakeTest, SplitDetrendTakesTheEvenAndOddSamplesApart)
{
    WaveInstrumentConfig config = Config();
    config.options = 0x20;
    Configure(config, Par(WaveMethodSuv));
    StartBurst(512);
    // the odd samples' pair of distances reads 0.3 m long
    auto distance = [](int j) {
        return 10.0f + 0.2f * static_cast<float>(std::sin(0.11 * j)) + ((j / 2) % 2 ? 0.3f : 0.0f);
    };
    FeedPairs(512, distance);
    const auto data = PreProcess();
    ASSERT_EQ(data->surfaceUsable, 1);
    // With the split, surfaceMean is the mean of the odd half, about 10.3, and the other that of
    // the even half, about 10.0. A mean over all values would differ by only 0.15.
    EXPECT_NEAR(Burst().surfaceMean - Burst().surfaceMeanFirstHalf, 0.3, 0.02);
    // both halves now stand on the second half's mean
    EXPECT_NEAR(Mean(data->first, 2048, 0), Mean(data->first, 2048, 2), 0.02);
}

// Limits given with one burst also hold for later bursts that do not ask for them, until
// ResetBurst clears them.
TEST_F(IntakeTest, CallersSurfaceTrackLimitsStayInForce)
{
    Configure(Config(), Par(WaveMethodSuv));
    auto burst = [&](uint8_t useLimits) {
        StartBurst(512);
        // 0.8 m above the mean is inside 4 deviations, but beyond the caller's 0.6 m
        FeedPairs(512, [](int j) { return j == 301 ? 10.8f : 10.0f + 0.5f * static_cast<float>(std::sin(0.11 * j)); });
        auto data = std::make_unique<WavePreProcessData>();
        data->useLimits = useLimits;
        data->lowerLimit = -0.6f; // magnitudes
        data->upperLimit = 0.6f;
        QZPreProcess(0, data.get());
        return data;
    };
    const auto first = burst(1);
    EXPECT_TRUE(Burst().limitsInForce);
    // The swell has a crest near place 301 and reads about 10.5 m there. A repaired value thus
    // lies below 10.6, while the untouched outlier stays at 10.8.
    EXPECT_LT(first->first[301], 10.6f);
    const auto second = burst(0);
    EXPECT_LT(second->first[301], 10.6f);
    wave::ResetBurst();
    Configure(Config(), Par(WaveMethodSuv));
    const auto without = burst(0);
    EXPECT_GT(without->first[301], 10.7f);
}

} // namespace
