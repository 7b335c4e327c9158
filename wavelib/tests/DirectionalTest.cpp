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
        record->fourier3[i] = 0.1f;
        record->fourier4[i] = 0.2f;
    }
    record->fourier2[7] = -9.0f;
    QZSetFourierCoefficientSpectra(record.get());
    EXPECT_FLOAT_EQ(Burst().a1[0], 0.8f);
    EXPECT_FLOAT_EQ(Burst().a2[0], -0.1f);
    EXPECT_FLOAT_EQ(Burst().b2[0], 0.2f);
    EXPECT_NEAR(record->direction[0], 90, 1e-4);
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
