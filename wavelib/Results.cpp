#include "wavelib/Results.h"

#include "wavelib/Intake.h"
#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace wave {

namespace {
constexpr double kPi = 3.141592653589793;
} // namespace

void RejectResults(CWaveBurst& b)
{
    b.processed = false;
    for (float* p : {&b.tm02, &b.tp, &b.dirTp, &b.sprTp, &b.meanDir, &b.unidirectivity, &b.hm0, &b.h3, &b.t3, &b.h10,
                     &b.t10, &b.hmax, &b.tmax, &b.tz, &b.meanPressure, &b.surfaceMean, &b.surfaceMeanFirstHalf})
        *p = kMissing;
    for (float* a : {b.pressureElevation, b.velocityElevation, b.direction, b.spread, b.a1, b.b1, b.a2, b.b2})
        std::fill(a, a + kMaxGrid1, 0.0f);
    std::fill(std::begin(b.surfaceElevation), std::end(b.surfaceElevation), 0.0f);
    std::fill(std::begin(b.spectrumUsed), std::end(b.spectrumUsed), 0.0f);
    std::fill(std::begin(b.checkRatio), std::end(b.checkRatio), 0.0);
    std::fill(&b.directionTable[0][0], &b.directionTable[0][0] + kMaxGrid1 * kMaxDirections, 0.0f);
    b.errorFlags = WaveFlagRejected;
    b.selectionUsed = 0;
    std::fill(std::begin(b.surfacePairs), std::end(b.surfacePairs), 0.0f);
}

int Process(CWaveBurst& b)
{
    b.sampleRate = SampleRateOf(b);
    // A burst the transform cannot take, or a configuration without a sample
    // rate, is reported like a rejected burst.
    if (!b.accepted || !IsAnalysableCount(b.sampleCount) || !(b.sampleRate > 0)) {
        RejectResults(b);
        return 0;
    }
    b.processed = true;
    return 1;
}

int DirectionalLimit(const CWaveBurst& b)
{
    // Single-point PUV has no array separation, hence no cut-off.
    if (b.workingMethod == WaveMethodPuv)
        return b.nf;
    return std::clamp(b.cutOffIndex, 0, b.nf);
}

void GetWavePar(const CWaveBurst& b, void* rec)
{
    using R = WavePar;
    const float values[15] = {b.tm02, b.tp,  b.dirTp, b.sprTp, b.meanDir, b.unidirectivity, b.hm0, b.h3, b.t3,
                              b.h10,  b.t10, b.hmax,  b.tmax,  b.tz,      b.meanPressure};
    if (!b.processed) {
        for (int i = 0; i < 15; ++i)
            StoreAt<float>(rec, offsetof(R, tm02), i, kMissing);
        Store<int32_t>(rec, offsetof(R, surfaceFirstScreen), 0);
        Store<int32_t>(rec, offsetof(R, surfaceReplaced), b.invalidCount);
        Store<int32_t>(rec, offsetof(R, errorFlags), WaveFlagRejected);
        Store<int32_t>(rec, offsetof(R, selectionUsed), b.selectionUsed);
        for (size_t at : {offsetof(R, surfaceMean), offsetof(R, surfaceMeanFirstHalf), offsetof(R, cutOffFrequency),
                          offsetof(R, hmean)})
            Store<float>(rec, at, kMissing);
        Store<int32_t>(rec, offsetof(R, waveCount), -9);
        return;
    }
    const bool noSurface = b.selection == WaveSelectionSurface && !b.surfaceUsable;
    for (int i = 0; i < 15; ++i)
        StoreAt<float>(rec, offsetof(R, tm02), i, noSurface ? kMissing : values[i]);
    Store<int32_t>(rec, offsetof(R, surfaceFirstScreen), noSurface ? 0 : b.surfaceFirstScreen);
    Store<int32_t>(rec, offsetof(R, surfaceReplaced), noSurface ? b.invalidCount : b.surfaceReplaced);
    Store<int32_t>(rec, offsetof(R, errorFlags), b.errorFlags);
    Store<int32_t>(rec, offsetof(R, selectionUsed), b.selectionUsed);
    Store<float>(rec, offsetof(R, surfaceMean), noSurface ? kMissing : b.surfaceMean);
    Store<float>(rec, offsetof(R, surfaceMeanFirstHalf), b.surfaceMeanFirstHalf);
    Store<float>(rec, offsetof(R, cutOffFrequency), noSurface ? kMissing : b.cutOffFrequency);
    Store<int32_t>(rec, offsetof(R, waveCount), b.waveCount);
    Store<float>(rec, offsetof(R, hmean), noSurface ? kMissing : b.hmean);
}

