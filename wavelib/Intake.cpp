/*
 * Collects the samples of a burst from the caller's records, decides whether enough of them are
 * good, and cleans the pressure and surface series for the spectral steps. The AddSample functions
 * fill the raw series one slot at a time, and PreProcess then pads, screens and detrends them and
 * writes the results back into the caller's record. Pressure is treated first, because its mean
 * sets the water depth and the limits by which the surface track is judged. Bad values are
 * gathered in a FlagList and replaced by FillGaps, so the series keep their length and spacing.
 */
#include "wavelib/Intake.h"

#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>

namespace wave {

namespace {

constexpr uint16_t kSplitDetrendOption = 0x20;
constexpr float kLowAmplitude = 17.0f;

// Byte offsets into a sample record, so that one Add serves both layouts. The zero velocity
// offsets of the plain layout are not read, because Add looks at them only when suv is set.
struct Fields {
    size_t valid, pressure, distance1, beam1, fourth, amplitude, velocityU, velocityV;
};

constexpr Fields kPlainFields = {
    offsetof(WaveSample, valid),
    offsetof(WaveSample, pressure),
    offsetof(WaveSample, distance1),
    offsetof(WaveSample, beam1),
    offsetof(WaveSample, fourth),
    offsetof(WaveSample, amplitude),
    0,
    0,
};

constexpr Fields kSuvFields = {
    offsetof(WaveSampleSUV, valid),     offsetof(WaveSampleSUV, pressure),  offsetof(WaveSampleSUV, distance1),
    offsetof(WaveSampleSUV, beam1),     offsetof(WaveSampleSUV, fourth),    offsetof(WaveSampleSUV, amplitude),
    offsetof(WaveSampleSUV, velocityU), offsetof(WaveSampleSUV, velocityV),
};

// Copies one sample slot to another, or writes zeros when from is negative, which happens if the
// very first sample is invalid. The surface track holds two values per sample, hence the doubled
// indices.
void RepeatSample(CWaveBurst& b, int to, int from, bool suv)
{
    auto copy = [&](float* series, int t, int f) { series[t] = f >= 0 ? series[f] : 0.0f; };
    copy(b.pressure, to, from);
    for (auto& beam : b.beam)
        copy(beam, to, from);
    copy(b.surfacePairs, 2 * to, from >= 0 ? 2 * from : -1);
    copy(b.surfacePairs, 2 * to + 1, from >= 0 ? 2 * from + 1 : -1);
    if (suv) {
        copy(b.velocityU, to, from);
        copy(b.velocityV, to, from);
    }
}

void Add(CWaveBurst& b, void* rec, const Fields& at, bool suv)
{
    const int k = b.receivedCount;
    // A full burst ignores further SUV records altogether. Plain records beyond the end are not
    // stored but still raise receivedCount and can set the amplitude flag.
    if (suv && k >= b.sampleCount)
        return;
    const uint8_t valid = Load<uint8_t>(rec, at.valid);
    if (k < b.sampleCount) {
        if (valid) {
            const double p = Load<float>(rec, at.pressure);
            b.pressure[k] = static_cast<float>(p + b.pressureOffset + b.surfaceOffset);
            for (int n = 0; n < 3; ++n)
                b.beam[n][k] = LoadAt<float>(rec, at.beam1, n);
            const float fourth = Load<float>(rec, at.fourth);
            // The fourth value is kept twice: as it is for use as a beam, and with the surface
            // offset as the second distance of the pair.
            b.beam[3][k] = fourth;
            b.surfacePairs[2 * k] = Load<float>(rec, at.distance1) + b.surfaceOffset;
            b.surfacePairs[2 * k + 1] = fourth + b.surfaceOffset;
            if (suv) {
                b.velocityU[k] = Load<float>(rec, at.velocityU);
                b.velocityV[k] = Load<float>(rec, at.velocityV);
            }
        } else {
            RepeatSample(b, k, k - 1, suv);
            ++b.invalidCount;
        }
    }
    // Only a valid marker is normalised: the caller's invalid marker stays.
    if (valid)
        Store<uint8_t>(rec, at.valid, 1);
    ++b.receivedCount;
    for (int n = 0; n < 3; ++n)
        if (static_cast<float>(LoadAt<uint16_t>(rec, at.amplitude, n)) <= kLowAmplitude)
            b.errorFlags |= WaveFlagLowAmplitude;
}

// Allows a tenth of the burst to be bad, counting invalid and missing samples together. For 1024
// samples the limit is 102, so 60 missing ones are padded, but with 50 invalid ones on top the
// burst is rejected.
void Completeness(CWaveBurst& b)
{
    const int n = b.sampleCount;
    const int limit = n * 10 / 100;
    if (b.receivedCount < n) {
        const int missing = n - b.receivedCount;
        b.invalidCount += missing;
        if (missing <= limit) {
            for (int k = b.receivedCount; k < n; ++k)
                RepeatSample(b, k, b.receivedCount - 1, false);
            b.receivedCount = n;
        }
    }
    b.accepted = IsAnalysableCount(n) && b.invalidCount <= limit;
}

// Flags indices in ascending order, as FillGaps needs, and stops once the list takes no more.
void Screen(const float* x, int from, int n, FlagList& flags, auto&& bad)
{
    for (int i = from; i < n; ++i)
        if (bad(x[i]) && !flags.Add(i))
            return;
}

void DespikePressure(CWaveBurst& b)
{
    const int n = b.sampleCount;
    // A large spike inflates the standard deviation and can hide smaller ones, so the mean and
    // limit are taken afresh after the first, coarser pass has been filled.
    for (float factor : {10.0f, 6.0f}) {
        const float mean = Mean(b.pressure, n);
        const float limit = factor * StdDev(b.pressure, n);
        FlagList flags;
        Screen(b.pressure, 0, n, flags, [&](float v) { return std::fabs(v - mean) > limit; });
        FillGaps(b.pressure, n, flags);
    }
}

// Replaces single samples that stand more than `jump` above or below both
// neighbours by the neighbours' mean; returns how many.
int SingleSpikes(float* x, int n, float jump)
{
    int count = 0;
    for (int i = 0; i + 3 < n; ++i) {
        const float a = x[i], c = x[i + 2];
        const float v = x[i + 1];
        const bool spike = (v - a > jump && v - c > jump) || (a - v > jump && c - v > jump);
        if (spike && std::fabs((a + c) / 2 - v) > jump) {
            // The new value serves as the left neighbour when the next sample is tested.
            x[i + 1] = (a + c) / 2;
            ++count;
        }
    }
    return count;
}

// Distance 1 and 2 of the even samples, then of the odd samples, each detrended on its own.
void SplitDetrend(CWaveBurst& b, float* x, int m)
{
    // Works on whole groups of four values, two samples of two distances. Of 8 values the even
    // part takes 0, 1, 4, 5 and the odd part 2, 3, 6, 7.
    const int half = m / 4 * 2;
    float part[kMaxSurface / 2];
    for (int odd = 0; odd < 2; ++odd) {
        for (int j = 0; j < half / 2; ++j) {
            part[2 * j] = x[4 * j + 2 * odd];
            part[2 * j + 1] = x[4 * j + 2 * odd + 1];
        }
        const float mean = Detrend(part, half);
        for (int j = 0; j < half / 2; ++j) {
            x[4 * j + 2 * odd] = part[2 * j];
            x[4 * j + 2 * odd + 1] = part[2 * j + 1];
        }
        (odd ? b.surfaceMean : b.surfaceMeanFirstHalf) = mean;
    }
}

// Screens in stages from coarse to fine and gives up once a tenth of the track is bad. After the
// start check, surfaceUsable can only drop to 0. An early return leaves the track as the last
// finished stage made it, without detrending. Needs meanPressure and waterDepth to be set.
void CleanSurfaceTrack(CWaveBurst& b, float* x, int m)
{
    const float depth = b.waterDepth;
    // Largest believable distance: 16 for a depth of 10, 7 for a depth of 4, and never below 1.
    const float top = std::max(depth > 5 ? 1.6f * depth : 2 * depth - 1, 1.0f);
    const int limit = m * 10 / 100;
    b.surfaceUsable = 1;
    b.surfaceFirstScreen = b.surfaceReplaced = b.surfaceBadTotal = 0;

    FlagList flags;
    int start = 0;
    // Skips up to 50 unusable leading values. They are flagged before the main screen so that the
    // indices stay ascending.
    while (start < 50 && start < m && !(x[start] != 0 && x[start] < top))
        ++start;
    for (int i = 0; i < start; ++i)
        flags.Add(i);
    b.surfaceUsable = start < 49 ? 1 : 0;
    Screen(x, start, m, flags, [&](float v) { return v > top || v < 0.01f; });
    b.surfaceFirstScreen = b.surfaceBadTotal = flags.count;
    if (flags.count > limit) {
        b.surfaceUsable = 0;
        return;
    }
    if (flags.count >= 2 && flags.index[0] == 0 && flags.index[1] == 1)
        b.surfaceUsable = 0; // nothing to fill the start from
    else
        FillGaps(x, m, flags);

    auto finishAtLimit = [&] {
        b.surfaceReplaced = b.surfaceBadTotal - b.surfaceFirstScreen;
        b.surfaceUsable = 0;
    };
    b.surfaceReplaced += SingleSpikes(x, m, 1.0f);
    b.surfaceBadTotal += b.surfaceReplaced;
    // Stricter than the first screen, which lets a count equal to the limit pass: of 2048 values,
    // 204 bad ones get through there but end the cleaning here.
    if (b.surfaceBadTotal >= limit)
        return finishAtLimit();

    const float factors[] = {7, 6, 6, 5, 5, 4, 4};
    // The band narrows from 7 to 4 standard deviations, recomputed after each fill. Limits given
    // by the caller replace the first band only. A value flagged in two passes counts twice
    // towards the limit.
    for (int pass = 0; pass < 7; ++pass) {
        FlagList spikes;
        if (pass == 0 && b.limitsInForce) {
            const float high = b.meanPressure + b.upperLimit, low = b.meanPressure - b.lowerLimit;
            Screen(x, 0, m, spikes, [&](float v) { return v > high || v < low; });
        } else {
            const float mean = Mean(x, m);
            const float band = factors[pass] * StdDev(x, m);
            Screen(x, 0, m, spikes, [&](float v) { return std::fabs(v - mean) > band; });
        }
        b.surfaceBadTotal += spikes.count;
        if (b.surfaceBadTotal >= limit)
            return finishAtLimit();
        FillGaps(x, m, spikes);
    }

    if (b.options & kSplitDetrendOption)
        SplitDetrend(b, x, m);
    else
        b.surfaceMean = Detrend(x, m);

    // Done between removing and restoring the level, because a trend would widen the standard
    // deviation and hide spikes. After a split detrend both parts are raised by the mean of the
    // odd part, which removes any offset between them.
    const int late = SingleSpikes(x, m, 4 * StdDev(x, m));
    for (int i = 0; i < m; ++i)
        x[i] += b.surfaceMean;
    b.surfaceBadTotal += late;
    if (b.surfaceBadTotal >= limit)
        return finishAtLimit();
    if (std::fabs(b.surfaceMean - b.meanPressure) > 10)
        b.surfaceUsable = 0;
    b.surfaceReplaced = b.surfaceBadTotal - b.surfaceFirstScreen;
}

void PutSeries(void* rec, size_t offset, const float* x, int n)
{
    std::memcpy(static_cast<uint8_t*>(rec) + offset, x, sizeof(float) * static_cast<size_t>(n));
}

} // namespace

float Mean(const float* x, int n)
{
    if (n <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += x[i];
    return static_cast<float>(sum / n);
}

float StdDev(const float* x, int n)
{
    if (n < 2)
        return 0;
    const double mean = Mean(x, n);
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (x[i] - mean) * (x[i] - mean);
    return static_cast<float>(std::sqrt(sum / (n - 1)));
}

// Removes the least-squares line and returns its value at the middle of the series, which equals
// the mean: 1, 2, 3, 4 becomes zeros and returns 2.5. A single sample has no slope and is reduced
// by its own value.
float Detrend(float* x, int n)
{
    if (n <= 0)
        return 0;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += i;
        sxx += static_cast<double>(i) * i;
        sy += x[i];
        sxy += i * static_cast<double>(x[i]);
    }
    const double den = n * sxx - sx * sx;
    const double slope = den != 0 ? (n * sxy - sx * sy) / den : 0.0;
    const double intercept = (sy - slope * sx) / n;
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(x[i] - (intercept + slope * i));
    return static_cast<float>(intercept + slope * (n - 1) / 2.0);
}

// Expects ascending indices without duplicates, and handles each run of neighbours as one gap. A
// gap at either end takes the nearest good value. An inner one is filled along a straight line:
// three samples between 2 and 10 become 4, 6 and 8.
void FillGaps(float* x, int n, const FlagList& flags)
{
    for (int at = 0; at < flags.count;) {
        const int s = flags.index[at];
        int end = at;
        while (end + 1 < flags.count && flags.index[end + 1] == flags.index[end] + 1)
            ++end;
        const int m = end - at + 1;
        const int after = s + m;
        if (s == 0 && after >= n) {
            // nothing unflagged to fill from
        } else if (s == 0) {
            std::fill(x, x + m, x[after]);
        } else if (after >= n) {
            std::fill(x + s, x + n, x[s - 1]);
        } else {
            const float step = (x[after] - x[s - 1]) / static_cast<float>(m + 1);
            float v = x[s - 1];
            for (int j = 0; j < m; ++j) {
                v += step;
                x[s + j] = v;
            }
        }
        at = end + 1;
    }
}

void AddSample(CWaveBurst& burst, void* sample)
{
    Add(burst, sample, kPlainFields, false);
}

void AddSampleSuv(CWaveBurst& burst, void* sample)
{
    Add(burst, sample, kSuvFields, true);
}

// All three lengths are powers of two, as the transforms require.
bool IsAnalysableCount(int n)
{
    return n == 512 || n == 1024 || n == 2048;
}

void PreProcess(CWaveBurst& b, void* rec, bool suv)
{
    using R = WavePreProcessData;
    if (!b.accepted)
        Completeness(b);
    if (!b.accepted) {
        Store<uint8_t>(rec, offsetof(R, accepted), 0);
        return;
    }
    const int n = b.sampleCount;
    const int pairs = std::min(2 * n, kMaxSurface);
    // A repeated call cleans the received series again, not the cleaned ones.
    if (!b.rawKept) {
        std::copy(b.pressure, b.pressure + n, b.rawPressure);
        std::copy(b.surfacePairs, b.surfacePairs + pairs, b.rawSurfacePairs);
        b.rawKept = true;
    } else {
        std::copy(b.rawPressure, b.rawPressure + n, b.pressure);
        std::copy(b.rawSurfacePairs, b.rawSurfacePairs + pairs, b.surfacePairs);
    }

    DespikePressure(b);
    // Written before detrending, so this output keeps the trend, whereas the pressure written
    // later has only the mean added back.
    if (b.method == WaveMethodPuv && !suv)
        PutSeries(rec, offsetof(R, first), b.pressure, n);
    // Detrend leaves the series around zero and returns the mean, which CleanSurfaceTrack and
    // Finish later use as the instrument's depth.
    b.meanPressure = Detrend(b.pressure, n);
    b.waterDepth = b.meanPressure + static_cast<float>(b.sensorHeight);
    b.surfaceUsable = 0;

    auto putPressure = [&] {
        for (int i = 0; i < n; ++i)
            StoreAt<float>(rec, offsetof(R, pressure), i, b.pressure[i] + b.meanPressure);
    };
    if (b.method == WaveMethodSuv || b.method == WaveMethodMlmSurface) {
        if (b.instrumentType == 16) {
            b.surfaceRate = static_cast<float>(b.samplingCode);
            b.surfaceCount = n;
        } else {
            b.surfaceRate = b.samplingCode == 0 ? 1.5f : b.samplingCode == 1 ? 2.0f : 4.0f;
            b.surfaceCount = 2 * n;
        }
        // Signs are dropped, so the limits are distances below and above the mean pressure. They
        // stay in force for later calls, since nothing here clears the flag.
        if (Load<uint8_t>(rec, offsetof(R, useLimits)) == 1) {
            b.lowerLimit = std::fabs(Load<float>(rec, offsetof(R, lowerLimit)));
            b.upperLimit = std::fabs(Load<float>(rec, offsetof(R, upperLimit)));
            b.limitsInForce = true;
        }
        // When cleaning is skipped, surfaceUsable stays 0 in the burst and the record's own value
        // is left as the caller set it.
        if (Load<uint8_t>(rec, offsetof(R, skipSurfaceCleaning)) != 1) {
            CleanSurfaceTrack(b, b.surfacePairs, b.surfaceCount);
            Store<uint8_t>(rec, offsetof(R, surfaceUsable), b.surfaceUsable);
        }
        PutSeries(rec, offsetof(R, first), b.surfacePairs, b.surfaceCount);
        putPressure();
    } else if (b.method == WaveMethodPuv) {
        putPressure();
    }
    Store<uint8_t>(rec, offsetof(R, accepted), 1);
}

} // namespace wave
