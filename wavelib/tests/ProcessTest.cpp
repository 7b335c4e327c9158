/*
 * Sends synthetic bursts through intake, pre-processing and QZProcess and compares the results
 * with the sea that produced them. FeedSea does everything up to pre-processing; a test then calls
 * QZProcess and reads results through the QZGet functions. FeedSea does not reset the shared burst
 * state, and several tests use this to see whether an earlier burst leaks into the next. Others
 * set parts of the state by hand and call single stages such as ZeroCrossing or PeakParameters
 * directly.
 */
#include "wavelib/Process.h"
#include "wavelib/Directional.h"
#include "wavelib/Geometry.h"
#include "wavelib/tests/SyntheticSea.h"
#include "wavelib/tests/WaveFixture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>

namespace {

using ProcessTest = WaveTest;

constexpr double kPi = 3.141592653589793;
constexpr int kN = 2048;
constexpr double kRate = 2.0;      // sampling code 2
constexpr double kSensor = 9.5;    // pressure sensor depth below the mean surface, m
constexpr double kHeight = 0.5;    // sensor above the sea bed
constexpr double kCellRange = 5.0; // along-beam distance of the cells

// One way of measuring and processing. In the mask, bits 0 to 2 stand for the three velocity
// channels and bit 3 for the surface track, so 7 is velocities alone and 15 adds the surface.
struct Method {
    const char* name;
    int method, selection, mask;
    bool beams; // slanted beams in beam coordinates, else level east-north-up
};

// Beam directions in the instrument frame: 25 degrees from the vertical, 120 degrees apart.
seatest::Vec3 InstrumentBeam(int n)
{
    // Sine and cosine of the slant give vectors of unit length; beam 0 is (0.423, 0, 0.906).
    const double slant = 25 * kPi / 180, azimuth = n * 2 * kPi / 3;
    return {std::sin(slant) * std::cos(azimuth), std::sin(slant) * std::sin(azimuth), std::cos(slant)};
}

// Angles are in degrees. Tests fill this by position, so the order of the fields must not change.
struct Deployment {
    float declination = 0;
    uint8_t convention = 0;
    float heading = 0, pitch = 0, roll = 0;
};

seatest::Vec3 ToEarth(const seatest::Vec3& v, const Deployment& d)
{
    return seatest::InstrumentToEarth(v, d.heading, d.pitch, d.roll);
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
    // 4096 stands for 1 in the integer matrix, so this is the identity and velocities pass through
    // unchanged.
    if (!beams) {
        c.matrix[0] = c.matrix[4] = c.matrix[8] = 4096;
        return c;
    }
    // beam to instrument: the inverse of the matrix of beam directions
    double d[3][3], inv[3][3];
    // Row n is the direction of beam n, so d turns a velocity into three along-beam speeds, and
    // its inverse turns them back.
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k)
            d[n][k] = InstrumentBeam(n)[k];
    const double det = d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                       d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                       d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c2 = 0; c2 < 3; ++c2) {
            // Taking the next two rows and columns cyclically gives each cofactor with its sign
            // already right. Rows and columns are swapped, as the inverse requires.
            const int r1 = (c2 + 1) % 3, r2 = (c2 + 2) % 3, k1 = (r + 1) % 3, k2 = (r + 2) % 3;
            inv[r][c2] = (d[r1][k1] * d[r2][k2] - d[r1][k2] * d[r2][k1]) / det;
        }
    // The largest entry is 2 / (3 sin 25 degrees) = 1.577, stored as 6461, which fits into 16 bits
    // with room to spare.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c.matrix[3 * r + k] = static_cast<int16_t>(std::lround(inv[r][k] * 4096));
    c.coordinateSystem = 2;
    return c;
}

