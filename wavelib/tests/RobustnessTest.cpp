/*
 * Pushes extreme input through the complete public call sequence: configuration, header, 1024
 * samples, preprocessing, processing and then the getters. Each case starts from a reset burst and
 * differs in its settings or in the functions that generate its channels. Processing must succeed
 * exactly when preprocessing accepted the burst and a sample rate exists, and the main results
 * must never be NaN.
 */
#include "wavelib/tests/WaveFixture.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

using RobustnessTest = WaveTest;

// Whatever a caller sends, a run ends with results or missing values, never
// out of bounds or undefined (the sanitizer build watches).
TEST_F(RobustnessTest, HostileBurstsRunToAnEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The integers and the frequency go into the configuration and processing parameters. The
    // three functions give each sample's pressure, distance and velocity by index.
    struct Case {
        const char* name;
        int type, code, method, mask, bins, selection;
        float frequency;
        std::function<float(int)> pressure, distance, velocity;
    };
    auto calm = [](int) { return 10.0f; };
    auto swell = [](int i) { return 10.0f + 0.4f * static_cast<float>(std::sin(0.3 * i)); };
    auto wobble = [](int i) { return 0.2f * static_cast<float>(std::cos(0.3 * i)); };
    const Case cases[] = {
        {"flat calm by every channel", 3, 2, 4, 15, 90, 3, 600000.0f, calm, calm, [](int) { return 0.0f; }},
        {"not a number everywhere", 3, 2, 4, 15, 90, 3, 600000.0f, [=](int) { return nan; }, [=](int) { return nan; },
         [=](int) { return nan; }},
        {"huge values", 3, 1, 3, 7, 72, 1, 600000.0f, [](int i) { return i % 2 ? 1e30f : -1e30f; }, calm,
         [](int) { return 1e30f; }},
        {"no direction bins", 3, 2, 3, 7, 0, 0, 600000.0f, swell, swell, wobble},
        {"an empty channel mask", 3, 2, 1, 0, 90, 0, 600000.0f, swell, swell, wobble},
        {"an unknown method", 3, 2, 7, 7, 90, 0, 600000.0f, swell, swell, wobble},
        {"four beams without a surface rate", 16, 0, 4, 31, 90, 3, 400000.0f, swell, swell, wobble},
        {"a pressure sensor at the surface", 1, 1, 1, 7, 90, 0, 1000000.0f, [](int i) { return 0.01f * (i % 3); }, calm,
         wobble},
        {"an unknown selection", 3, 2, 2, 7, 90, 9, 600000.0f, swell, swell, wobble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave::ResetBurst();
        WaveInstrumentConfig config = Config(c.type, c.code, c.frequency);
        config.slantAngle = 25;
        WaveProcPar par = Par(c.method);
        par.channelMask = c.mask;
        par.directionBins = c.bins;
        par.selection = c.selection;
        Configure(config, par);
        WaveHeader h{};
        h.samples = 1024;
        h.pitch = 3;
        h.cellDistance = 100;
        h.cellSize = 30;
        QZSetWaveHeader(&h);
        for (int i = 0; i < 1024; ++i) {
            // All three beams get the same velocity, and the fourth value is the distance one
            // sample ahead, so it follows the same curve without being a copy.
            WaveSample s = Sample(c.pressure(i), c.distance(i));
            s.beam1 = s.beam2 = s.beam3 = c.velocity(i);
            s.fourth = c.distance(i + 1);
            QZSetWaveSample(&s);
        }
        auto data = std::make_unique<WavePreProcessData>();
        QZPreProcess(0, data.get());
        // Sampling code 0 counts as having a rate only at 400 kHz. The one case with code 0 uses
        // that frequency, so in this table acceptance alone decides the result; a new case with
        // code 0 at another frequency must expect 0.
        const bool rate = c.code > 0 || c.frequency == 400000.0f;
        EXPECT_EQ(QZProcess(), data->accepted && rate ? 1 : 0);
        WavePar result{};
        QZGetWavePar(&result);
        auto spectrum = std::make_unique<WaveSpectrum>();
        QZGetWaveSpectrum(spectrum.get());
        WaveBandEst band{};
        band.fLow = 0.05f;
        band.fHigh = 0.3f;
        QZGetBandEst(&band);
        // Room for 200 frequencies by 90 directions, the limits that the parameter clamping
        // enforces. Both direction getters write into the same table in turn.
        std::vector<float> table(200 * 90);
        QZGetFullWaveDirSpectrum(table.data());
        QZGetFullDirSpectraWithEnergy(table.data());
        WaveScaledSpectra scaled{};
        QZGetScaledEnergySpecAllType(&scaled);
        // A missing value of -9 passes, so rejected bursts are held to the same rule as processed
        // ones.
        for (float v : {result.hm0, result.tp, result.meanDir, result.tm02})
            EXPECT_FALSE(std::isnan(v));
    }
}

} // namespace
