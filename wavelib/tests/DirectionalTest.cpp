/*
 * Checks the directional results against answers worked out by hand or from closed formulas. Most
 * tests put coefficients, spectra or distributions straight into the shared burst state, call one
 * export and read back a table with 90 slots per frequency, whatever the number of bins in use.
 * The value -9 marks a missing result throughout. Because the state is shared, a test that loops
 * over cases resets it before each one.
 */
#include "wavelib/Directional.h"
#include "wavelib/tests/WaveFixture.h"

#include <cmath>
#include <memory>

namespace {

using DirectionalTest = WaveTest;

TEST_F(DirectionalTest, DirectionAndSpreadOfTheFirstCoefficients)
{
    struct Case {
        double a1, b1;
        uint8_t convention;
        float direction, spread;
    };
    // The rows follow direction = 90 - atan2(b1, a1) in degrees, plus 180 under convention 1,
    // brought into 0 to 360, and spread = sqrt(2 (1 - r)) rad with r the length of (a1, b1). For
    // (-0.5, 0) this is 90 - 180 = -90, so 270, and sqrt(1) rad = 57.2958 degrees.
    const Case cases[] = {
        {1, 0, 0, 90, 0},
        {0, 1, 0, 0, 0},
        {1, 0, 1, 270, 0},
        {0, 1, 1, 180, 0},
        {0, 0, 0, 90, 81.0285f}, // sqrt(2) rad
        {0.9, 0.9, 0, 45, 0},    // r above 1 is taken as 1
        {-0.5, 0, 0, 270, 57.2958f},
        {0, -0.5, 0, 180, 57.2958f},
    };
    for (const Case& c : cases) {
        const wave::DirSpread d = wave::DirectionAndSpread(c.a1, c.b1, c.convention);
        EXPECT_NEAR(d.direction, c.direction, 1e-3) << c.a1 << " " << c.b1;
        EXPECT_NEAR(d.spread, c.spread, 1e-3) << c.a1 << " " << c.b1;
    }
}

TEST_F(DirectionalTest, FourierCoefficientsFromARecord)
{
    Configure(Config(), Par());
    auto record = std::make_unique<WaveSpectrum>();
    record->nf = 100000; // more than the record holds
    for (int i = 0; i < 200; ++i) {
        record->fourier1[i] = 0.0f;  // -b1
        record->fourier2[i] = -0.8f; // -a1
        // The third coefficient is -a2 and the fourth is b2 with its sign kept, as the checks
        // below show.
        record->fourier3[i] = 0.1f;
        record->fourier4[i] = 0.2f;
    }
    // One missing coefficient makes the whole frequency missing: its other coefficients, direction
    // and spread are expected as -9 in both the record and the burst.
    record->fourier2[7] = -9.0f;
    QZSetFourierCoefficientSpectra(record.get());
    EXPECT_FLOAT_EQ(Burst().a1[0], 0.8f);
    EXPECT_FLOAT_EQ(Burst().a2[0], -0.1f);
    EXPECT_FLOAT_EQ(Burst().b2[0], 0.2f);
    EXPECT_NEAR(record->direction[0], 90, 1e-4);
    // Index 199 is the last element, so it shows that the oversized nf still covers the full
    // record. r = 0.8 gives sqrt(0.4) rad, about 36.2 degrees.
    EXPECT_NEAR(record->spread[199], std::sqrt(2 * (1 - 0.8)) * 180 / 3.141592653589793, 1e-3);
    for (float v : {record->fourier1[7], record->fourier2[7], record->fourier3[7], record->fourier4[7],
                    record->direction[7], record->spread[7], Burst().a1[7], Burst().b2[7], Burst().direction[7]})
        EXPECT_EQ(v, -9.0f);

    // The directional spectrum reads the record and leaves the library's arrays alone.
    record->fourier1[0] = -0.8f; // b1 = 0.8
    record->fourier2[0] = 0.0f;
    QZGetDirectionalSpectrum(record.get());
    EXPECT_NEAR(record->direction[0], 0, 1e-4);
    EXPECT_NEAR(Burst().direction[0], 90, 1e-4);
}

} // namespace