// Feeds one burst of the sea as the instrument would sample it: channel c
// of the array late by its sampling lag.
void FeedSea(const seatest::CSyntheticSea& sea, const Method& m, const Deployment& deployment = {})
{
    WaveProcPar par{};
    par.method = m.method;
    par.fmin = 0.02f;
    par.fmax = 0.49f;
    par.fmin2 = 0.02f;
    par.fmax2 = 0.99f;
    par.df = 0.01f;
    par.sensorHeight = static_cast<float>(kHeight);
    par.declination = deployment.declination;
    par.bandWidth1 = 32;
    par.bandWidth2 = 32;
    par.selection = m.selection;
    par.channelMask = m.mask;
    par.directionBins = 90;
    par.convention = deployment.convention;
    WaveInstrumentConfig config = SeaConfig(m.beams);
    QZSetInstrumentConfig(&config);
    QZSetProcPar(&par);
    WaveHeader h{};
    h.samples = kN;
    h.heading = deployment.heading;
    h.pitch = deployment.pitch;
    h.roll = deployment.roll;
    QZSetWaveHeader(&h);
    // Slanted beams measure 5 m away along the beam, while level velocities are taken at the
    // sensor itself, hence 0.
    wave::Burst().cellRange = m.beams ? static_cast<float>(kCellRange) : 0.0f;

    // The surface track is late only where it serves as a channel beside the velocities. The beams
    // lag by 0, 0.0625 and 0.125 s, and 0.1875 s is the next step.
    const bool surfaceChannel = m.method == WaveMethodSuv || (m.mask & 0x8);
    const double pressureLag = 0.17, surfaceLag = surfaceChannel ? 0.1875 : 0.0;
    // Six noise values per sample, at 6i to 6i + 5: pressure, two distances and three velocities.
    const std::vector<double> wobble = seatest::Noise(6 * kN, 0.002, 99);
    for (int i = 0; i < kN; ++i) {
        const double t = i / kRate;
        WaveSample s{};
        s.valid = 1;
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = s.amplitude[3] = 100;
        s.pressure = static_cast<float>(sea.Pressure(0, 0, kSensor, t - pressureLag) + wobble[6 * i]);
        s.distance1 = static_cast<float>(kSensor + sea.Elevation(0, 0, t - surfaceLag) + wobble[6 * i + 1]);
        // Taken half a sample interval, 0.25 s, after the first distance, so the pairs form one
        // even series at 4 Hz.
        s.fourth = static_cast<float>(kSensor + sea.Elevation(0, 0, t + 0.5 / kRate - surfaceLag) + wobble[6 * i + 2]);
        float beam[3];
        for (int n = 0; n < 3; ++n) {
            const double tn = t - 0.0625 * n;
            if (m.beams) {
                // Each beam sees the water at its own cell. With a level instrument that is 2.11 m
                // to the side and 9.5 - 4.53 = 4.97 m below the surface. The dot product keeps the
                // speed along the beam.
                const seatest::Vec3 e = ToEarth(InstrumentBeam(n), deployment);
                const seatest::Vec3 v =
                    sea.Velocity(e[0] * kCellRange, e[1] * kCellRange, kSensor - e[2] * kCellRange, tn);
                beam[n] = static_cast<float>(e[0] * v[0] + e[1] * v[1] + e[2] * v[2]);
            } else {
                // These are already east, north and up, so heading and tilt do not enter the
                // velocities here.
                beam[n] = static_cast<float>(sea.Velocity(0, 0, kSensor, tn)[n]);
            }
            beam[n] += static_cast<float>(wobble[6 * i + 3 + n]);
        }
        s.beam1 = beam[0];
        s.beam2 = beam[1];
        s.beam3 = beam[2];
        QZSetWaveSample(&s);
    }
    // The output struct is dropped, since QZProcess works on the burst state that this call leaves
    // behind.
    auto data = std::make_unique<WavePreProcessData>();
    QZPreProcess(0, data.get());
}

// Depth 9.5 + 0.5 = 10 m and duration 2048 / 2 = 1024 s agree with the sensor height and sample
// count that FeedSea passes on.
seatest::SeaOptions Sea()
{
    seatest::SeaOptions options;
    options.hs = 1.2;
    options.tp = 9;
    options.direction = 135;
    options.depth = kSensor + kHeight;
    options.seconds = kN / kRate;
    options.fLow = 0.04;
    options.fHigh = 0.4;
    return options;
}

