/*
 * Turns three-axis samples from guided rotations into a correction of twelve values: a row-major
 * 3x3 matrix in m_m[0..8] and offsets in m_m[9..11]. Reset starts a step, AddSample collects,
 * Compute averages the samples in groups and updates m_m, and GetCalibration converts the result
 * to 16-bit words. SetCalibration loads an existing set as the starting point. The matrix and the
 * first rotation's data survive Reset, because the second rotation is evaluated together with the
 * first.
 */
#include "link/CompassCalib.h"

#include "base/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace devlink {

namespace {

constexpr size_t kGroupSize = 8;
// With groups of eight, a step needs at least 40 samples.
constexpr size_t kMinGroups = 5;
constexpr size_t kReservedSamples = 2000;
// about an hour of sensor records; a step left running must not eat the memory
constexpr size_t kMaxSamples = 100000;
constexpr double kMatrixScale = 32767.0;
constexpr double kOffsetScale = 100.0;
// Counts times 0.01 and offsets times 100 cancel out, so one unit of an offset word equals one raw
// count.
constexpr double kCountsScale = 0.01;

// NaN passes through std::clamp unchanged, and converting NaN or an out-of-range double to an
// integer is undefined, so both are handled before the cast.
int16_t Saturate(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int16_t>(
        std::clamp(value, double(std::numeric_limits<int16_t>::min()), double(std::numeric_limits<int16_t>::max())));
}

// Halves move away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
double RoundHalfAway(double value)
{
    const double t = std::trunc(value);
    if (std::fabs(value - t) < 0.5)
        return t;
    return value >= 0 ? t + 1 : t - 1;
}

// Needs a non-empty vector, since the iterators are dereferenced unchecked.
std::pair<double, double> MinMax(const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {*lo, *hi};
}

// Spread of a sequence: (max - min) / (2 (max + min)).
double Spread(const std::vector<double>& r)
{
    const auto [lo, hi] = MinMax(r);
    return (hi - lo) / (2.0 * (hi + lo));
}

} // namespace

int16_t RoundToInt16(double value)
{
    return Saturate(RoundHalfAway(value));
}

CCompassCalib::CCompassCalib()
{
    m_m[0] = m_m[4] = m_m[8] = 1.0;
}

// Clearing m_hasResult blocks GetCalibration until this step has been computed.
void CCompassCalib::Reset(int32_t step, bool resetAxisScaling)
{
    m_step = step;
    m_resetAxisScaling = resetAxisScaling;
    for (auto* v : {&m_samplesX, &m_samplesY, &m_samplesZ}) {
        v->clear();
        v->reserve(kReservedSamples);
    }
    m_offAxisCount = 0;
    m_estimatedMaxError = 0.0;
    m_hasResult = false;
    m_collecting = true;
}

// False means the store is full; a sample ignored because no step is running still returns true.
bool CCompassCalib::AddSample(int16_t x, int16_t y, int16_t z)
{
    // the reader feeds every sensor record; only a running step keeps them
    if (!m_collecting)
        return true;
    if (m_samplesX.size() >= kMaxSamples)
        return false;
    m_samplesX.push_back(x);
    m_samplesY.push_back(y);
    m_samplesZ.push_back(z);
    // A tenth of the vector's length. The products are formed in double because three squared
    // 16-bit values can exceed a 32-bit int. For (1000, 150, 0) the limit is about 101, so a
    // rotation about Y counts the sample as off-axis but still keeps it.
    const double magnitude = 0.1 * std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    if ((m_step == kRotationAboutY && std::fabs(double(y)) > magnitude) ||
        (m_step == kRotationAboutX && std::fabs(double(x)) > magnitude))
        ++m_offAxisCount;
    return true;
}

// Offset words have the opposite sign to m_m: a word of 250 becomes -2.5. GetCalibration negates
// again on the way out.
void CCompassCalib::SetCalibration(const int16_t set[kCompassCalSetWords])
{
    for (size_t i = 0; i < 9; ++i)
        m_m[i] = set[i] / kMatrixScale;
    for (size_t i = 9; i < 12; ++i)
        m_m[i] = -set[i] / kOffsetScale;
    m_hasResult = false;
}

bool CCompassCalib::TransformByInverse(double v[3]) const
{
    try {
        math::matrix inverse = math::matrix(3, 3, m_m.data()).Inv();
        // A separate buffer is needed because all three rows read the original v. On failure v is
        // left as it was.
        double out[3];
        for (size_t r = 0; r < 3; ++r)
            out[r] = inverse(r, 0) * v[0] + inverse(r, 1) * v[1] + inverse(r, 2) * v[2];
        std::copy(out, out + 3, v);
        return true;
    } catch (const math::matrix_error&) {
        return false;
    }
}

