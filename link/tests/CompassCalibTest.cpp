/*
 * Checks the compass calibration against computed rotations whose offsets and scales are known
 * beforehand. The usual path is SetCalibration with twelve words, Reset to start a step, AddSample
 * for the readings, then Compute; GetWorkingSet shows the result as doubles and GetCalibration as
 * 16-bit words. The first and second rotation must run on the same object, because the second
 * builds on what the first left there. Further tests cover steps that must fail, which may change
 * neither the working set nor the caller's array.
 */
#include "link/CompassCalib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace devlink {
namespace {

constexpr int16_t kOne = 32767;
// Words 0 to 8 are the matrix row by row, with 32767 standing for 1.0; words 9 to 11 are the x, y
// and z offsets in counts, stored with the sign reversed.
const int16_t kIdentity[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, 0, 0, 0};

// One full rotation in 960 samples: groups of 8 centred on multiples of 3
// degrees, so that the extremes of the averages fall on 0, 90, 180 and 270.
struct Rotation {
    double cx = 0, cy = 0; // centre, counts
    double rx = 1000, ry = 1000;
    double z = 0;      // constant z, counts
    double xFromZ = 0; // soft-iron cross term of x on z
};

// A negative ry runs y backwards, as when the compass is turned upside down. Fewer than 960
// samples cover only part of the circle: 39 reach about 11 degrees.
void Feed(CCompassCalib& calib, const Rotation& r, size_t samples = 960)
{
    for (size_t i = 0; i < samples; ++i) {
        // The 3.5 puts the middle of each group of 8 on a multiple of 3 degrees: samples 240 to
        // 247 average around 90 degrees.
        const double a = (double(i) - 3.5) * 0.375 * std::numbers::pi / 180.0;
        const double x = r.cx + r.rx * std::cos(a) + r.xFromZ * r.z;
        const double y = r.cy + r.ry * std::sin(a);
        calib.AddSample(static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)),
                        static_cast<int16_t>(std::lround(r.z)));
    }
}