TEST_F(ProcessTest, SyntheticSeaByEveryMethod)
{
    seatest::SeaOptions options = Sea();
    options.hs = 1.5;
    options.tp = 8;
    options.direction = 60;
    const seatest::CSyntheticSea sea(options);
    // Circular spread from the first moment s / (s + 1), in degrees. For s = 10 the moment is
    // 0.909 and the spread sqrt(2 * 0.0909) = 0.426 rad.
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
        // Compared as frequencies because the grid has steps of 0.01 Hz. One step to either side
        // of 0.125 Hz allows periods from 7.4 to 8.7 s.
        EXPECT_NEAR(1 / par.tp, 1 / options.tp, 0.01);
        EXPECT_NEAR(par.meanDir, options.direction, 5);
        EXPECT_NEAR(par.dirTp, options.direction, 5);
        EXPECT_NEAR(par.sprTp, spread, 5);
        EXPECT_NEAR(par.meanPressure, kSensor, 0.01);
        // Aliasing may be reported for this sea, but no other flag.
        EXPECT_EQ(par.errorFlags & ~(WaveFlagAliasing), 0) << std::hex << par.errorFlags;
    }
}

} // namespace

namespace {

// Convention 1 turns the reported wave direction by 180 degrees, so 135 becomes 315. The wave
// height must stay identical to the last bit.
TEST_F(ProcessTest, TheDisplayConventionChangesOnlyTheReportedDirections)
{
    seatest::SeaOptions options = Sea();
    options.currentEast = 0.4;
    options.currentNorth = -0.2;
    const seatest::CSyntheticSea sea(options);
    const Method methods[] = {{"PUV", WaveMethodPuv, 0, 7, false}, {"MLM", WaveMethodMlm, 0, 7, true}};
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        WavePar par[2] = {};
        for (uint8_t convention : {0, 1}) {
            wave::ResetBurst();
            FeedSea(sea, m, {0, convention});
            ASSERT_EQ(QZProcess(), 1);
            QZGetWavePar(&par[convention]);
        }
        EXPECT_EQ(par[0].hm0, par[1].hm0);
        EXPECT_NEAR(par[0].hm0, options.hs, 0.03 * options.hs);
        EXPECT_NEAR(std::fmod(par[0].meanDir + 180, 360), par[1].meanDir, 1e-3);
        EXPECT_NEAR(par[0].meanDir, options.direction, 5);
        // The state is still that of the last pass, convention 1, so this also shows that the
        // current is not turned round.
        WaveMeanCurrent current{0, {}};
        QZGetMeanBurstCurrent(&current);
        EXPECT_NEAR(current.value[0], options.currentEast, 0.01);
        EXPECT_NEAR(current.value[1], options.currentNorth, 0.01);
    }
}

// The sea is the same throughout, so heading, pitch and roll must cancel out, while the
// declination of 10 degrees is added: waves from 135 read 145.
TEST_F(ProcessTest, HeadingTiltAndDeclinationTurnTheDirections)
{
    seatest::SeaOptions options = Sea();
    options.currentNorth = 0.3;
    const seatest::CSyntheticSea sea(options);
    const Method methods[] = {{"PUV", WaveMethodPuv, 0, 7, false}, {"MLM", WaveMethodMlm, 1, 7, true}};
    for (const Method& m : methods) {
        // In order: declination, convention, heading, pitch, roll. The third tilts by acos(cos 4
        // cos 3) = 5 degrees and must not raise the tilt flag; the fourth must.
        const Deployment deployments[] = {{10, 0, 0, 0, 0}, {10, 0, 40, 0, 0}, {10, 0, 250, 4, -3}, {10, 0, 20, 8, 7}};
        for (const Deployment& d : deployments) {
            SCOPED_TRACE(std::string(m.name) + " heading " + std::to_string(d.heading));
            wave::ResetBurst();
            FeedSea(sea, m, d);
            ASSERT_EQ(QZProcess(), 1);
            WavePar par{};
            QZGetWavePar(&par);
            EXPECT_NEAR(par.meanDir, options.direction + 10, 5);
            const bool tilted = d.pitch == 8; // acos(cos 8 cos 7) = 10.6 degrees
            EXPECT_EQ((par.errorFlags & WaveFlagTilt) != 0, tilted);
            EXPECT_EQ(par.errorFlags & ~WaveFlagTilt, 0);
            EXPECT_NEAR(par.hm0, options.hs, 0.03 * options.hs);
            // Mode 1 gives speed and direction, so a northward current of 0.3 m/s reads 0.3 and,
            // with the declination, 10 degrees.
            WaveMeanCurrent current{1, {}};
            QZGetMeanBurstCurrent(&current);
            EXPECT_NEAR(current.value[0], 0.3, 0.01);
            EXPECT_NEAR(current.value[1], 10, 1);
        }
    }
}

