#include "instrument/BeamGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace instrument;

namespace {

class BeamAngleTest : public ::testing::Test {
protected:
    void TearDown() override { BeamAngle = kDefaultBeamAngle; }
};

// Amplitudes on the exact parabola 250 - k (x - peak)^2 from `from` on,
// clipped to 0..255, and 0 before it. The fit recovers `peak` exactly.
std::vector<uint8_t> Echo(int n, double peak, double k = 4, int from = 0)
{
    std::vector<uint8_t> a(n, 0);
    for (int x = from; x < n; ++x)
        a[x] = static_cast<uint8_t>(std::clamp(250.0 - k * (x - peak) * (x - peak), 0.0, 255.0));
    return a;
}

// Rises all the way to the last sample given: the strongest sample is the
// last but one the search looks at, and a full window would need four more.
std::vector<uint8_t> EchoAtTheEnd()
{
    return Echo(130, 130, 1, 119);
}

} // namespace

TEST_F(BeamAngleTest, ConversionsUseTheProgramWideAngle)
{
    EXPECT_EQ(BeamAngle, 25.0);
    struct Case {
        double angle, alongBeam, vertical, backToBeam;
    };
    const Case cases[] = {
        {25, 10, 9.06, 10.00},
        {20, 10, 9.40, 10.00},
    };
    for (const auto& c : cases) {
        BeamAngle = c.angle;
        EXPECT_DOUBLE_EQ(BeamToVertical(c.alongBeam), c.vertical) << c.angle;
        EXPECT_DOUBLE_EQ(VerticalToBeam(c.vertical), c.backToBeam) << c.angle;
    }
    BeamAngle = 25;
    EXPECT_DOUBLE_EQ(BeamToVerticalDigits(3, 10), 9.063);
    EXPECT_DOUBLE_EQ(VerticalToBeamFine(9.06), 9.99660);
}

TEST_F(BeamAngleTest, RoundsHalfAwayFromZeroWithoutOverflow)
{
    BeamAngle = 0; // cos 1: the rounding alone
    struct Case {
        int digits;
        double value, rounded;
    };
    const Case cases[] = {
        {2, 0.125, 0.13},
        {2, -0.125, -0.13},
        {0, 2.5, 3},
        {0, -2.5, -3},
        {0, 2.4999, 2},
        {-1, 2.5, 3},                 // below 0 counts as 0
        {2, 1e8 + 0.125, 1e8 + 0.13}, // 1e10 counts: beyond 32 bits
        {0, -3e9 - 0.5, -3e9 - 1},
        {2, 1e17, 1e17}, // already past a double's decimals
        {400, 1.5, 1.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BeamToVerticalDigits(c.digits, c.value), c.rounded) << c.digits << " " << c.value;
    EXPECT_DOUBLE_EQ(VerticalToBeamFine(30000.000016), 30000.00002);
    EXPECT_DOUBLE_EQ(BeamToVertical(-5e8 - 0.0075), -5e8 - 0.01);
}

TEST(FindEchoPeak, FitsAParabolaAroundTheFirstRise)
{
    struct Case {
        std::vector<uint8_t> samples;
        float peak;
    };
    std::vector<uint8_t> ramp(200);
    for (int x = 0; x < 200; ++x)
        ramp[x] = static_cast<uint8_t>(std::clamp(3 * (x - 110), 0, 255));
    const Case cases[] = {
        {Echo(200, 156), 150.0f},
        {Echo(200, 156.5), 150.5f},             // two equal maxima
        {Echo(200, 116), 110.0f},               // rising at the first sample searched
        {EchoAtTheEnd(), 124.0f},               // the window stops at the last sample
        {Echo(126, 120), 114.0f},               // the fewest samples searched
        {Echo(125, 120), -1.0f},                // too few samples
        {std::vector<uint8_t>(300, 90), -1.0f}, // no rise
        {ramp, -1.0f},                          // no curvature
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FindEchoPeak(c.samples.data(), static_cast<int>(c.samples.size())), c.peak, 1e-3)
            << c.samples.size() << " " << c.peak;
    EXPECT_EQ(FindEchoPeak(nullptr, 300), -1.0f);
    EXPECT_EQ(FindEchoPeak(cases[0].samples.data(), -1), -1.0f);
}

TEST(CombineEchoPeaks, AgreesAmongTheBeams)
{
    constexpr double kNone = -1; // a beam without an echo
    struct Case {
        std::vector<double> peaks; // where each beam's parabola tops
        float combined;
    };
    const Case cases[] = {
        {{156}, 150.0f},
        {{kNone}, -1.0f},
        {{156, 158}, 151.0f},
        {{156, 160}, -1.0f},
        {{156, kNone}, -1.0f},
        {{156, 157, 158}, 151.0f},    // all within 3
        {{156, 156.5, 166}, 150.25f}, // the first two within 2
        {{156, 166, 157}, 150.5f},    // the first and the third
        {{166, 156, 157}, 150.5f},    // the last two
        {{156, 160, 164}, -1.0f},
        {{kNone, 156, 157}, 150.5f},
        {{156, 157, 158, 170}, 151.0f}, // a fourth beam is not looked at
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> samples;
        for (double peak : c.peaks) {
            const auto beam = peak == kNone ? std::vector<uint8_t>(200, 40) : Echo(200, peak);
            samples.insert(samples.end(), beam.begin(), beam.end());
        }
        float peaks[3] = {7, 7, 7};
        const int beams = static_cast<int>(c.peaks.size());
        EXPECT_NEAR(CombineEchoPeaks(samples.data(), beams, 200, peaks), c.combined, 1e-3) << c.peaks[0];
        for (int k = 0; k < 3; ++k) {
            const float expected = k >= beams ? 0.0f : c.peaks[k] == kNone ? -1.0f : float(c.peaks[k] - 6);
            EXPECT_NEAR(peaks[k], expected, 1e-3) << k;
        }
    }
}

TEST(CombineEchoPeaks, EachBeamKeepsToItsOwnSamples)
{
    // The first beam's echo rises to its last sample; the next beam starts loud.
    std::vector<uint8_t> samples = EchoAtTheEnd();
    std::vector<uint8_t> second = EchoAtTheEnd();
    std::fill(second.begin(), second.begin() + 5, 255);
    samples.insert(samples.end(), second.begin(), second.end());
    float peaks[3];
    EXPECT_NEAR(CombineEchoPeaks(samples.data(), 2, 130, peaks), 124.0f, 1e-3);
    EXPECT_NEAR(peaks[0], 124.0f, 1e-3);
    EXPECT_EQ(CombineEchoPeaks(samples.data(), 0, 130, peaks), -1.0f);
}

TEST(RangeFromSampleIndex, InvertsTheProbeGeometry)
{
    EXPECT_EQ(RangeFromSampleIndex(0, 1500), -99999);
    EXPECT_EQ(RangeFromSampleIndex(24, 1500), -99999); // 75 mm of path: no echo yet
    // Transmitter and receiver sqrt(5780.98) apart, the receiver 25.3 along the
    // transmit axis: the path out to distance d along the axis and back.
    const double baseline2 = 5780.98, axial = 25.3;
    for (double d : {5.0, 50.0, 120.0, 400.0}) {
        const double path = d + std::sqrt(d * d + baseline2 - 2 * d * axial);
        const int index = 100;
        EXPECT_NEAR(RangeFromSampleIndex(index, path * 480 / index), d, 1e-9) << d;
    }
}
