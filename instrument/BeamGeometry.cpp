#include "instrument/BeamGeometry.h"

#include "base/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace instrument {

thread_local double BeamAngle = kDefaultBeamAngle;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// From 2^52 on every double is a whole number.
constexpr double kFirstWholeOnly = 4503599627370496.0;

double BeamCosine(double angle)
{
    return std::cos(angle / kDegreesPerRadian);
}

// Half away from zero by truncating and comparing the remainder with 0.5, in
// doubles rather than a 32-bit integer so that large values cannot overflow.
double RoundHalfAwayFromZero(double v)
{
    if (!(std::fabs(v) < kFirstWholeOnly))
        return v;
    const double whole = std::trunc(v);
    const double rest = v - whole;
    if (rest >= 0.5)
        return whole + 1.0;
    if (rest <= -0.5)
        return whole - 1.0;
    return whole;
}

double RoundToDigits(double x, int digits)
{
    const double scale = std::pow(10.0, std::max(digits, 0));
    const double scaled = x * scale;
    // Past the precision of a double there is nothing left to round.
    if (!(std::fabs(scaled) < kFirstWholeOnly))
        return x;
    return RoundHalfAwayFromZero(scaled) / scale;
}

constexpr int kSearchStart = 110;
constexpr int kRiseSpan = 5;
constexpr int kRiseCounts = 15;
constexpr int kPeakSpan = 15;
constexpr int kFitHalfWidth = 5;
constexpr double kFlatCurvature = 0.01;
constexpr float kPeakOffset = 6.0f;

// Vertex of the least-squares parabola through samples first..last, or -1
// when the curve is too flat to have one. x is centred on `centre` for a
// well-conditioned fit; the vertex does not depend on it.
float FitVertex(const uint8_t* a, int first, int last, int centre)
{
    double s[5] = {}, t[3] = {};
    for (int x = first; x <= last; ++x) {
        const double u = x - centre;
        double power = 1.0;
        for (int k = 0; k < 5; ++k, power *= u) {
            s[k] += power;
            if (k < 3)
                t[k] += power * a[x];
        }
    }
    const double normal[9] = {s[4], s[3], s[2], s[3], s[2], s[1], s[2], s[1], s[0]};
    const double rhs[3] = {t[2], t[1], t[0]};
    try {
        math::matrix n(3, 3, normal);
        const math::matrix coefficients = n.Inv() * math::matrix(3, 1, rhs);
        const double alpha = coefficients(0, 0), beta = coefficients(1, 0);
        if (std::fabs(alpha) <= kFlatCurvature)
            return -1.0f;
        return static_cast<float>(centre - beta / (2.0 * alpha));
    } catch (const math::matrix_error&) {
        return -1.0f;
    }
}

} // namespace

double BeamToVertical(double alongBeam)
{
    return BeamToVerticalAt(BeamAngle, alongBeam);
}

double VerticalToBeam(double vertical)
{
    return RoundToDigits(vertical / BeamCosine(BeamAngle), 2);
}

double BeamToVerticalDigits(int digits, double alongBeam)
{
    return BeamToVerticalDigitsAt(BeamAngle, digits, alongBeam);
}

double VerticalToBeamFine(double vertical)
{
    return VerticalToBeamFineAt(BeamAngle, vertical);
}

double BeamToVerticalAt(double angle, double alongBeam)
{
    return RoundToDigits(alongBeam * BeamCosine(angle), 2);
}

double BeamToVerticalDigitsAt(double angle, int digits, double alongBeam)
{
    return RoundToDigits(alongBeam * BeamCosine(angle), digits);
}

double VerticalToBeamFineAt(double angle, double vertical)
{
    return RoundToDigits(vertical / BeamCosine(angle), 5);
}

float FindEchoPeak(const uint8_t* a, int n)
{
    if (!a || n - kPeakSpan <= kSearchStart)
        return -1.0f;
    // The echo starts at the first rise of 15 counts over 5 samples.
    int i = kSearchStart;
    while (i < n - kPeakSpan && a[i + kRiseSpan] - a[i] < kRiseCounts)
        ++i;
    if (i == n - kPeakSpan)
        return -1.0f;
    const int m = static_cast<int>(std::max_element(a + i, a + i + kPeakSpan) - a);
    // m is at least 110, so the window starts inside the samples; near the
    // end it shrinks to the samples given rather than reading past them.
    const int first = m - kFitHalfWidth;
    const int last = std::min(m + kFitHalfWidth, n - 1);
    const float vertex = FitVertex(a, first, last, m);
    return vertex < 0.0f ? -1.0f : vertex - kPeakOffset;
}

float CombineEchoPeaks(const uint8_t* samples, int beams, int samplesPerBeam, float* beamPeaks)
{
    std::fill(beamPeaks, beamPeaks + 3, 0.0f);
    if (!samples || beams <= 0 || samplesPerBeam <= 0)
        return -1.0f;
    const int used = std::min(beams, 3);
    for (int k = 0; k < used; ++k)
        beamPeaks[k] = FindEchoPeak(samples + static_cast<size_t>(k) * samplesPerBeam, samplesPerBeam);

    const float c = beamPeaks[0], b = beamPeaks[1], a = beamPeaks[2];
    if (used == 1)
        return c;
    if (used == 2)
        return b >= 0.0f && c >= 0.0f && std::fabs(b - c) < 3.0f ? (b + c) / 2.0f : -1.0f;

    auto distance = [](float x, float y) { return x > 0.0f && y > 0.0f ? std::fabs(x - y) : 1e10f; };
    const float cb = distance(c, b), ca = distance(c, a), ba = distance(b, a);
    if (cb < 3.0f && ca < 3.0f && ba < 3.0f)
        return (a + b + c) / 3.0f;
    if (cb < 2.0f)
        return (b + c) / 2.0f;
    if (ca < 2.0f)
        return (a + c) / 2.0f;
    if (ba < 2.0f)
        return (a + b) / 2.0f;
    return -1.0f;
}

double RangeFromSampleIndex(int index, double soundSpeed)
{
    // Transmitter and receiver of the probe: their distance squared, and the
    // receiver's offset along the transmit axis.
    constexpr double kBaselineSquared = 5780.98;
    constexpr double kAxialOffset = 25.3;
    constexpr double kSampleRate = 480.0;
    const double path = soundSpeed / kSampleRate * index;
    if (!(path > std::sqrt(kBaselineSquared)))
        return -99999.0;
    return (path * path - kBaselineSquared) / (2.0 * (path - kAxialOffset));
}

} // namespace instrument