// Three bursts follow each other without a reset. SUV leaves wave-by-wave values and MLM a cut-off
// frequency; PUV yields neither and must report markers in their place.
TEST_F(ProcessTest, ResultsOfAnEarlierBurstDoNotCarryOver)
{
    const seatest::CSyntheticSea sea(Sea());
    FeedSea(sea, {"SUV", WaveMethodSuv, 3, 7, false});
    ASSERT_EQ(QZProcess(), 1);
    WavePar first{};
    QZGetWavePar(&first);
    ASSERT_GT(first.tz, 0.0f);
    ASSERT_GT(first.waveCount, 0);

    FeedSea(sea, {"MLM", WaveMethodMlm, 1, 7, true});
    ASSERT_EQ(QZProcess(), 1);
    WavePar mlm{};
    QZGetWavePar(&mlm);
    EXPECT_GT(mlm.cutOffFrequency, 0.0f);

    FeedSea(sea, {"PUV", WaveMethodPuv, 0, 7, false});
    ASSERT_EQ(QZProcess(), 1);
    WavePar puv{};
    QZGetWavePar(&puv);
    EXPECT_EQ(puv.tz, -9.0f);
    EXPECT_EQ(puv.hmean, -9.0f);
    EXPECT_EQ(puv.waveCount, 0);
    EXPECT_EQ(puv.cutOffFrequency, -9.0f);
    EXPECT_EQ(puv.h3, 0.0f);
    // With no waves counted, h10 and hmax are estimated from the spectral height by fixed factors.
    EXPECT_FLOAT_EQ(puv.h10, 1.27f * puv.hm0);
    EXPECT_FLOAT_EQ(puv.hmax, 1.67f * puv.hm0);
    WaveMeanCurrent current{0, {}};
    QZGetMeanBurstCurrent(&current);
    EXPECT_NEAR(current.value[0], 0, 1e-3);
}

TEST_F(ProcessTest, BandEstimates)
{
    const seatest::CSyntheticSea sea(Sea());
    FeedSea(sea, {"MLM with surface track", WaveMethodMlmSurface, 3, 15, true});
    ASSERT_EQ(QZProcess(), 1);
    WavePar par{};
    QZGetWavePar(&par);
    WaveBandEst all{};
    // Wider than the analysed range, which ends at 0.99 Hz, so the estimate must agree with the
    // parameters of the whole spectrum.
    all.fLow = 0;
    all.fHigh = 5;
    EXPECT_EQ(QZGetBandEst(&all), 0);
    EXPECT_EQ(int32_t{all.selectionUsed}, WaveSelectionSurface); // a copy: the field is unaligned
    EXPECT_EQ(all.flag, 0);
    EXPECT_NEAR(all.hm0, par.hm0, 0.01 * par.hm0);
    EXPECT_NEAR(all.tp, par.tp, 0.05 * par.tp);
    EXPECT_NEAR(all.meanDir, 135, 5);
    EXPECT_NEAR(all.dirPeak, 135, 5);

    // Holds the peak at 1 / 9 = 0.111 Hz but not the tail up to 0.4 Hz, so the height is below the
    // total yet more than half of it.
    WaveBandEst swell{};
    swell.fLow = 0.05f;
    swell.fHigh = 0.15f;
    QZGetBandEst(&swell);
    EXPECT_LT(swell.hm0, all.hm0);
    EXPECT_GT(swell.hm0, 0.5f * all.hm0);
    EXPECT_NEAR(swell.meanDir, 135, 5);

    // This form is given no band and must return the height of the whole range, not of the swell
    // band asked for just before. The flag starts at 1, so a 0 shows that it was written.
    float hm0 = 0, tm02, tp, dirPeak, meanDir, sprPeak, meanSpread;
    uint16_t flag = 1;
    EXPECT_EQ(QZGetBandEstLV(&hm0, &tm02, &tp, &dirPeak, &meanDir, &sprPeak, &meanSpread, &flag), 0);
    EXPECT_EQ(hm0, all.hm0);
    EXPECT_EQ(flag, 0);
}

