/*
 * Times wave processing on a synthetic burst, once stage by stage up to the cross spectra and once
 * as a whole run per method. Both benchmarks work through library state that the QZ calls share,
 * so each sets its own configuration and parameters first, then hands over the header, the samples
 * and the pre-processing call in that order. The first repeats the intake in every pass, while the
 * second does it once and times QZProcess alone.
 */
#include "wavelib/Fft.h"
#include "wavelib/QzWaveBase.h"
#include "wavelib/Spectra.h"
#include "wavelib/WaveBurst.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 2048;

std::vector<WaveSample> Burst2048()
{
    std::vector<WaveSample> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // At a step of 0.5 the 2048 samples span 1024 units of t. The 0.8 wave has a period of
        // about 7.85, or 15.7 samples, and the 2.1 wave about 2.99, or 6 samples.
        const double t = i * 0.5;
        WaveSample& s = samples[i];
        s.valid = 1;
        s.pressure = static_cast<float>(12 + 0.4 * std::sin(0.8 * t) + 0.1 * std::sin(2.1 * t + 1));
        s.distance1 = s.pressure + 0.01f;
        s.fourth = s.pressure - 0.01f;
        s.beam1 = static_cast<float>(0.3 * std::cos(0.8 * t));
        s.beam2 = static_cast<float>(0.2 * std::sin(0.8 * t));
        s.beam3 = static_cast<float>(0.1 * std::cos(2.1 * t));
        s.amplitude[0] = s.amplitude[1] = s.amplitude[2] = s.amplitude[3] = 100;
    }
    return samples;
}

// Intake, pre-processing and the spectra of a four-channel array over grid 1.
void BM_IntakePreProcessSpectra(benchmark::State& state)
{
    WaveInstrumentConfig config{};
    config.pings = 4;
    config.samplingCode = 2;
    config.frequency = 600000.0f;
    config.instrumentType = 3;
    config.matrix[0] = config.matrix[4] = config.matrix[8] = 4096;
    config.blanking = 10;
    WaveProcPar par{};
    par.method = WaveMethodSuv;
    par.channelMask = 7;
    par.directionBins = 72;
    QZSetInstrumentConfig(&config);
    QZSetProcPar(&par);
    auto samples = Burst2048();
    auto data = std::make_unique<WavePreProcessData>();
    wave::CWaveBurst& b = wave::Burst();
    for (auto _ : state) {
        WaveHeader header{};
        header.samples = kSamples;
        QZSetWaveHeader(&header);
        for (WaveSample& s : samples)
            QZSetWaveSample(&s);
        QZPreProcess(0, data.get());

        // From here the stages are driven by hand on the shared burst, so the rate, channel count
        // and channel kinds are filled in before the spectra are computed.
        b.sampleRate = wave::SampleRateOf(b);
        b.channelCount = 4;
        const float* series[4] = {b.beam[0], b.beam[1], b.beam[2], b.pressure};
        for (int c = 0; c < 4; ++c) {
            // The transform overwrites its input, so it gets a copy and the burst's own series
            // stay intact.
            float x[kSamples];
            std::copy(series[c], series[c] + kSamples, x);
            b.channelKind[c] = c < 3 ? wave::kKindBeam : wave::kKindPressure;
            wave::RealFft(x, kSamples, b.fftBuffer);
            // The result holds real parts in x[0..1023] and imaginary parts in x[1024..2047].
            // Channel rows count from 1, so series 0 goes to row 1 and the pressure to row 4.
            std::copy(x, x + kSamples / 2, b.channelRe[c + 1]);
            std::copy(x + kSamples / 2, x + kSamples, b.channelIm[c + 1]);
        }
        wave::LagCorrection(b);
        wave::PressureAuto(b);
        for (int i = 0; i < b.nf; ++i)
            wave::CrossSpectra(b, i);
        benchmark::DoNotOptimize(b.cross[3][3]);
    }
}
BENCHMARK(BM_IntakePreProcessSpectra)->Unit(benchmark::kMicrosecond);

// One whole processing run per method on an accepted 2048-sample burst.
void BM_Process(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    WaveInstrumentConfig config{};
    config.pings = 4;
    config.samplingCode = 2;
    config.frequency = 600000.0f;
    config.instrumentType = 3;
    // This comparison relies on the numeric order of the method constants: every method from
    // WaveMethodMlm upward gets 2.
    config.coordinateSystem = method >= WaveMethodMlm ? 2 : 0;
    config.matrix[0] = config.matrix[4] = config.matrix[8] = 4096;
    config.blanking = 10;
    WaveProcPar par{};
    par.method = method;
    par.selection = method == WaveMethodPuv || method == WaveMethodMlm ? 0 : 3;
    // 15 sets bit 3 on top of the three low bits that 7 sets.
    par.channelMask = method == WaveMethodMlmSurface ? 15 : 7;
    par.directionBins = 90;
    QZSetInstrumentConfig(&config);
    QZSetProcPar(&par);
    WaveHeader header{};
    header.samples = kSamples;
    header.cellDistance = 200;
    header.cellSize = 40;
    QZSetWaveHeader(&header);
    auto samples = Burst2048();
    for (WaveSample& s : samples)
        QZSetWaveSample(&s);
    auto data = std::make_unique<WavePreProcessData>();
    QZPreProcess(0, data.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(QZProcess());
    state.SetLabel(method == WaveMethodPuv   ? "PUV"
                   : method == WaveMethodSuv ? "SUV"
                   : method == WaveMethodMlm ? "MLM"
                                             : "MLM with surface track");
}
// The range includes both ends and takes every integer between them, so a method constant added
// inside it is run too, and would get the last label unless the chain above names it.
BENCHMARK(BM_Process)->DenseRange(WaveMethodPuv, WaveMethodMlmSurface)->Unit(benchmark::kMillisecond);

} // namespace