namespace {

TEST_F(DirectionalTest, MaximumEntropyDistributionReproducesItsCoefficients)
{
    struct Case {
        double mean, s;
        uint8_t convention;
        int bins;
    };
    const Case cases[] = {{60, 10, 0, 90}, {200, 3, 0, 72}, {315, 10, 1, 90}, {10, 1, 0, 36}};
    for (const Case& c : cases) {
        wave::ResetBurst();
        auto& b = Burst();
        b.nf = 2;
        b.directionBins = c.bins;
        b.convention = c.convention;
        // cos-2s moments around the mean direction of travel (radians from east)
        const double theta = (90 - c.mean) * 3.141592653589793 / 180;
        // For s = 10 these are r1 = 10/11 = 0.909 and r2 = 90/132 = 0.682; for s = 1 the second
        // moment is zero.
        const double r1 = c.s / (c.s + 1), r2 = c.s * (c.s - 1) / ((c.s + 1) * (c.s + 2));
        const float a1 = static_cast<float>(r1 * std::cos(theta)), b1 = static_cast<float>(r1 * std::sin(theta));
        const float a2 = static_cast<float>(r2 * std::cos(2 * theta)),
                    b2 = static_cast<float>(r2 * std::sin(2 * theta));
        for (int i = 0; i < 2; ++i) {
            b.a1[i] = a1;
            b.b1[i] = b1;
            b.a2[i] = a2;
            b.b2[i] = b2;
        }
        b.a1[1] = -9.0f;
        // The fill of 5 tells slots the export leaves alone from those it writes.
        std::vector<float> table(200 * 90, 5.0f);
        QZGetFullWaveDirSpectrum(table.data());
        double sum = 0, m[4] = {};
        for (int k = 0; k < c.bins; ++k) {
            // bin k holds the energy around the reported direction k 360 / bins
            const double v = table[k];
            const double reported = (90 - k * 360.0 / c.bins) * 3.141592653589793 / 180;
            // Convention 1 reports the opposite direction, so half a turn leads back to the
            // direction of travel in which the coefficients are defined.
            const double toward = c.convention ? reported + 3.141592653589793 : reported;
            sum += v;
            m[0] += v * std::cos(toward);
            m[1] += v * std::sin(toward);
            m[2] += v * std::cos(2 * toward);
            m[3] += v * std::sin(2 * toward);
        }
        // The bins hold shares that add up to 1, not densities per degree.
        EXPECT_NEAR(sum, 1, 1e-3) << c.mean;
        EXPECT_NEAR(m[0], a1, 1e-3) << c.mean;
        EXPECT_NEAR(m[1], b1, 1e-3) << c.mean;
        EXPECT_NEAR(m[2], a2, 1e-3) << c.mean;
        EXPECT_NEAR(m[3], b2, 1e-3) << c.mean;
        EXPECT_EQ(table[90], -9.0f); // a frequency without coefficients
        // With fewer than 90 bins this slot is the unused tail of row 0 and keeps its 5; with 90
        // bins it is already the first slot of the missing row 1.
        EXPECT_EQ(table[c.bins], c.bins < 90 ? 5.0f : -9.0f);
    }
}

TEST_F(DirectionalTest, EnergyWeightedDistributionStopsBeyondTheCutOff)
{
    auto& b = Burst();
    b.nf = 4;
    b.directionBins = 4;
    b.workingMethod = WaveMethodMlm;
    // The cut-off index itself still counts: rows 0 and 1 give 2.0 * 0.25 = 0.5, and row 2 is the
    // first one missing.
    b.cutOffIndex = 1;
    for (int i = 0; i < 4; ++i) {
        b.spectrumUsed[i] = 2.0f;
        for (int k = 0; k < 4; ++k)
            b.directionTable[i][k] = 0.25f;
    }
    std::vector<float> table(200 * 90, 0.0f);
    QZGetFullDirSpectraWithEnergy(table.data());
    EXPECT_EQ(table[0], 0.5f);
    EXPECT_EQ(table[90 + 3], 0.5f);
    EXPECT_EQ(table[2 * 90], -9.0f);
}

TEST_F(DirectionalTest, EnergyWeightedDistributionTakesTheSurfaceSpectrumAtItsFrequency)
{
    // Grid 1 from 0.05 Hz, the surface-track spectrum on grid 2 from 0.02 Hz.
    auto& b = Burst();
    b.nf = 3;
    b.nf2 = 10;
    b.fmin = 0.05;
    b.fmin2 = 0.02;
    b.df = 0.01;
    b.directionBins = 2;
    b.workingMethod = WaveMethodMlmSurface;
    b.cutOffIndex = 200;
    b.axisIsGrid2 = true;
    b.axisCount = b.nf2;
    // Each value equals its own index, so the result reveals which element was used. 0.05 Hz lies
    // (0.05 - 0.02) / 0.01 = 3 steps up grid 2, so row i has to take element i + 3.
    for (int i = 0; i < b.nf2; ++i)
        b.spectrumUsed[i] = static_cast<float>(i);
    for (int i = 0; i < b.nf; ++i)
        b.directionTable[i][0] = b.directionTable[i][1] = 0.5f;
    std::vector<float> table(200 * 90, 0.0f);
    QZGetFullDirSpectraWithEnergy(table.data());
    for (int i = 0; i < b.nf; ++i)
        EXPECT_EQ(table[i * 90 + 1], 0.5f * static_cast<float>(i + 3)) << i;
}

} // namespace