// Gets the size of the term from how far the squared radius departs from a circle, then tries both
// signs and returns the one giving the rounder result. For a = cos t + 0.1 sin t and b = sin t +
// 0.1 cos t, the squared radius runs from 0.81 to 1.21, so l is 0.4 / 4.04, about 0.099;
// subtracting is rounder, and -0.099 is returned.
double CCompassCalib::EstimateCrossTerm(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    std::vector<double> r(n);
    for (size_t i = 0; i < n; ++i)
        r[i] = a[i] * a[i] + b[i] * b[i];
    const double l = Spread(r);
    std::vector<double> minus(n), plus(n);
    for (size_t i = 0; i < n; ++i) {
        minus[i] = std::pow(a[i] - l * b[i], 2) + std::pow(b[i] - l * a[i], 2);
        plus[i] = std::pow(a[i] + l * b[i], 2) + std::pow(b[i] + l * a[i], 2);
    }
    return Spread(plus) > Spread(minus) ? -l : l;
}

CCompassCalib::Extremes CCompassCalib::ExtremesOf(const std::vector<double>& x, const std::vector<double>& y,
                                                  const std::vector<double>& z)
{
    Extremes e;
    std::tie(e.minX, e.maxX) = MinMax(x);
    std::tie(e.minY, e.maxY) = MinMax(y);
    std::tie(e.minZ, e.maxZ) = MinMax(z);
    return e;
}

// Ends collection whether or not it succeeds, so further samples need another Reset.
bool CCompassCalib::Compute()
{
    m_collecting = false;
    const auto saved = m_m;
    const auto savedFirst = std::make_tuple(m_first, m_firstX, m_firstY, m_firstZ);
    if (ComputeStep()) {
        m_hasResult = true;
        return true;
    }
    // a failed step leaves nothing half-done behind
    m_m = saved;
    // The first rotation's data is overwritten before the final finite check, so it has to be
    // restored together with the matrix.
    std::tie(m_first, m_firstX, m_firstY, m_firstZ) = savedFirst;
    return false;
}

bool CCompassCalib::ComputeStep()
{
    // Up to seven samples at the end are dropped: 47 samples make five groups.
    const size_t groups = m_samplesX.size() / kGroupSize;
    if (groups < kMinGroups)
        return false;

    std::vector<double> X(groups), Y(groups), Z(groups);
    for (size_t g = 0; g < groups; ++g) {
        double sx = 0, sy = 0, sz = 0;
        for (size_t i = g * kGroupSize; i < (g + 1) * kGroupSize; ++i) {
            sx += m_samplesX[i] * kCountsScale;
            sy += m_samplesY[i] * kCountsScale;
            sz += m_samplesZ[i] * kCountsScale;
        }
        // 0.125 is 1 / kGroupSize, so the two must change together.
        X[g] = sx * 0.125;
        Y[g] = sy * 0.125;
        Z[g] = sz * 0.125;
    }
    const Extremes e = ExtremesOf(X, Y, Z);
    if (!Turned(e))
        return false;

    // The centre is the midpoint of the extremes, not the mean, so turning faster through one part
    // of the circle does not pull it aside.
    double c[3] = {(e.maxX + e.minX) / 2, (e.maxY + e.minY) / 2, (e.maxZ + e.minZ) / 2};
    if (m_resetAxisScaling) {
        const double rx = e.maxX - e.minX;
        const double ry = e.maxY - e.minY;
        // Shrinks the axis with the larger range, keeping the new factor at or below 1: ranges of
        // 10 in X and 8 in Y give m_m[0] = 0.8.
        if (rx > ry)
            m_m[0] = ry / rx;
        else
            m_m[4] = rx / ry;
        c[2] = 0.0;
        if (!TransformByInverse(c))
            return false;
    }
    if (m_zFlipped)
        c[1] = -c[1];

    switch (m_step) {
    case kFirstRotation:
        m_first = e;
        // a repeated first rotation replaces the earlier one
        m_firstX = X;
        m_firstY = Y;
        m_firstZ = Z;
        break;
    case kSecondRotation: {
        if (m_firstX.empty())
            return false;
        m_second = e;
        const Extremes& a = m_first;
        const Extremes& b = m_second;
        // Finds how far the centre shifts with Z between the two rotations. With X centres 3 and 1
        // at Z of 20 and -20 the term is -2 / 40 = -0.05, which moves both centres to 2. Equal Z
        // values divide by zero and are caught by the finite check at the end.
        m_m[2] = -0.5 * ((a.maxX + a.minX) - (b.maxX + b.minX)) / (a.maxZ - b.minZ);
        m_m[5] = -0.5 * ((a.maxY + a.minY) - (b.maxY + b.minY)) / (a.maxZ - b.minZ);
        m_m[4] = 0.5 * ((b.maxX - b.minX) / (b.maxY - b.minY) + (a.maxX - a.minX) / (a.maxY - a.minY));
        // Keeps both diagonal factors within 1: a mean ratio of 1.25 becomes 0.8 on X and 1 on Y.
        if (m_m[4] > 1.0) {
            m_m[0] = 1.0 / m_m[4];
            m_m[4] = 1.0;
        }
        // Applies the first two matrix rows, so it must run after the terms above are set; the
        // offsets below are then centres of corrected data.
        auto rows = [this](const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                           std::vector<double>& xo, std::vector<double>& yo) {
            xo.resize(x.size());
            yo.resize(x.size());
            for (size_t i = 0; i < x.size(); ++i) {
                xo[i] = m_m[0] * x[i] + m_m[1] * y[i] + m_m[2] * z[i];
                yo[i] = m_m[3] * x[i] + m_m[4] * y[i] + m_m[5] * z[i];
            }
        };
        std::vector<double> x0, y0, x1, y1;
        rows(m_firstX, m_firstY, m_firstZ, x0, y0);
        rows(X, Y, Z, x1, y1);
        const auto [minX0, maxX0] = MinMax(x0);
        const auto [minY0, maxY0] = MinMax(y0);
        const auto [minX1, maxX1] = MinMax(x1);
        const auto [minY1, maxY1] = MinMax(y1);
        // Each sum of extremes is twice a centre, and two centres are averaged, hence a quarter.
        m_m[9] = ((maxX1 + minX1) + (maxX0 + minX0)) * 0.25;
        m_m[10] = ((maxY1 + minY1) + (maxY0 + minY0)) * 0.25;
        m_m[11] = 0.0;
        break;
    }
    case kRotationAboutY: {
        // Brings Z to the range of X first, so a plain scale difference is not mistaken for a
        // cross term. The same factor goes into the Z scale and offset.
        const double g = (e.maxX - e.minX) / (e.maxZ - e.minZ);
        for (double& z : Z)
            z *= g;
        m_m[8] *= g;
        m_m[11] *= g;
        m_m[6] = EstimateCrossTerm(X, Z);
        break;
    }
    case kRotationAboutX:
        m_m[7] = EstimateCrossTerm(Y, Z);
        break;
    case kSingleRotation:
        m_m[9] = c[0];
        m_m[10] = c[1];
        m_m[11] = c[2];
        break;
    default:
        break;
    }

    if (m_step == kSingleRotation) {
        const double u = (e.maxX - e.minX) / (e.maxY - e.minY);
        m_estimatedMaxError = 0.0;
        if (u > 0) {
            // Folds the ratio so that it is at least 1 whichever axis is larger. A ratio of 1.1
            // gives 2.6 - 0.06 = 2.54.
            const double v = u < 1 ? 1 / u : u;
            m_estimatedMaxError = 26 * (v - 1) - 6 * (v - 1) * (v - 1);
        }
    } else {
        // Scales the largest positive matrix element to 1, which becomes 32767 in the output. The
        // offsets are divided as well, so they stay in proportion to the matrix.
        double o = 0.0;
        for (size_t i = 0; i < 9; ++i)
            o = std::max(o, m_m[i]);
        if (o > 0)
            for (double& v : m_m)
                v /= o;
    }
    return std::all_of(m_m.begin(), m_m.end(), [](double v) { return std::isfinite(v); }) &&
           std::isfinite(m_estimatedMaxError);
}

