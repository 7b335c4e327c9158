/*
 * Compares the results of a run with fixed limits and reports by adding bits to errorFlags; no
 * check here takes a bit away. Some checks also replace parameters by the missing value, and
 * CheckSurfaceParameters clears surfaceUsable, which sends Run to a method without the surface
 * track. Later checks meet the replaced values, so the call order matters: CheckAliasing skips a
 * period that CheckParameterRanges has rejected. The aliasing check and the directional cut-off
 * share one criterion, half the wavelength against ChannelSeparation.
 */
#include "wavelib/Quality.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace wave {

namespace {

constexpr double kPi = 3.141592653589793;

// The bounds themselves are valid. A value that is not a number is not reported, since both
// comparisons are false.
bool OutOf(float v, float low, float high)
{
    return v < low || v > high;
}

} // namespace

void CheckDepth(CWaveBurst& b)
{
    if (b.meanPressure < 1)
        b.errorFlags |= WaveFlagShallow;
}

// Fits a straight line to the running sum of the pressure spectrum from bin 2 on. Equal bins make
// that sum a straight line: bins of 0.1 give 0.3, 0.4, 0.5. One point more than 5e-5 off the line
// is enough to clear the spectrum of suspicion; an all-zero spectrum counts as flat.
void CheckFlatSpectrum(CWaveBurst& b)
{
    const int n = b.nf;
    if (n - 2 < 2)
        return; // no line through fewer than two points
    double cumulative[kMaxGrid1];
    double run = 0;
    for (int i = 0; i < n; ++i) {
        run += b.pressureElevation[i];
        cumulative[i] = run;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const int points = n - 2;
    for (int i = 2; i < n; ++i) {
        sx += i;
        sy += cumulative[i];
        sxx += static_cast<double>(i) * i;
        sxy += i * cumulative[i];
    }
    const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / points;
    for (int i = 2; i < n; ++i)
        if (std::fabs(cumulative[i] - (slope * i + intercept)) > 5e-5)
            return;
    b.errorFlags |= WaveFlagFlatSpectrum;
}

void CheckParameterRanges(CWaveBurst& b)
{
    if (b.hm0 > 20)
        b.hm0 = kMissing;
    if (b.tm02 > 35 || b.tm02 < 0.5f)
        b.tm02 = kMissing;
    if (b.tp >= 50 || b.tp < 0.5f)
        b.tp = kMissing;
    if (OutOf(b.dirTp, 0, 360))
        b.dirTp = kMissing;
    if (OutOf(b.meanDir, 0, 360))
        b.meanDir = kMissing;
    if (OutOf(b.sprTp, 0, 90))
        b.sprTp = kMissing;
    if (OutOf(b.unidirectivity, 0, 1))
        b.unidirectivity = kMissing;
    float* checked[] = {&b.hm0, &b.tm02, &b.tp, &b.meanDir, &b.sprTp, &b.unidirectivity};
    if (std::any_of(std::begin(checked), std::end(checked), [](float* v) { return *v == kMissing; })) {
        b.errorFlags |= WaveFlagParameterRange;
        // One bad value in the list takes the four direction values with it, while hm0, tm02 and
        // tp are judged separately.
        b.dirTp = b.meanDir = b.sprTp = b.unidirectivity = kMissing;
    }
    // Values that are not numbers pass the comparisons above and are caught here, one by one,
    // without invalidating the others.
    for (float* v : checked)
        if (std::isnan(*v)) {
            *v = kMissing;
            b.errorFlags |= WaveFlagParameterRange;
        }
}

void CheckTilt(CWaveBurst& b)
{
    const double p = b.pitch * kPi / 180, r = b.roll * kPi / 180;
    // The angle between the instrument axis and the vertical. Pitch 8 and roll 8 give about 11.3
    // and set the flag, though each is below 10. The clamp keeps rounding from leaving the domain
    // of acos.
    b.tilt = static_cast<float>(std::acos(std::clamp(std::cos(p) * std::cos(r), -1.0, 1.0)) * 180 / kPi);
    if (std::fabs(b.tilt) > 10)
        b.errorFlags |= WaveFlagTilt;
}

void CheckSurfaceParameters(CWaveBurst& b)
{
    const float rate = b.surfaceRate, depth = b.waterDepth;
    if (b.h3 > 20)
        b.h3 = kMissing;
    if (b.h10 > 25)
        b.h10 = kMissing;
    if (b.hmax > 35)
        b.hmax = kMissing;
    if (b.tz > 35 || b.tz < 0.5f)
        b.tz = kMissing;
    if (b.t3 > 25 * rate)
        b.t3 = kMissing;
    if (b.t10 > 30 * rate)
        b.t10 = kMissing;
    if (b.tmax > 35 * rate)
        b.tmax = kMissing;
    // A significant height too large for the water depth is rejected: 8 in a depth of 10 gives
    // 10.4.
    if (1.3f * b.h3 > depth)
        b.h3 = kMissing;
    float* all[] = {&b.h3, &b.t3, &b.h10, &b.t10, &b.hmax, &b.tmax, &b.tz};
    const bool bad = std::any_of(std::begin(all), std::end(all), [](float* v) { return *v == kMissing; });
    if (1.3f * b.h10 > depth || bad) {
        b.errorFlags |= WaveFlagSurfaceParameters;
        // The surface parameters stand or fall together: one missing value discards all seven, and
        // clearing surfaceUsable makes Run fall back.
        for (float* v : all)
            *v = kMissing;
        b.surfaceUsable = 0;
    }
}

void CheckRangeLimit(CWaveBurst& b)
{
    // The mean surface distance plus half the highest wave. With a reach of 110, a mean of 107 and
    // hmax 5.2 give 109.6, which is within 0.5 and sets the flag.
    const float r = b.surfaceMean + b.hmax / 2;
    float reach;
    if (b.frequency == 400000.0f)
        reach = 110;
    else if (b.frequency == 600000.0f)
        reach = 62.2f;
    else if (b.frequency == 1000000.0f)
        reach = 44;
    else if (b.instrumentType == 16 && (b.frequency == 500000.0f || b.frequency == 250000.0f))
        reach = 62.2f;
    else
        return;
    if (std::fabs(reach - r) < 0.5f)
        b.errorFlags |= WaveFlagRangeLimit;
}

double ChannelSeparation(const CWaveBurst& b)
{
    const int n = b.arrayChannels;
    double smallest = 100000;
    auto distance = [&](int a, int c) {
        const double dx = b.channelPosition[a][0] - b.channelPosition[c][0];
        const double dy = b.channelPosition[a][1] - b.channelPosition[c][1];
        return std::sqrt(dx * dx + dy * dy);
    };
    for (int c = 1; c < n; ++c)
        smallest = std::min(smallest, distance(c - 1, c));
    // Closes the ring from the last channel to the first. Of four channels the four sides are
    // measured, not the diagonals; with fewer than two the result is 100000.
    if (n > 1)
        smallest = std::min(smallest, distance(0, n - 1));
    return smallest;
}

void CheckAliasing(CWaveBurst& b)
{
    if (!(b.tp > 0))
        return;
    // The wave numbers live on grid 1: the peak is placed there.
    const double j = std::round((1.0 / b.tp - b.fmin) / b.df);
    // Tested before the conversion to int, so a peak outside grid 1 is left unjudged.
    if (!(j >= 0 && j < b.nf))
        return;
    const double k = b.waveNumber[static_cast<int>(j)];
    if (k > 0 && 0.5 * (2 * kPi / k) < ChannelSeparation(b))
        b.errorFlags |= WaveFlagAliasing;
}

// Both results are reset first, so a cut-off from earlier wave numbers does not survive. For k =
// 0.5 half the wavelength is about 6.28, so a separation of 7 puts the cut-off at that bin. Bins
// with a zero wave number are passed over.
void DirectionalCutOff(CWaveBurst& b)
{
    const double separation = ChannelSeparation(b);
    b.cutOffIndex = kMaxGrid1;
    b.cutOffFrequency = kMissing;
    for (int i = 0; i < b.nf; ++i) {
        const double k = b.waveNumber[i];
        if (k > 0 && separation > 0.5 * (2 * kPi / k)) {
            b.cutOffIndex = i;
            b.cutOffFrequency = b.grid1[i];
            return;
        }
    }
}

// The step from bin 0 to bin 1 is not examined. Equal neighbours are no decrease, so a constant
// spectrum sets the flag.
void CheckNeverDecreasing(CWaveBurst& b)
{
    for (int i = 1; i + 1 < b.nf; ++i)
        if (b.pressureElevation[i + 1] < b.pressureElevation[i])
            return;
    b.errorFlags |= WaveFlagNeverDecreasing;
}

void CheckLowSignal(CWaveBurst& b)
{
    const int n = b.sampleCount;
    // Channel spectra are stored from slot 1 on, so this is the slot of the last channel. Its n /
    // 2 real and n / 2 imaginary parts are averaged as absolute values.
    const int slot = b.channelCount;
    double sum = 0;
    for (int p = 0; p < n / 2; ++p)
        sum += std::fabs(b.channelRe[slot][p]) + std::fabs(b.channelIm[slot][p]);
    if (n > 0 && sum / n < 0.001)
        b.errorFlags |= WaveFlagLowPressureSignal;
}

} // namespace wave
