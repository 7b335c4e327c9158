/*
 * Checks wave numbers, transfer functions, the channel array and the matrix inverse against values
 * obtained by another route: a separate wave number solver, linear wave formulas written out, or
 * products that must give the identity. The tests write their inputs straight into the shared
 * burst state and call the stages themselves. Order matters there: SolveWaveNumbers runs before
 * TransferFunctions, and BuildArray follows the instrument configuration, method, channel mask and
 * tilt. The array tests reset the state between cases so that no channel of the previous one
 * remains.
 */
#include "wavelib/Geometry.h"
#include "wavelib/tests/SyntheticSea.h"
#include "wavelib/tests/WaveFixture.h"

#include <cmath>

namespace {

using GeometryTest = WaveTest;

constexpr double kPi = 3.141592653589793;

TEST_F(GeometryTest, WaveNumbersMatchABisectionOfTheDispersionRelation)
{
    struct Case {
        double f, depth, current;
    };
    const Case cases[] = {
        {0.1, 10, 0}, // about 0.068 rad/m
        {0.05, 5, 0},     {0.3, 20, 0},     {0.2, 15, 0.5},
        {0.12, 30, -0.4}, {0.5, 10, -0.2}, // close to, but not, blocked
        {0.4, 3, 1.0},    {0.08, 100, 0.2},
    };
    for (const Case& c : cases) {
        auto& b = Burst();
        b.nf = 1;
        b.grid1[0] = static_cast<float>(c.f);
        b.waterDepth = static_cast<float>(c.depth);
        b.currentAlongWave[0] = static_cast<float>(c.current);
        // Set anew for each case, since the solver lowers this count when a frequency is blocked.
        b.analysedCount = 1;
        wave::SolveWaveNumbers(b);
        ASSERT_EQ(b.analysedCount, 1);
        // The frequency is narrowed to float as in grid1, so both solvers work on the same number
        // and the tolerance covers the solution alone.
        const double expect = seatest::CSyntheticSea::WaveNumber(static_cast<float>(c.f), c.depth, c.current);
        EXPECT_NEAR(b.waveNumber[0], expect, 1e-4 * expect) << c.f << " " << c.depth << " " << c.current;
    }
    EXPECT_NEAR(seatest::CSyntheticSea::WaveNumber(0.1, 10, 0), 0.068, 5e-4);
}

TEST_F(GeometryTest, AStrongOpposingCurrentBlocksTheHigherFrequencies)
{
    auto& b = Burst();
    const float f[] = {0.1f, 0.3f, 0.5f, 0.6f};
    b.nf = 4;
    b.waterDepth = 10;
    for (int i = 0; i < 4; ++i) {
        b.grid1[i] = f[i];
        // At 0.3 Hz the ratio for a speed of 0.8 is 8 pi 0.3 0.8 / 9.81 = 0.61, which still has a
        // solution; at 0.5 Hz it is 1.02, so no wave can travel against the current.
        b.currentAlongWave[i] = -0.8f; // 8 pi f U / g > 1 from 0.49 Hz on
    }
    b.analysedCount = 4;
    wave::SolveWaveNumbers(b);
    // The count ends at the first blocked frequency, and the blocked wave numbers become zero
    // instead of keeping an old value.
    EXPECT_EQ(b.analysedCount, 2);
    EXPECT_GT(b.waveNumber[1], 0.0f);
    EXPECT_EQ(b.waveNumber[2], 0.0f);
    EXPECT_EQ(b.waveNumber[3], 0.0f);
}

TEST_F(GeometryTest, TransferFunctionsAgainstLinearWaveTheory)
{
    struct Case {
        double f, depth, pressureDepth, cellDepth;
        bool floored;
    };
    const Case cases[] = {
        {0.1, 10, 9, 6, false},
        {0.25, 20, 15, 12, false},
        {0.45, 40, 39, 30, true}, // cosh(k (h - P)) / cosh(k h) below exp(-8)
    };
    for (const Case& c : cases) {
        auto& b = Burst();
        b.nf = 1;
        b.grid1[0] = static_cast<float>(c.f);
        b.waterDepth = static_cast<float>(c.depth);
        b.meanPressure = static_cast<float>(c.pressureDepth);
        b.channelCount = 2;
        b.channelPosition[0][2] = static_cast<float>(c.cellDepth);
        // The pressure channel comes last, and element 2 of a position is the depth below the
        // surface, here the mean pressure itself.
        b.channelPosition[1][2] = static_cast<float>(c.pressureDepth);
        b.analysedCount = 1;
        b.currentAlongWave[0] = 0;
        wave::SolveWaveNumbers(b);
        wave::TransferFunctions(b, 0);
        const double k = seatest::CSyntheticSea::WaveNumber(static_cast<float>(c.f), c.depth, 0);
        const double omega = 2 * kPi * c.f, h = c.depth;
        const double pressure = std::cosh(k * (h - c.pressureDepth)) / std::cosh(k * h);
        EXPECT_EQ(pressure < std::exp(-8.0), c.floored);
        // The response is held at exp(-8), about 0.000335. In the third case the true ratio is
        // many orders smaller, and dividing by it would blow up any noise.
        EXPECT_NEAR(b.tfPressure[0], std::max(pressure, std::exp(-8.0)), 1e-4 * std::max(pressure, std::exp(-8.0)));
        const double horizontal = std::max(omega * std::cosh(k * (h - c.cellDepth)) / std::sinh(k * h), std::exp(-8.0));
        const double vertical = omega * std::sinh(k * (h - c.cellDepth)) / std::sinh(k * h);
        EXPECT_NEAR(b.tfHorizontal[0], horizontal, 1e-4 * horizontal);
        // The vertical response has no floor in this expectation. In the deep case it falls below
        // 1e-9, where a relative tolerance alone would be too strict, hence the absolute term.
        EXPECT_NEAR(b.tfVertical[0], vertical, 1e-4 * vertical + 1e-9);
        // Dividing by omega leaves the plain ratio of the sinh terms, squared because it applies
        // to energy.
        EXPECT_NEAR(b.surfaceVerticalResponse[0], (vertical / omega) * (vertical / omega), 1e-4);
    }
}

TEST_F(GeometryTest, ChannelArrays)
{
    struct Case {
        const char* name;
        int type, method, mask;
        float pitch, roll;
        int channels;
        std::vector<int> kinds;
        float tiltFactor;
    };
    const double p = 4 * kPi / 180, r = 3 * kPi / 180;
    // The pressure channel closes each list. The same mask 0xF makes the fourth series a beam
    // under MLM but the surface track under the surface method, and SUV adds the surface to its
    // two beams. The tilt factor is cos(pitch) cos(roll), for 4 and 3 degrees about 0.9962.
    const Case cases[] = {
        {"MLM over three beams", 3, WaveMethodMlm, 0x7, 0, 0, 4, {3, 3, 3, 5}, 1.0f},
        {"MLM over the fourth series as a beam", 3, WaveMethodMlm, 0xF, 0, 0, 5, {3, 3, 3, 3, 5}, 1.0f},
        {"MLM with surface track",
         3,
         WaveMethodMlmSurface,
         0xF,
         4,
         3,
         5,
         {3, 3, 3, 1, 5},
         static_cast<float>(std::cos(p) * std::cos(r))},
        {"PUV", 3, WaveMethodPuv, 0x7, 0, 0, 4, {3, 3, 3, 5}, 1.0f},
        {"SUV", 3, WaveMethodSuv, 0x3, 0, 0, 4, {3, 3, 1, 5}, 1.0f},
        {"four beams and the vertical beam",
         16,
         WaveMethodMlmSurface,
         0x1F,
         2,
         1,
         6,
         {3, 3, 3, 3, 1, 5},
         static_cast<float>(std::cos(2 * kPi / 180) * std::cos(1 * kPi / 180))},
        {"four beams without the vertical beam", 16, WaveMethodMlm, 0xF, 0, 0, 5, {3, 3, 3, 3, 5}, 1.0f},
        {"four-beam PUV", 16, WaveMethodPuv, 0xF, 0, 0, 5, {3, 3, 3, 3, 5}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::ResetBurst();
        auto& b = Burst();
        WaveInstrumentConfig config = Config(c.type);
        config.slantAngle = 25;
        config.coordinateSystem = 2;
        QZSetInstrumentConfig(&config);
        b.workingMethod = c.method;
        b.channelMask = c.mask;
        b.pitch = c.pitch;
        b.roll = c.roll;
        b.sampleCount = 512;
        b.meanPressure = 10;
        wave::BuildArray(b);
        // A wrong count ends the whole test, including the cases after it, because the kinds could
        // not be matched up.
        ASSERT_EQ(b.channelCount, c.channels);
        for (int k = 0; k < c.channels; ++k)
            EXPECT_EQ(b.channelKind[k], c.kinds[k]) << k;
        EXPECT_NEAR(b.surfaceTiltFactor, c.tiltFactor, 1e-6);
    }
    // level and identity matrix: the beams look along the rows of the inverse of H0
    wave::ResetBurst();
    WaveInstrumentConfig config = Config();
    QZSetInstrumentConfig(&config);
    Burst().workingMethod = WaveMethodMlm;
    Burst().channelMask = 7;
    Burst().sampleCount = 512;
    wave::BuildArray(Burst());
    const float expect[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Burst().channelDirection[n][k], expect[n][k], 1e-6);
}

TEST_F(GeometryTest, FourBeamCellDepths)
{
    // The array methods place every slanted cell at the cell range below the
    // sensor; PUV and SUV at its vertical share, dz times the range.
    struct Case {
        int method;
        bool alongDz;
    };
    const Case cases[] = {
        {WaveMethodMlm, false},
        {WaveMethodMlmSurface, false},
        {WaveMethodPuv, true},
        {WaveMethodSuv, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        wave::ResetBurst();
        auto& b = Burst();
        WaveInstrumentConfig config = Config(16);
        config.slantAngle = 25;
        config.coordinateSystem = 1;
        QZSetInstrumentConfig(&config);
        b.workingMethod = c.method;
        b.channelMask = 0x1F;
        b.pitch = 3;
        b.roll = -2;
        b.sampleCount = 512;
        b.meanPressure = 12;
        b.cellRange = 6;
        wave::BuildArray(b);
        const float dz = b.channelDirection[0][2];
        // Keeps the two expectations apart: with dz below 0.95 and a range of 6 they differ by
        // more than 0.3, far above the tolerance of 1e-5. Without this a nearly vertical beam
        // would pass under either rule.
        ASSERT_LT(dz, 0.95f);
        const float expect = c.alongDz ? 12 - dz * 6 : 12 - 6.0f;
        EXPECT_NEAR(b.channelPosition[0][2], expect, 1e-5);
        // The horizontal offset uses the full range along the beam under each of the methods; the
        // rules differ in depth alone.
        EXPECT_NEAR(b.channelPosition[0][0], b.channelDirection[0][0] * 6, 1e-5);
    }
}

TEST_F(GeometryTest, InverseByFullPivoting)
{
    // The zero in the first diagonal place would break an elimination that does not exchange rows
    // or columns.
    const double a[3][3] = {{0, 2, 1}, {1, 0, 0}, {3, 1, 4}};
    double inv[3][3], product[3][3];
    ASSERT_TRUE(wave::Invert(a, inv));
    wave::Multiply(a, inv, product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0 : 0.0, 1e-12);
    // The second row is twice the first, so the rank is 2 and Invert has to report false.
    const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    EXPECT_FALSE(wave::Invert(singular, inv));
}

} // namespace