// Requires movement on the two axes of the rotation plane, whose ranges serve as divisors later.
bool CCompassCalib::Turned(const Extremes& e) const
{
    const double rx = e.maxX - e.minX;
    const double ry = e.maxY - e.minY;
    const double rz = e.maxZ - e.minZ;
    switch (m_step) {
    case kRotationAboutY:
        return rx > 0 && rz > 0;
    case kRotationAboutX:
        return ry > 0 && rz > 0;
    default: // the rotations about Z
        return rx > 0 && ry > 0;
    }
}

// After a single rotation, set is input as well as output: the new offsets are subtracted from
// words 9 and 10, word 11 stays, and the matrix words change only when axis scaling was reset. The
// caller must therefore pass the calibration in use. Other steps overwrite words 0 to 11.
bool CCompassCalib::GetCalibration(int16_t set[kCompassCalSetWords]) const
{
    if (!m_hasResult)
        return false;
    if (m_step == kSingleRotation) {
        if (m_resetAxisScaling)
            for (size_t i = 0; i < 9; ++i)
                set[i] = RoundToInt16(m_m[i] * kMatrixScale);
        double v[3] = {m_m[9], m_m[10], 0.0};
        TransformByInverse(v); // a singular matrix corrects by the plain values
        // With an identity matrix, an offset of 1.5 turns a word of 40 into 40 - 150 = -110.
        set[9] = Saturate(double(set[9]) - RoundHalfAway(v[0] * kOffsetScale));
        set[10] = Saturate(double(set[10]) - RoundHalfAway(v[1] * kOffsetScale));
        return true;
    }
    for (size_t i = 0; i < 9; ++i)
        set[i] = RoundToInt16(m_m[i] * kMatrixScale);
    for (size_t i = 9; i < 12; ++i)
        set[i] = Saturate(-RoundHalfAway(m_m[i] * kOffsetScale));
    return true;
}

} // namespace devlink
