/*
 * Supplies a test fixture that resets the library's burst state around each case and wraps the
 * calls that feed it. The helpers cover the path from configuration through burst header and
 * samples to pre-processing. They are static because the state they change lives in the library,
 * not in the fixture.
 */
#pragma once

#include "wavelib/QzWaveBase.h"
#include "wavelib/WaveBurst.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Every case starts from a freshly loaded library.
class WaveTest : public ::testing::Test {
protected:
    void SetUp() override { wave::ResetBurst(); }
    // Runs even after a fatal assertion in the test body, so a failed case leaves no burst behind.
    void TearDown() override { wave::ResetBurst(); }

    static wave::CWaveBurst& Burst() { return wave::Burst(); }

    static WaveInstrumentConfig Config(int type = 3, int code = 2, float frequency = 600000.0f)
    {
        // Value-initialisation zeroes the fields not set below, including the off-diagonal matrix
        // entries.
        WaveInstrumentConfig c{};
        c.pings = 4;
        c.samplingCode = code;
        c.samples = 2048;
        c.frequency = frequency;
        c.instrumentType = type;
        c.matrix[0] = c.matrix[4] = c.matrix[8] = 4096;
        c.blanking = 10;
        return c;
    }

    static WaveProcPar Par(int method = WaveMethodPuv)
    {
        WaveProcPar p{};
        p.method = method;
        p.fmin = 0.02f;
        p.fmax = 0.49f;
        p.fmin2 = 0.02f;
        p.fmax2 = 0.99f;
        p.df = 0.01f;
        p.bandWidth1 = 32;
        p.bandWidth2 = 32;
        p.channelMask = 7;
        p.directionBins = 72;
        return p;
    }

    // Takes both structs by value, so a test can adjust the results of Config and Par before
    // passing them on.
    static void Configure(WaveInstrumentConfig config, WaveProcPar par)
    {
        QZSetInstrumentConfig(&config);
        QZSetProcPar(&par);
    }

    // The count must fit 16 bits: 65536 would wrap to 0. Feed does not compare its n with this
    // count.
    static void StartBurst(int samples)
    {
        WaveHeader h{};
        h.samples = static_cast<uint16_t>(samples);
        QZSetWaveHeader(&h);
    }

    static WaveSample Sample(float pressure, float distance = 10.0f, bool valid = true)
    {
        WaveSample s{};
        s.valid = valid;
        s.pressure = pressure;
        s.distance1 = distance;
        s.fourth = distance;
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = s.amplitude[3] = 120;
        return s;
    }

    // Feeds n samples whose pressure and surface distances come from the functions of the index.
    static void Feed(int n, const std::function<float(int)>& pressure, const std::function<float(int)>& distance = {})
    {
        // An empty distance function tests false and gives a constant 10; calling it would throw.
        for (int i = 0; i < n; ++i) {
            WaveSample s = Sample(pressure(i), distance ? distance(i) : 10.0f);
            QZSetWaveSample(&s);
        }
    }

    // The caller owns the result, which starts value-initialised apart from the skip flag.
    static std::unique_ptr<WavePreProcessData> PreProcess(uint8_t skip = 0)
    {
        auto data = std::make_unique<WavePreProcessData>();
        data->skipSurfaceCleaning = skip;
        QZPreProcess(0, data.get());
        return data;
    }
};
