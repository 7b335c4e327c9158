/*
 * Forms smoothed spectra from Fourier transforms already stored in the burst. BandEstimate does
 * the averaging for one frequency; CrossSpectra applies it to channel pairs, PressureAuto and
 * SurfaceAuto to one series against itself. LagCorrection rotates the channel transforms in place
 * by the delays from ChannelLag, so only cross spectra formed after it include the correction, and
 * a second call would rotate again.
 */
#include "wavelib/Spectra.h"

#include <algorithm>
#include <cmath>

namespace wave {

namespace {
constexpr double kTwoPi = 6.283185307179586;
} // namespace

// A width of 32 gives 8 bins; widths below 4 still give one, so BandEstimate never divides by
// zero.
int BinsPerBand(int bandWidth)
{
    return std::max(1, bandWidth / 4);
}

// Averages two adjacent bands of b bins around f and interpolates between their centres. For f at
// 50 bin spacings and b = 8, g is 44: the lower band covers bins 43 to 50 (centre 46.5), the upper
// 51 to 58 (centre 54.5), and w is 3.5 / 8 = 0.4375.
BandSums BandEstimate(double f, int n, float r, int b, ArrayPair s, ArrayPair t)
{
    const float spacing = r / static_cast<float>(n);
    const double first = std::floor(f / spacing - b + 2);
    if (!(first > -kMaxSurface && first < kMaxSurface))
        return {0, 0}; // no rate, or a frequency off every grid
    const int g = static_cast<int>(first);
    const double w = (f - (b * 0.5 + g - 1.5) * spacing) / (b * static_cast<double>(spacing));
    // Position p holds bin p - 1; 0 and 1 carry bin 0 and the half-length bin.
    const int last = n / 2 - 1;
    auto band = [&](int first) {
        BandSums sum{0, 0};
        for (int m = 0; m < b; ++m) {
            // Near either end the edge bin is repeated instead of reading outside the range. The
            // clamp needs last to be at least 2, so n must be 6 or more.
            const int p = std::clamp(first + m, 2, last);
            sum.co += static_cast<double>(s.re[p]) * t.re[p] + static_cast<double>(s.im[p]) * t.im[p];
            sum.quad += static_cast<double>(t.im[p]) * s.re[p] - static_cast<double>(s.im[p]) * t.re[p];
        }
        return sum;
    };
    const BandSums lower = band(g);
    const BandSums upper = band(g + b);
    const double norm = 2.0 * r / n;
    return {((lower.co / b) * (1 - w) + (upper.co / b) * w) / norm,
            ((lower.quad / b) * (1 - w) + (upper.quad / b) * w) / norm};
}

void CrossSpectra(CWaveBurst& burst, int i)
{
    const int b = BinsPerBand(burst.bandWidth1);
    const double f = burst.grid1[i];
    // Entries beyond the channels of this burst read as zero, never as another burst's.
    std::fill(&burst.cross[0][0], &burst.cross[0][0] + kMaxChannels * kMaxChannels, 0.0f);
    for (int j = 0; j < burst.channelCount; ++j) {
        const ArrayPair s{burst.channelRe[j + 1], burst.channelIm[j + 1]};
        for (int l = 0; l <= j; ++l) {
            const ArrayPair t{burst.channelRe[l + 1], burst.channelIm[l + 1]};
            const BandSums e = BandEstimate(f, burst.sampleCount, burst.sampleRate, b, s, t);
            burst.cross[j][l] = static_cast<float>(e.co);
            // Co-spectra fill the diagonal and lower triangle, quadrature the upper one. The
            // diagonal has none, since a series against itself gives zero.
            if (l < j)
                burst.cross[l][j] = static_cast<float>(e.quad);
        }
    }
}

void PressureAuto(CWaveBurst& burst)
{
    const int b = BinsPerBand(burst.bandWidth2);
    // Channel c is kept in slot c + 1, so the channel count is itself the last slot.
    const int slot = burst.channelCount; // the pressure channel is the last
    const ArrayPair p{burst.channelRe[slot], burst.channelIm[slot]};
    for (int i = 0; i < burst.nf; ++i)
        burst.pressureAuto[i] =
            static_cast<float>(BandEstimate(burst.grid1[i], burst.sampleCount, burst.sampleRate, b, p, p).co);
}

void SurfaceAuto(CWaveBurst& burst)
{
    const int b = BinsPerBand(burst.bandWidth2);
    const ArrayPair s{burst.surfaceRe, burst.surfaceIm};
    for (int i = 0; i < burst.nf2; ++i)
        burst.surfaceElevation[i] =
            static_cast<float>(BandEstimate(burst.grid2[i], burst.surfaceCount, burst.surfaceRate, b, s, s).co);
}

double ChannelLag(const CWaveBurst& burst, int c)
{
    if (burst.instrumentType == 16)
        return 0;
    switch (burst.channelKind[c]) {
    case kKindBeam:
        return c * 0.0625;
    case kKindSurface:
        return 0.1875;
    case kKindPressure:
        if (burst.instrumentType == 1)
            return 0;
        if (burst.instrumentType == 0)
            return 0.32;
        switch (burst.samplingCode) {
        case 2:
            return 0.17;
        case 1:
            return 0.42;
        case 0:
            return 0.587;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

void LagCorrection(CWaveBurst& burst)
{
    const int n = burst.sampleCount;
    for (int c = 0; c < burst.channelCount; ++c) {
        const double lag = ChannelLag(burst, c);
        if (lag == 0)
            continue;
        float* re = burst.channelRe[c + 1];
        float* im = burst.channelIm[c + 1];
        // Position p holds bin p - 1 (position 0 bin 0), so that is its frequency.
        for (int p = 1; p < n / 2; ++p) {
            // Multiplying by a unit phasor shifts the phase and leaves the power unchanged. Beam
            // channel 2 has a lag of 0.125, so at frequency 0.5 it turns by 22.5 degrees.
            const double phi = kTwoPi * ((p - 1) * static_cast<double>(burst.sampleRate) / n) * lag;
            const double c0 = std::cos(phi), s0 = std::sin(phi);
            const double r = re[p], q = im[p];
            re[p] = static_cast<float>(r * c0 - q * s0);
            im[p] = static_cast<float>(r * s0 + q * c0);
        }
    }
}

float NoiseLevelOf(const CWaveBurst& burst)
{
    if (burst.instrumentType == 16)
        return 0;
    const double level = 562.5 / (std::sqrt(static_cast<double>(burst.pings)) * burst.blankDistance) / 100;
    // Zero pings or a zero blankDistance make the quotient infinite, and negative pings make it
    // NaN; each reports no noise.
    return std::isfinite(level) ? static_cast<float>(level) : 0.0f;
}

} // namespace wave