void GetWaveSpectrum(CWaveBurst& b, void* rec)
{
    using R = WaveSpectrum;
    const bool noSurface = b.selection == WaveSelectionSurface && !b.surfaceUsable;
    const int limit = DirectionalLimit(b);
    Store<uint8_t>(rec, offsetof(R, kind), b.surfaceUsable ? 15 : 11);
    Store<int32_t>(rec, offsetof(R, nf), b.nf);
    Store<int32_t>(rec, offsetof(R, nf2), b.nf2);
    for (int i = 0; i < kMaxGrid2; ++i)
        StoreAt<float>(rec, offsetof(R, surface), i, i >= b.nf2 ? 0.0f : noSurface ? kMissing : b.surfaceElevation[i]);
    for (int i = 0; i < kMaxGrid1; ++i) {
        const bool in = i < b.nf;
        if (in && (i >= limit || noSurface)) {
            b.direction[i] = kMissing;
            b.spread[i] = kMissing;
        }
        const bool missing = in && (i >= limit || noSurface);
        auto put = [&](size_t at, float v) { StoreAt<float>(rec, at, i, !in ? 0.0f : missing ? kMissing : v); };
        StoreAt<float>(rec, offsetof(R, pressure), i, in ? b.pressureElevation[i] : 0.0f);
        StoreAt<float>(rec, offsetof(R, velocity), i, in ? b.velocityElevation[i] : 0.0f);
        put(offsetof(R, direction), b.direction[i]);
        put(offsetof(R, spread), b.spread[i]);
        put(offsetof(R, fourier1), -b.b1[i]);
        put(offsetof(R, fourier2), -b.a1[i]);
        put(offsetof(R, fourier3), -b.a2[i]);
        put(offsetof(R, fourier4), b.b2[i]);
        put(offsetof(R, checkRatio), static_cast<float>(b.checkRatio[i]));
    }
}

int GetBandEst(CWaveBurst& b, void* rec)
{
    using R = WaveBandEst;
    for (size_t at = offsetof(R, hm0); at <= offsetof(R, meanSpread); at += sizeof(float))
        Store<float>(rec, at, kMissing);
    Store<uint16_t>(rec, offsetof(R, flag), 0);
    if (!b.processed) {
        Store<uint16_t>(rec, offsetof(R, flag), WaveFlagRejected);
        return 1;
    }
    Store<int32_t>(rec, offsetof(R, selectionUsed), b.selectionUsed);
    return 0;
}

void GetMeanBurstCurrent(const CWaveBurst& b, void* rec)
{
    using R = WaveMeanCurrent;
    const int32_t mode = Load<int32_t>(rec, offsetof(R, mode));
    if (mode == 0) {
        for (int i = 0; i < 3; ++i)
            StoreAt<float>(rec, offsetof(R, value), i, b.meanCurrent[i]);
    } else if (mode == 1) {
        const double east = b.meanCurrent[0], north = b.meanCurrent[1];
        double angle = kPi / 2 - std::atan2(north, east) + b.declination * kPi / 180;
        if (angle < 0)
            angle += 2 * kPi;
        if (angle > 2 * kPi)
            angle -= 2 * kPi;
        StoreAt<float>(rec, offsetof(R, value), 0, static_cast<float>(std::sqrt(east * east + north * north)));
        StoreAt<float>(rec, offsetof(R, value), 1, static_cast<float>(angle * 180 / kPi));
        StoreAt<float>(rec, offsetof(R, value), 2, 0.0f);
    }
}

} // namespace wave
