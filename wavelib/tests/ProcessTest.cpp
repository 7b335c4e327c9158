#include "wavelib/tests/SyntheticSea.h"
#include "wavelib/tests/WaveFixture.h"

#include <cmath>
#include <memory>

namespace {

using ProcessTest = WaveTest;

constexpr double kPi = 3.141592653589793;
constexpr int kN = 2048;
constexpr double kRate = 2.0;      // sampling code 2
constexpr double kSensor = 9.5;    // pressure sensor depth below the mean surface, m
constexpr double kHeight = 0.5;    // sensor above the sea bed
constexpr double kCellRange = 5.0; // along-beam distance of the cells

struct Method {
    const char* name;
    int method, selection, mask;
    bool beams; // slanted beams in beam coordinates, else level east-north-up
};

// Beam directions in the instrument frame: 25 degrees from the vertical, 120 degrees apart.
seatest::Vec3 InstrumentBeam(int n)
{
    const double slant = 25 * kPi / 180, azimuth = n * 2 * kPi / 3;
    return {std::sin(slant) * std::cos(azimuth), std::sin(slant) * std::sin(azimuth), std::cos(slant)};
}

// The instrument frame at heading 0 and level: x north, y west, z up.
seatest::Vec3 EarthBeam(int n)
{
    const seatest::Vec3 d = InstrumentBeam(n);
    return {-d[1], d[0], d[2]};
}

WaveInstrumentConfig SeaConfig(bool beams)
{
    WaveInstrumentConfig c{};
    c.pings = 1;
    c.samplingCode = 2;
    c.samples = kN;
    c.frequency = 600000.0f;
    c.instrumentType = 3;
    c.blanking = 0; // no velocity noise to subtract
    if (!beams) {
        c.matrix[0] = c.matrix[4] = c.matrix[8] = 4096;
        return c;
    }
    // beam to instrument: the inverse of the matrix of beam directions
    double d[3][3], inv[3][3];
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k)
            d[n][k] = InstrumentBeam(n)[k];
    const double det = d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                       d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                       d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c2 = 0; c2 < 3; ++c2) {
            const int r1 = (c2 + 1) % 3, r2 = (c2 + 2) % 3, k1 = (r + 1) % 3, k2 = (r + 2) % 3;
            inv[r][c2] = (d[r1][k1] * d[r2][k2] - d[r1][k2] * d[r2][k1]) / det;
        }
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c.matrix[3 * r + k] = static_cast<int16_t>(std::lround(inv[r][k] * 4096));
    c.coordinateSystem = 2;
    return c;
}

// Feeds one burst of the sea as the instrument would sample it: channel c
// of the array late by its sampling lag.
void FeedSea(const seatest::CSyntheticSea& sea, const Method& m, float declination = 0, uint8_t convention = 0,
             double noise = 0)
{
    WaveProcPar par{};
    par.method = m.method;
    par.fmin = 0.02f;
    par.fmax = 0.49f;
    par.fmin2 = 0.02f;
    par.fmax2 = 0.99f;
    par.df = 0.01f;
    par.sensorHeight = static_cast<float>(kHeight);
    par.declination = declination;
    par.bandWidth1 = 32;
    par.bandWidth2 = 32;
    par.selection = m.selection;
    par.channelMask = m.mask;
    par.directionBins = 90;
    par.convention = convention;
    WaveInstrumentConfig config = SeaConfig(m.beams);
    QZSetInstrumentConfig(&config);
    QZSetProcPar(&par);
    WaveHeader h{};
    h.samples = kN;
    QZSetWaveHeader(&h);
    wave::Burst().cellRange = m.beams ? static_cast<float>(kCellRange) : 0.0f;

    const bool surfaceChannel = m.method == WaveMethodSuv || (m.mask & 0x8);
    const double pressureLag = 0.17, surfaceLag = surfaceChannel ? 0.1875 : 0.0;
    const std::vector<double> wobble = seatest::Noise(6 * kN, noise, 99);
    for (int i = 0; i < kN; ++i) {
        const double t = i / kRate;
        WaveSample s{};
        s.valid = 1;
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = s.amplitude[3] = 100;
        s.pressure = static_cast<float>(sea.Pressure(0, 0, kSensor, t - pressureLag) + wobble[6 * i]);
        s.distance1 = static_cast<float>(kSensor + sea.Elevation(0, 0, t - surfaceLag) + wobble[6 * i + 1]);
        s.fourth = static_cast<float>(kSensor + sea.Elevation(0, 0, t + 0.5 / kRate - surfaceLag) + wobble[6 * i + 2]);
        float beam[3];
        for (int n = 0; n < 3; ++n) {
            const double tn = t - 0.0625 * n;
            if (m.beams) {
                const seatest::Vec3 e = EarthBeam(n);
                const seatest::Vec3 v =
                    sea.Velocity(e[0] * kCellRange, e[1] * kCellRange, kSensor - e[2] * kCellRange, tn);
                beam[n] = static_cast<float>(e[0] * v[0] + e[1] * v[1] + e[2] * v[2]);
            } else {
                beam[n] = static_cast<float>(sea.Velocity(0, 0, kSensor, tn)[n]);
            }
            beam[n] += static_cast<float>(wobble[6 * i + 3 + n]);
        }
        s.beam1 = beam[0];
        s.beam2 = beam[1];
        s.beam3 = beam[2];
        QZSetWaveSample(&s);
    }
    auto data = std::make_unique<WavePreProcessData>();
    QZPreProcess(0, data.get());
}

TEST_F(ProcessTest, SyntheticSeaByEveryMethod)
{
    seatest::SeaOptions options;
    options.hs = 1.5;
    options.tp = 8;
    options.direction = 60;
    options.spreadS = 10;
    options.depth = kSensor + kHeight;
    options.seconds = kN / kRate;
    options.fLow = 0.04;
    options.fHigh = 0.4;
    const seatest::CSyntheticSea sea(options);
    const double spread = std::sqrt(2 * (1 - options.spreadS / (options.spreadS + 1))) * 180 / kPi; // 24.4

    const Method methods[] = {
        {"PUV", WaveMethodPuv, 0, 7, false},
        {"SUV", WaveMethodSuv, 3, 7, false},
        {"MLM", WaveMethodMlm, 1, 7, true},
        {"MLM with surface track", WaveMethodMlmSurface, 3, 15, true},
    };
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        wave::ResetBurst();
        FeedSea(sea, m);
        ASSERT_EQ(QZProcess(), 1);
        WavePar par{};
        QZGetWavePar(&par);
        EXPECT_NEAR(par.hm0, options.hs, 0.03 * options.hs);
        EXPECT_NEAR(1 / par.tp, 1 / options.tp, 0.01);
        EXPECT_NEAR(par.meanDir, options.direction, 5);
        EXPECT_NEAR(par.dirTp, options.direction, 5);
        EXPECT_NEAR(par.sprTp, spread, 5);
        EXPECT_NEAR(par.meanPressure, kSensor, 0.01);
        EXPECT_EQ(par.errorFlags & ~(WaveFlagAliasing), 0) << std::hex << par.errorFlags;
    }
}

} // namespace
