/*
 * Reports the results held in a CWaveBurst by writing them field by field, at given offsets, into
 * records the caller supplies. Results that could not be derived are stored as kMissing, and
 * spectrum slots past the burst's own grid are stored as zero. GetBandEst and GetMeanBurstCurrent
 * also read input from the record they fill. GetWaveSpectrum and GetBandEst take the burst as
 * non-const: the first blanks directional entries in it, the second calls DirectionalCutOff on it.
 */
#include "wavelib/Results.h"

#include "wavelib/Directional.h"
#include "wavelib/Intake.h"
#include "wavelib/Process.h"
#include "wavelib/Quality.h"
#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace wave {

namespace {
constexpr double kPi = 3.141592653589793;
} // namespace

int DirectionalLimit(const CWaveBurst& b)
{
    // Single-point PUV has no array separation, hence no cut-off.
    if (b.workingMethod == WaveMethodPuv)
        return b.nf;
    // Clamping keeps the result usable as a loop bound: a negative index becomes 0, so no
    // frequency reports a direction, and a large one stops at nf.
    return std::clamp(b.cutOffIndex, 0, b.nf);
}

void GetWavePar(const CWaveBurst& b, void* rec)
{
    using R = WavePar;
    // Stored as consecutive floats starting at tm02, so this order must match the field order of
    // WavePar exactly.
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
    // The surface was asked for but cannot be used. The surface-derived values then go out as
    // missing and surfaceReplaced carries invalidCount, while errorFlags, surfaceMeanFirstHalf and
    // waveCount are still copied from the burst.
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
        // The blanking is written into the burst as well, so later readers of direction and spread
        // see the same missing entries as this record.
        if (in && (i >= limit || noSurface)) {
            b.direction[i] = kMissing;
            b.spread[i] = kMissing;
        }
        const bool missing = in && (i >= limit || noSurface);
        // Three cases, tested in this order: past the grid gives 0, past the limit gives missing,
        // otherwise the value. With nf 50 and limit 30, entries 0 to 29 are real, 30 to 49 missing
        // and the rest 0.
        auto put = [&](size_t at, float v) { StoreAt<float>(rec, at, i, !in ? 0.0f : missing ? kMissing : v); };
        // Pressure and velocity spectra carry no direction, so the directional limit does not
        // apply to them.
        StoreAt<float>(rec, offsetof(R, pressure), i, in ? b.pressureElevation[i] : 0.0f);
        StoreAt<float>(rec, offsetof(R, velocity), i, in ? b.velocityElevation[i] : 0.0f);
        put(offsetof(R, direction), b.direction[i]);
        put(offsetof(R, spread), b.spread[i]);
        // The swap and the signs re-express the coefficients for an angle of 270 degrees minus the
        // original: cosine and sine trade places and turn negative, while at the double angle only
        // the cosine term changes sign.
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
    // Walks the record float by float, which needs hm0 to meanSpread to be contiguous floats with
    // fLow and fHigh outside that range, since both are read afterwards.
    for (size_t at = offsetof(R, hm0); at <= offsetof(R, meanSpread); at += sizeof(float))
        Store<float>(rec, at, kMissing);
    Store<uint16_t>(rec, offsetof(R, flag), 0);
    if (!b.processed) {
        Store<uint16_t>(rec, offsetof(R, flag), WaveFlagRejected);
        return 1;
    }
    const float low = Load<float>(rec, offsetof(R, fLow)), high = Load<float>(rec, offsetof(R, fHigh));
    const float* s = b.spectrumUsed;
    const float* f = b.frequencyAxis;
    const int count = b.axisCount;
    const float df = static_cast<float>(b.df);
    int i0 = 0;
    for (int i = 0; i < count - 1; ++i)
        if (low <= f[i]) {
            i0 = i;
            break;
        }
    // Exclusive end of the band. A bin counts only if it lies at least a third of a step below the
    // upper limit: with df 0.01 and high 0.205, the bin at 0.20 is in (0.2033) and 0.21 is out.
    int i1 = count;
    for (int i = 1; i < count; ++i)
        if (f[i] + df / 3 > high) {
            i1 = i;
            break;
        }
    float m0 = 0, m2 = 0;
    for (int i = i0; i < i1; ++i) {
        m0 += s[i] * df;
        m2 += s[i] * f[i] * f[i] * df;
    }
    float tm02 = m2 > 0 ? std::sqrt(m0 / m2) : kMissing;
    Store<float>(rec, offsetof(R, hm0), 4 * std::sqrt(m0));

    // Directions live on grid 1: the band and the cut-off are taken there.
    const bool single = b.workingMethod == WaveMethodPuv;
    int limit = b.nf;
    if (!single) {
        DirectionalCutOff(b);
        limit = std::min(b.cutOffIndex, b.nf);
    }
    const int j0 = count > 0 ? Grid1IndexOf(b, f[i0]) : 0;
    // An empty axis gives j1 = -1, so the directional loop never runs; the max keeps the index
    // valid when the band itself is empty.
    const int j1 = count > 0 ? Grid1IndexOf(b, f[std::max(i1 - 1, i0)]) : -1;
    double sw = 0, sa = 0, sb = 0;
    for (int j = j0; j <= j1 && j < limit; ++j) {
        const int at = AxisIndexOfGrid1(b, j);
        if (at < 0)
            continue;
        sw += s[at] * df;
        sa += s[at] * b.a1[j] * df;
        sb += s[at] * b.b1[j] * df;
    }
    float meanDir = kMissing, meanSpread = kMissing;
    if (sw > 0) {
        meanDir = DirectionAndSpread(sa, sb, b.convention).direction;
        // Length of the energy-weighted mean direction vector. Rounding could push it above 1 and
        // make the root below negative, hence the min. A length of 0.5 gives a spread of 1 radian,
        // about 57.3 degrees.
        const double r = std::min(1.0, std::sqrt((sb / sw) * (sb / sw) + (sa / sw) * (sa / sw)));
        meanSpread = static_cast<float>(std::sqrt(2 * (1 - r)) * 180 / kPi);
    }

    // Unlike i1 this end is inclusive, so the peak search also looks at the bin just after the
    // band. The parabola needs a neighbour on both sides; a peak at either end keeps its bin
    // frequency.
    const int last = std::clamp(i1, i0, std::max(count - 1, 0));
    int p = i0;
    for (int i = i0; i <= last; ++i)
        if (s[i] > s[p])
            p = i;
    const double fp = i0 < p && p < last ? ParabolaVertex(f, s, p) : f[p];
    Store<float>(rec, offsetof(R, tp), s[p] > 0 ? static_cast<float>(1 / fp) : 0.0f);

    float dirPeak = 0, sprPeak = kMissing;
    // The peak direction is taken no higher than the last frequency below the cut-off, even when
    // the energy peak lies above it.
    double ft = fp;
    if (!single && limit > 0)
        ft = std::min(ft, static_cast<double>(b.grid1[limit - 1]));
    const int g = Grid1IndexOf(b, ft);
    const double g0 = b.grid1[g];
    const int n = ft <= g0 ? g - 1 : g + 1;
    if (n >= 0 && n < b.nf) {
        const double step = std::fabs(g0 - b.grid1[n]);
        const double a1 = b.a1[g] + std::fabs(b.a1[g] - b.a1[n]) * (ft - g0) / step;
        const double b1 = b.b1[g] + std::fabs(b.b1[g] - b.b1[n]) * (ft - g0) / step;
        if (a1 != 0 || b1 != 0) {
            dirPeak = DirectionAndSpread(a1, b1, b.convention).direction;
            sprPeak = static_cast<float>(std::sqrt(2 * (1 - std::min(1.0, std::sqrt(a1 * a1 + b1 * b1 + 1e-20)))) *
                                         180 / kPi);
        }
    }
    // A band wholly past the cut-off loses its directions but keeps tm02; one without directional
    // energy loses both. Hm0 and Tp are already stored and stay. The negated test also catches
    // NaN.
    if ((!single && limit <= j0) || !(sw > 0)) {
        dirPeak = meanDir = sprPeak = meanSpread = kMissing;
        if (!(sw > 0))
            tm02 = kMissing;
    }
    Store<float>(rec, offsetof(R, tm02), tm02);
    Store<float>(rec, offsetof(R, dirPeak), dirPeak);
    Store<float>(rec, offsetof(R, meanDir), meanDir);
    Store<float>(rec, offsetof(R, sprPeak), sprPeak);
    Store<float>(rec, offsetof(R, meanSpread), meanSpread);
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
        if (east == kMissing && north == kMissing) {
            // a rejected burst: no speed or direction to derive
            StoreAt<float>(rec, offsetof(R, value), 0, kMissing);
            StoreAt<float>(rec, offsetof(R, value), 1, kMissing);
            StoreAt<float>(rec, offsetof(R, value), 2, 0.0f);
            return;
        }
        // Turns the counter-clockwise angle from east into a clockwise one from north: east 1,
        // north 0 gives 90 degrees, while east -1, north 0 gives -90, wrapped to 270. One turn of
        // correction is enough for declinations within 180 degrees either way.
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