// A wave lies between two crossings in the same direction, counted from whichever crossing comes
// first. With 18 samples per wave the crossings are at 4.5, 13.5, 22.5 and so on: 227 whole waves
// fit between 4.5 and 4095, and just one into 27 samples. The alternating series crosses 4095
// times, which makes 2047 waves.
TEST_F(ProcessTest, ZeroCrossingCountsEveryCompleteWave)
{
    struct Case {
        const char* name;
        int m;
        std::function<float(int)> x;
        int waves;
        float height, period; // in samples
    };
    // 18 samples per wave: crests and troughs fall on samples, zero crossings between them.
    auto wave = [](double phase) {
        return [phase](int i) { return static_cast<float>(0.75 * std::cos(2 * kPi * i / 18 + phase)); };
    };
    const Case cases[] = {
        {"start on a crest", 4096, wave(0), 227, 1.5f, 18},
        {"start on a trough", 4096, wave(kPi), 227, 1.5f, 18},
        {"every sample a crossing", 4096, [](int i) { return i % 2 ? -1.0f : 1.0f; }, 2047, 2.0f, 2},
        {"one wave and a half", 27, wave(0), 1, 1.5f, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& b = Burst();
        b.surfaceRate = 4;
        std::vector<float> x(static_cast<size_t>(c.m));
        for (int i = 0; i < c.m; ++i)
            x[i] = c.x(i);
        wave::ZeroCrossing(b, x.data(), c.m);
        EXPECT_EQ(b.waveCount, c.waves);
        EXPECT_FLOAT_EQ(b.hmean, c.height);
        // Periods come out in seconds: 18 samples at a surfaceRate of 4 are 4.5 s.
        EXPECT_FLOAT_EQ(b.tz, c.period / 4);
        if (c.waves >= 10) {
            EXPECT_FLOAT_EQ(b.h3, c.height);
            EXPECT_FLOAT_EQ(b.hmax, c.height);
            EXPECT_FLOAT_EQ(b.tmax, c.period / 4);
        }
    }
}

// The fed burst only sets up the array geometry. The cross-spectra of one frequency are then
// replaced by those of a single wave, and both estimators must find its bin to within one bin of 4
// degrees.
TEST_F(ProcessTest, MlmAndImlmPeakOnASinglePlaneWave)
{
    const seatest::CSyntheticSea sea(Sea());
    FeedSea(sea, {"MLM", WaveMethodMlm, 1, 7, true});
    ASSERT_EQ(QZProcess(), 1);
    auto& b = Burst();
    const int i = 10, bins = b.directionBins; // 0.12 Hz
    wave::SteeringResponses(b, i);
    for (int j0 : {0, 17, 45, 80, 89}) {
        // the cross-spectra of one plane wave from bin j0, with a little noise on the diagonal
        for (int n = 0; n < b.arrayChannels; ++n)
            for (int m = 0; m <= n; ++m) {
                const std::complex<double> hn(b.steeringRe[n][j0], b.steeringIm[n][j0]);
                const std::complex<double> hm(b.steeringRe[m][j0], b.steeringIm[m][j0]);
                const std::complex<double> x = hn * std::conj(hm);
                // Real parts go on and below the diagonal, imaginary parts above it, so one real
                // matrix holds the Hermitian one. Without the 1e-4 a single plane wave gives a
                // matrix of rank one, which cannot be inverted as the maximum likelihood method
                // requires.
                b.cross[n][m] = static_cast<float>(x.real() + (n == m ? 1e-4 : 0));
                if (m < n)
                    b.cross[m][n] = static_cast<float>(x.imag());
            }
        double mlm[90];
        double packed[wave::kMaxChannels][wave::kMaxChannels];
        for (int n = 0; n < wave::kMaxChannels; ++n)
            for (int m = 0; m < wave::kMaxChannels; ++m)
                packed[n][m] = b.cross[n][m];
        wave::MlmDistribution(b, packed, mlm);
        wave::ArrayDistribution(b);
        auto peak = [&](const double* d) { return static_cast<int>(std::max_element(d, d + bins) - d); };
        // Distance around the circle: for j0 = 0 a peak in bin 89 is 1 bin away, not 89.
        auto near = [&](int j) { return std::min((j - j0 + bins) % bins, (j0 - j + bins) % bins); };
        EXPECT_LE(near(peak(mlm)), 1) << j0;
        EXPECT_LE(near(peak(b.distribution)), 1) << j0;
        double total = 0;
        for (int j = 0; j < bins; ++j)
            total += b.distribution[j] * 2 * kPi / bins;
        // The distribution is a density per radian, so its sum times the bin width 2 pi / 90 must
        // be 1.
        EXPECT_NEAR(total, 1, 1e-9);
    }
}

} // namespace