TEST(CompassCalibTest, RoundsHalfAwayFromZeroAndSaturates)
{
    struct Case {
        double value;
        int16_t expected;
    };
    // -2.5 must give -3, which rounding to even would not. -32768.6 would round to -32769, outside
    // the 16-bit range, so it stops at -32768, and NaN becomes 0.
    const Case cases[] = {{0.5, 1},     {-0.5, -1},     {1.49, 1},         {-2.5, -3},        {32767.4, kOne},
                          {1e9, 32767}, {-1e9, -32768}, {std::nan(""), 0}, {-32768.6, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt16(c.value), c.expected) << c.value;
}

TEST(CompassCalibTest, TwoRotationsRecoverOffsetsAndSoftIron)
{
    // y reads 1.25 times too much, x picks up 0.1 of z; hard iron (300, -150, 50) counts
    CCompassCalib calib;
    calib.SetCalibration(kIdentity);
    calib.Reset(CCompassCalib::kFirstRotation, false);
    // Here x centres on 300 + 0.1 * 4050 = 705, and in the second rotation on 300 - 395 = -95. The
    // difference of 800 over a z change of 8000 gives the cross term 0.1; the mean 305 less 0.1 *
    // 50 gives the offset 300.
    Feed(calib, {300, -150, 2000, 2500, 4000 + 50, 0.1});
    ASSERT_TRUE(calib.Compute());
    calib.Reset(CCompassCalib::kSecondRotation, false);
    Feed(calib, {300, -150, 2000, -2500, -4000 + 50, 0.1}); // upside down: y and z reversed
    ASSERT_TRUE(calib.Compute());

    int16_t set[12] = {};
    ASSERT_TRUE(calib.GetCalibration(set));
    // corrected = M raw - offsets: x' = x - 0.1 z, y' = 0.8 y, offsets (300, 0.8 * -150)
    const int16_t expected[12] = {kOne, 0, -3277, 0, 26214, 0, 0, 0, kOne, -300, 120, 0};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(set[i], expected[i], 3) << "word " << i;
}

TEST(CompassCalibTest, SingleRotationCorrectsPresentOffsets)
{
    struct Case {
        bool zFlipped;
        int16_t word10Change;
    };
    // The y centre is -200 counts, so word 10 rises by 200; with z flipped the same reading must
    // lower it by 200. Word 9 does not depend on the flip.
    const Case cases[] = {{false, 200}, {true, -200}};
    for (const auto& c : cases) {
        CCompassCalib calib;
        int16_t present[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, 40, -30, 77};
        calib.SetCalibration(present);
        calib.Reset(CCompassCalib::kSingleRotation, false);
        calib.m_zFlipped = c.zFlipped;
        Feed(calib, {1000, -200, 500, 500, 0}); // averages x 5..15, y -7..3 (hundreds)
        ASSERT_TRUE(calib.Compute());
        // The working set holds the offset found by this step in hundreds of counts, (5 + 15) / 2
        // = 10; GetCalibration then combines it with the present word: 40 - 1000 = -960.
        EXPECT_NEAR(calib.GetWorkingSet()[9], 10.0, 1e-3);
        ASSERT_TRUE(calib.GetCalibration(present));
        EXPECT_NEAR(present[9], 40 - 1000, 1);
        EXPECT_NEAR(present[10], -30 + c.word10Change, 1) << c.zFlipped;
        EXPECT_EQ(present[11], 77);
        EXPECT_EQ(present[0], kOne);
    }
}

TEST(CompassCalibTest, SingleRotationHeadingErrorEstimate)
{
    struct Case {
        double rx, ry;
        double error;
    };
    // The estimate is the same whichever axis is longer, and zero when both ranges are equal.
    const Case cases[] = {{1100, 1000, 2.54}, {1000, 1000, 0.0}, {1000, 1100, 2.54}};
    for (const auto& c : cases) {
        CCompassCalib calib;
        calib.SetCalibration(kIdentity);
        calib.Reset(CCompassCalib::kSingleRotation, false);
        // 8 equal samples per group so that the ranges are exact
        for (int g = 0; g < 8; ++g)
            for (int i = 0; i < 8; ++i) {
                // Eight groups 45 degrees apart put the extremes in groups 0, 2, 4 and 6. Feed
                // would spread each group over several degrees and flatten the peaks, too coarse
                // for the 1e-9 tolerance.
                const double a = g * std::numbers::pi / 4;
                calib.AddSample(static_cast<int16_t>(std::lround(c.rx * std::cos(a))),
                                static_cast<int16_t>(std::lround(c.ry * std::sin(a))), 0);
            }
        ASSERT_TRUE(calib.Compute());
        EXPECT_NEAR(calib.GetEstimatedMaxError(), c.error, 1e-9) << c.rx << "/" << c.ry;
    }
}

TEST(CompassCalibTest, ResetAxisScalingRescalesTheLongerAxis)
{
    CCompassCalib calib;
    int16_t set[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, 0, 0, 0};
    calib.SetCalibration(set);
    calib.Reset(CCompassCalib::kSingleRotation, true);
    Feed(calib, {0, 0, 1250, 1000, 0});
    ASSERT_TRUE(calib.Compute());
    // The longer x axis is scaled down to y, 1000 / 1250 = 0.8, and y keeps exactly 1. As a word,
    // 0.8 is 26214.
    EXPECT_NEAR(calib.GetWorkingSet()[0], 0.8, 1e-3);
    EXPECT_DOUBLE_EQ(calib.GetWorkingSet()[4], 1.0);
    ASSERT_TRUE(calib.GetCalibration(set));
    EXPECT_NEAR(set[0], 26214, 3);
}

TEST(CompassCalibTest, WholeGroupsOfEightOnly)
{
    struct Case {
        size_t samples;
        bool computed;
    };
    // 39 samples make four whole groups, one too few; 47 make five, with seven left over.
    const Case cases[] = {{39, false}, {40, true}, {47, true}};
    for (const auto& c : cases) {
        CCompassCalib calib;
        calib.SetCalibration(kIdentity);
        calib.Reset(CCompassCalib::kSingleRotation, false);
        for (size_t i = 0; i < c.samples; ++i) {
            // five groups at x 100, 200, ... 500; whatever follows is ignored
            const int16_t x = i < 40 ? static_cast<int16_t>((i / 8 + 1) * 100) : int16_t{30000};
            calib.AddSample(x, static_cast<int16_t>(x / 2), 0);
        }
        EXPECT_EQ(calib.Compute(), c.computed) << c.samples;
        if (c.computed) {
            // The group averages run from 1 to 5 hundreds, so the centre is 3. Had the leftover
            // samples of 30000 been averaged in, it would lie far higher.
            EXPECT_NEAR(calib.GetWorkingSet()[9], 3.0, 1e-9) << c.samples;
        }
    }
}

TEST(CompassCalibTest, NormalisesTheMatrixToOne)
{
    // a rotation about Y with z reading half of x: z is scaled by 2, so the
    // matrix is divided by 2 and its largest value becomes 1
    CCompassCalib calib;
    const int16_t present[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, -200, 0, 0};
    calib.SetCalibration(present);
    calib.Reset(CCompassCalib::kRotationAboutY, false);
    for (int i = 0; i < 720; ++i) {
        // Half-degree steps give 90 groups of 4 degrees centred on 2, 6, 10 and so on. The x
        // averages therefore peak 2 degrees off the axis, at 0.9994 of 2000, which the 1e-3
        // tolerances allow for.
        const double a = (i * 0.5 + 0.25) * std::numbers::pi / 180.0;
        calib.AddSample(static_cast<int16_t>(std::lround(2000 * std::cos(a))), 0,
                        static_cast<int16_t>(std::lround(1000 * std::sin(a))));
    }
    EXPECT_EQ(calib.GetOffAxisCount(), 0);
    ASSERT_TRUE(calib.Compute());
    const auto& m = calib.GetWorkingSet();
    // Without the division this value would be 2, which a 16-bit word with 32767 for 1.0 cannot
    // hold.
    EXPECT_DOUBLE_EQ(m[8], 1.0);
    EXPECT_NEAR(m[0], 0.5, 1e-3);
    EXPECT_NEAR(m[9], 1.0, 1e-3); // 2.00 divided by 2
    int16_t set[12] = {};
    ASSERT_TRUE(calib.GetCalibration(set));
    EXPECT_EQ(set[8], kOne);
}

TEST(CompassCalibTest, CrossTermSignAndTies)
{
    // b all zero: both corrections spread alike, so the sign is +
    const std::vector<double> a = {1, 2, 3, 4};
    const std::vector<double> zero(4, 0.0);
    // 16 and 1 are the squares of the largest and smallest values in a, so the expected term is 15
    // / 34, about 0.441.
    const double l = (16.0 - 1.0) / (2 * (16.0 + 1.0));
    EXPECT_DOUBLE_EQ(CCompassCalib::EstimateCrossTerm(a, zero), l);
}

TEST(CompassCalibTest, SamplesKeptOnlyWhileAStepRuns)
{
    CCompassCalib calib;
    // No Reset has started a step yet, so these samples are dropped.
    for (int i = 0; i < 5000; ++i)
        calib.AddSample(1, 2, 3);
    EXPECT_EQ(calib.GetSampleCount(), 0u);
    calib.Reset(CCompassCalib::kRotationAboutY, false);
    calib.AddSample(10, 5, 0); // y above 0.1 of the field
    calib.AddSample(10, 0, 10);
    EXPECT_EQ(calib.GetSampleCount(), 2u);
    EXPECT_EQ(calib.GetOffAxisCount(), 1);
    // Two samples do not fill one group of eight, so the compute fails, yet it still ends the
    // step.
    EXPECT_FALSE(calib.Compute());
    calib.AddSample(1, 2, 3); // the step ended with the compute
    EXPECT_EQ(calib.GetSampleCount(), 2u);
}

TEST(CompassCalibTest, FailedComputeWritesNothingBack)
{
    CCompassCalib calib;
    const int16_t present[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, 11, 22, 33};
    calib.SetCalibration(present);
    calib.Reset(CCompassCalib::kFirstRotation, false);
    Feed(calib, {0, 0, 1000, 1000, 0}, 39);
    const auto before = calib.GetWorkingSet();
    EXPECT_FALSE(calib.Compute());
    EXPECT_EQ(calib.GetWorkingSet(), before);
    int16_t out[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_FALSE(calib.GetCalibration(out));
    // The caller's array must keep its old contents when GetCalibration refuses.
    EXPECT_EQ(out[9], 10);

    // a singular matrix in the reset-scaling path restores the set too
    const int16_t singular[12] = {kOne, 0, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0};
    // The third row is all zero, so the matrix has no inverse. The rotation fed is the one that
    // succeeds in the axis scaling test, so the failure comes from the matrix alone.
    calib.SetCalibration(singular);
    calib.Reset(CCompassCalib::kSingleRotation, true);
    Feed(calib, {0, 0, 1250, 1000, 0});
    const auto loaded = calib.GetWorkingSet();
    EXPECT_FALSE(calib.Compute());
    EXPECT_EQ(calib.GetWorkingSet(), loaded);
}

TEST(CompassCalibTest, RepeatedFirstRotationReplacesTheEarlierOne)
{
    auto twoRotations = [](bool repeatFirst) {
        CCompassCalib calib;
        calib.SetCalibration(kIdentity);
        if (repeatFirst) {
            calib.Reset(CCompassCalib::kFirstRotation, false);
            // Centred on 5000 counts, so anything kept from this try would visibly shift the final
            // offsets away from those of the run without it.
            Feed(calib, {5000, 5000, 300, 300, 4000}); // a bad first try far away
            calib.Compute();
            calib.SetCalibration(kIdentity);
        }
        calib.Reset(CCompassCalib::kFirstRotation, false);
        Feed(calib, {300, -150, 2000, 2000, 4000});
        calib.Compute();
        calib.Reset(CCompassCalib::kSecondRotation, false);
        Feed(calib, {300, -150, 2000, -2000, -4000});
        calib.Compute();
        std::array<int16_t, 12> set{};
        calib.GetCalibration(set.data());
        return set;
    };
    EXPECT_EQ(twoRotations(true), twoRotations(false));
    EXPECT_NEAR(twoRotations(false)[9], -300, 2);
}

TEST(CompassCalibTest, AFieldThatDidNotTurnComputesNothing)
{
    // before the fix a still step 10 gave the field itself as offsets, and a
    // flat second rotation wrote a division by zero into matrix word 4
    struct Case {
        const char* what;
        int32_t step;
        Rotation rotation;
    };
    // In each case an axis that the step needs has no range: z stands still in the turn about Y,
    // and y does in the flat second rotation.
    const Case cases[] = {
        {"still, single rotation", CCompassCalib::kSingleRotation, {1000, -200, 0, 0, 300}},
        {"x only, single rotation", CCompassCalib::kSingleRotation, {1000, -200, 800, 0, 300}},
        {"flat second rotation", CCompassCalib::kSecondRotation, {300, -150, 2000, 0, -4000}},
        {"about Y without z", CCompassCalib::kRotationAboutY, {0, 0, 2000, 2000, 0}},
        {"about X, still", CCompassCalib::kRotationAboutX, {10, 10, 0, 0, 10}},
    };
    for (const auto& c : cases) {
        CCompassCalib calib;
        calib.SetCalibration(kIdentity);
        // The second rotation needs a good first one, so that its failure here can come only from
        // the flat y.
        if (c.step == CCompassCalib::kSecondRotation) {
            calib.Reset(CCompassCalib::kFirstRotation, false);
            Feed(calib, {300, -150, 2000, 2000, 4000});
            ASSERT_TRUE(calib.Compute());
        }
        // Taken after the first rotation, so a failed second one must leave that result in place,
        // though GetCalibration then refuses to hand it out.
        const auto before = calib.GetWorkingSet();
        calib.Reset(c.step, false);
        Feed(calib, c.rotation);
        EXPECT_FALSE(calib.Compute()) << c.what;
        EXPECT_EQ(calib.GetWorkingSet(), before) << c.what;
        int16_t set[12] = {};
        EXPECT_FALSE(calib.GetCalibration(set)) << c.what;
    }
}

TEST(CompassCalibTest, AStepKeepsAtMostAHundredThousandSamples)
{
    CCompassCalib calib;
    calib.Reset(CCompassCalib::kSingleRotation, false);
    // The remainders keep the values within 16 bits and make the last kept sample recognisable:
    // its x is 1999, which the refused sample must not overwrite.
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(calib.AddSample(static_cast<int16_t>(i % 2000), static_cast<int16_t>(i % 1000), 0));
    EXPECT_FALSE(calib.AddSample(1, 2, 3));
    EXPECT_EQ(calib.GetSampleCount(), 100000u);
    EXPECT_EQ(calib.GetSample(99999)[0], 99999 % 2000);
    calib.Reset(CCompassCalib::kSingleRotation, false); // the next step starts empty
    EXPECT_TRUE(calib.AddSample(1, 2, 3));
}

} // namespace
} // namespace devlink