namespace {

// A processed PUV-like state over grid 1 of n frequencies from 0.02 Hz.
wave::CWaveBurst& Processed(int n)
{
    // Nothing is fed: the caller fills in spectra and moments after this reset. The reference is
    // to the one shared burst, so a later call also clears what an earlier reference points to.
    wave::ResetBurst();
    auto& b = wave::Burst();
    b.processed = true;
    b.workingMethod = WaveMethodPuv;
    b.nf = n;
    b.fmin = 0.02;
    b.fmax = 0.02 + 0.01 * (n - 1);
    b.df = 0.01;
    for (int i = 0; i < n; ++i)
        b.grid1[i] = static_cast<float>(0.02 + 0.01 * i);
    return b;
}

// a1 is the east and b1 the north component, and the result is a compass angle: (1, 0) gives 90
// and (-1, 0) gives 270. On an axis one component is zero, where a plain quotient of the two can
// break down.
TEST_F(ProcessTest, WavesAlongAnAxisKeepTheirMeanDirection)
{
    struct Case {
        float a1, b1, direction;
    };
    const Case cases[] = {{1, 0, 90}, {0, 1, 0}, {-1, 0, 270}, {0, -1, 180}, {0.5f, 0.5f, 45}};
    for (const Case& c : cases) {
        auto& b = Processed(20);
        for (int i = 0; i < 20; ++i) {
            b.pressureElevation[i] = 1;
            b.a1[i] = c.a1;
            b.b1[i] = c.b1;
        }
        wave::IntegratedParameters(b);
        EXPECT_NEAR(b.meanDir, c.direction, 1e-3) << c.a1 << " " << c.b1;
        // Holds for (0.5, 0.5) too, whose length is only 0.707: the value tells how well the
        // frequencies agree in direction, not how narrow each one is.
        EXPECT_NEAR(b.unidirectivity, 1, 1e-5);
        // A density of 1 over 20 steps of 0.01 Hz gives 4 * sqrt(0.2) = 1.789.
        EXPECT_NEAR(b.hm0, 4 * std::sqrt(20 * 0.01), 1e-5);
    }
}

// The spectrum is on grid 2, starting at 0.05 Hz, and the directions are on grid 1, starting at
// 0.02 Hz. The peak at 0.15 Hz is index 10 on grid 2 but 13 on grid 1, so reusing the spectrum's
// index would give 100 degrees instead of 130.
TEST_F(ProcessTest, PeakDirectionsComeFromGridOneWhenTheGridsDiffer)
{
    auto& b = Processed(40);
    b.workingMethod = WaveMethodSuv;
    b.surfaceUsable = 1;
    b.selectionUsed = WaveSelectionSurface;
    b.fmin2 = 0.05;
    b.nf2 = 60;
    b.axisIsGrid2 = true;
    b.axisCount = 60;
    b.cutOffIndex = 200;
    for (int i = 0; i < 60; ++i) {
        b.grid2[i] = static_cast<float>(0.05 + 0.01 * i);
        b.frequencyAxis[i] = b.grid2[i];
        b.spectrumUsed[i] = static_cast<float>(1 / (1 + 0.5 * (i - 10) * (i - 10))); // peak at 0.15 Hz
    }
    for (int j = 0; j < 40; ++j) {
        b.direction[j] = 10.0f * j; // 0.15 Hz is grid-1 index 13
        const double toward = (90 - b.direction[j]) * kPi / 180;
        b.a1[j] = static_cast<float>(0.9 * std::cos(toward));
        b.b1[j] = static_cast<float>(0.9 * std::sin(toward));
    }
    wave::PeakParameters(b);
    EXPECT_NEAR(1 / b.tp, 0.15, 1e-4);
    EXPECT_NEAR(b.dirTp, 130, 0.5);

    WaveBandEst band{};
    band.fLow = 0.1f;
    band.fHigh = 0.2f;
    ASSERT_EQ(QZGetBandEst(&band), 0);
    EXPECT_NEAR(band.tp, 1 / 0.15, 1e-2);
    EXPECT_NEAR(band.dirPeak, 130, 0.5);
}

TEST_F(ProcessTest, DegenerateSetUpsUseNothingOfAnEarlierBurst)
{
    // Each burst follows one by the array method over three beams and must
    // give what it gives in a freshly loaded library.
    struct Case {
        Method method;
        int directionBins;
    };
    const Case cases[] = {
        {{"MLM without direction bins", WaveMethodMlm, 1, 7, true}, 0},
        {{"PUV without velocity channels", WaveMethodPuv, 0, 0, false}, 90},
    };
    const seatest::CSyntheticSea sea(Sea());
    const Method earlier{"MLM", WaveMethodMlm, 1, 7, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.name);
        auto spectra = [&] {
            FeedSea(sea, c.method);
            // Has to come after FeedSea, whose parameters set 90 bins, and before QZProcess uses
            // the number.
            Burst().directionBins = c.directionBins;
            EXPECT_EQ(QZProcess(), 1);
            auto spectrum = std::make_unique<WaveSpectrum>();
            QZGetWaveSpectrum(spectrum.get());
            std::vector<float> values(spectrum->pressure, spectrum->pressure + 200);
            values.insert(values.end(), spectrum->velocity, spectrum->velocity + 200);
            return values;
        };
        wave::ResetBurst();
        const std::vector<float> fresh = spectra();
        wave::ResetBurst();
        FeedSea(sea, earlier);
        ASSERT_EQ(QZProcess(), 1);
        // Exact equality over all 400 values, so a single entry left by the array burst would
        // show.
        EXPECT_EQ(spectra(), fresh);
    }
}
// A good SUV burst is followed by a rejected one without a reset. The getters must then return
// markers instead of the old current and spectrum.
TEST_F(ProcessTest, ARejectedBurstReportsNothingOfTheBurstBefore)
{
    seatest::SeaOptions options = Sea();
    options.currentEast = 0.4;
    const seatest::CSyntheticSea sea(options);
    FeedSea(sea, {"SUV", WaveMethodSuv, 3, 7, false});
    ASSERT_EQ(QZProcess(), 1);
    WaveMeanCurrent before{1, {}};
    QZGetMeanBurstCurrent(&before);
    ASSERT_NEAR(before.value[0], 0.4, 0.05);
    auto spectrum = std::make_unique<WaveSpectrum>();
    QZGetWaveSpectrum(spectrum.get());
    ASSERT_EQ(spectrum->kind, 15);

    StartBurst(kN); // no samples: rejected
    QZPreProcess(0, std::make_unique<WavePreProcessData>().get());
    ASSERT_EQ(QZProcess(), 0);
    QZGetWaveSpectrum(spectrum.get());
    EXPECT_EQ(spectrum->kind, 11);
    struct Case {
        int32_t mode;
        float first, second, third;
    };
    const Case cases[] = {{0, -9, -9, -9}, {1, -9, -9, 0}};
    for (const Case& c : cases) {
        // Filled with 5 so that a value the getter leaves unwritten fails the checks. Mode 1 marks
        // the first two values and sets the third to 0.
        WaveMeanCurrent current{c.mode, {5, 5, 5}};
        QZGetMeanBurstCurrent(&current);
        EXPECT_EQ(current.value[0], c.first) << c.mode;
        EXPECT_EQ(current.value[1], c.second) << c.mode;
        EXPECT_EQ(current.value[2], c.third) << c.mode;
    }
}
TEST_F(ProcessTest, SurfaceTrackMeansAreThoseOfThisBurst)
{
    // Means that an earlier burst left; only a split series has a first-half mean.
    struct Case {
        Method method;
        bool surfaceMean;
    };
    const Case cases[] = {
        {{"PUV", WaveMethodPuv, 0, 7, false}, false},
        {{"SUV", WaveMethodSuv, 3, 7, false}, true},
    };
    const seatest::CSyntheticSea sea(Sea());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.name);
        wave::ResetBurst();
        // Planted after the reset, so both are still there when the burst starts. PUV has no
        // surface mean and must report -9 instead of 7; SUV must report its own, near the sensor
        // depth of 9.5 m.
        Burst().surfaceMean = 7;
        Burst().surfaceMeanFirstHalf = 3;
        FeedSea(sea, c.method);
        ASSERT_EQ(QZProcess(), 1);
        WavePar par{};
        QZGetWavePar(&par);
        if (c.surfaceMean)
            EXPECT_NEAR(par.surfaceMean, kSensor, 0.05);
        else
            EXPECT_EQ(par.surfaceMean, -9.0f);
        EXPECT_EQ(par.surfaceMeanFirstHalf, -9.0f);
    }
}

} // namespace
