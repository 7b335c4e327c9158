/*
 * Turns cross-spectra between wave channels into directions, spreads and directional
 * distributions, one frequency at a time. Coefficients come from PuvCoefficients directly, from
 * ArrayDistribution followed by DistributionCoefficients, or from a record through
 * SetFourierCoefficients; all end in the burst's a1, b1, a2, b2. FullWaveDirSpectrum expands those
 * into a table by direction, which FullDirSpectraWithEnergy then multiplies by the energy, so it
 * has to run first. The burst holds a single distribution, so its coefficients must be taken
 * before the next frequency overwrites it.
 */
#include "wavelib/Directional.h"

#include "wavelib/Process.h"
#include "wavelib/Results.h"
#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

namespace wave {

namespace {

constexpr double kPi = 3.141592653589793;

bool IsMissing(float v)
{
    // Negated so that a NaN, for which every comparison is false, counts as missing too.
    return !(std::fabs(v - kMissing) > 1e-4f);
}

struct Coefficients {
    float a1, b1, a2, b2;
};

// The record holds -b1, -a1, -a2, b2 in fourier1 to fourier4. These are the cosines and sines of
// the compass angle 270 - theta and of its double, where theta runs counterclockwise from the x
// axis: cos(270 - theta) = -sin(theta), for instance. Reading therefore swaps the first pair and
// flips three signs.
Coefficients FromRecord(const void* rec, int i)
{
    using R = WaveSpectrum;
    return {-LoadAt<float>(rec, offsetof(R, fourier2), i), -LoadAt<float>(rec, offsetof(R, fourier1), i),
            -LoadAt<float>(rec, offsetof(R, fourier3), i), LoadAt<float>(rec, offsetof(R, fourier4), i)};
}

// Stores the raw coefficients of frequency i turned into the reported frame, with direction and spread.
void StoreCoefficients(CWaveBurst& b, int i, double a1, double b1, double a2, double b2)
{
    // The second harmonic turns by twice the angle. An offset of 90 takes (a1, b1) = (1, 0) to (0,
    // -1), which moves the compass direction from 90 to 180: the offset adds to the direction.
    const double phi = b.directionOffset * kPi / 180;
    const double s = std::sin(phi), c = std::cos(phi), s2 = std::sin(2 * phi), c2 = std::cos(2 * phi);
    b.a1[i] = static_cast<float>(c * a1 + s * b1);
    b.b1[i] = static_cast<float>(c * b1 - s * a1);
    b.a2[i] = static_cast<float>(c2 * a2 + s2 * b2);
    b.b2[i] = static_cast<float>(c2 * b2 - s2 * a2);
    // Uses the turned coefficients just stored, not the raw arguments.
    const DirSpread d = DirectionAndSpread(b.a1[i], b.b1[i], b.convention);
    b.direction[i] = d.direction;
    b.spread[i] = d.spread;
}

using Complex = std::complex<double>;

} // namespace

void PuvCoefficients(CWaveBurst& b, int i)
{
    // The heave channel is the last one, or the last but one with the SUV method. Only elements on
    // or below the diagonal are read, which are the real parts. With x00 = 3 and x11 = 1, a2 is 2
    // / 4 = 0.5.
    const int q = b.workingMethod == WaveMethodSuv ? b.channelCount - 2 : b.channelCount - 1;
    const double x00 = b.cross[0][0], x11 = b.cross[1][1];
    const double d = std::sqrt(b.cross[q][q] * (x00 + x11));
    StoreCoefficients(b, i, b.cross[q][0] / d, b.cross[q][1] / d, (x00 - x11) / (x00 + x11),
                      2 * b.cross[1][0] / (x00 + x11));
}

// Computes 1 / (e* C^-1 e) for the steering vector e of each direction, without inverting C: a
// pivoted Cholesky factor L is built and L y = e solved, so that the sum of |y|^2 is the
// denominator. The final scaling cancels any constant factor in the matrix, so results for
// measured and model spectra can be compared directly.
void MlmDistribution(const CWaveBurst& b, const double (*x)[kMaxChannels], double* out)
{
    const int n = b.arrayChannels;
    const int bins = b.directionBins;
    Complex a[kMaxChannels][kMaxChannels];
    Complex l[kMaxChannels][kMaxChannels] = {};
    double d[kMaxChannels];
    int pivot[kMaxChannels];
    float largest = 0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            a[r][c] = r == c ? Complex(x[r][r], 0) : r > c ? Complex(x[r][c], x[c][r]) : Complex(x[c][r], -x[r][c]);
        // d holds what is left of each diagonal element as columns are finished; a itself is not
        // reduced, so pivots are chosen from d.
        d[r] = x[r][r];
        pivot[r] = r;
        largest = std::max(largest, static_cast<float>(d[r]));
    }
    const double tolerance = 1e-5f * largest;
    int rank = n;
    for (int s = 0; s < n; ++s) {
        int q = s;
        for (int r = s + 1; r < n; ++r)
            if (d[r] > d[q])
                q = r;
        // Channels that depend on the ones already taken leave almost nothing on the diagonal, and
        // dividing by that would blow up. The form of the test also stops on NaN. An all-zero
        // matrix ends with rank 0 and a distribution of zeros.
        if (!(d[q] > tolerance)) {
            rank = s;
            break;
        }
        // Row and column move together to keep the matrix Hermitian; the finished part of L and
        // the pivot list must follow.
        if (q != s) {
            for (int c = 0; c < n; ++c)
                std::swap(a[s][c], a[q][c]);
            for (int r = 0; r < n; ++r)
                std::swap(a[r][s], a[r][q]);
            for (int c = 0; c < s; ++c)
                std::swap(l[s][c], l[q][c]);
            std::swap(d[s], d[q]);
            std::swap(pivot[s], pivot[q]);
        }
        l[s][s] = std::sqrt(d[s]);
        for (int r = s + 1; r < n; ++r) {
            Complex sum = a[r][s];
            for (int m = 0; m < s; ++m)
                sum -= l[r][m] * std::conj(l[s][m]);
            l[r][s] = sum / l[s][s].real();
            d[r] -= std::norm(l[r][s]);
        }
    }
    double total = 0;
    for (int j = 0; j < bins; ++j) {
        // Rows past a rank-deficient stop have no diagonal and add nothing.
        Complex y[kMaxChannels];
        double power = 0;
        for (int r = 0; r < rank; ++r) {
            // L is in pivot order, so the steering rows are fetched through pivot.
            Complex sum(b.steeringRe[pivot[r]][j], b.steeringIm[pivot[r]][j]);
            for (int m = 0; m < r; ++m)
                sum -= l[r][m] * y[m];
            y[r] = sum / l[r][r].real();
            power += std::norm(y[r]);
        }
        out[j] = power > 0 ? 1 / power : 0;
        total += out[j];
    }
    // Every bin normalised alike, so that the distribution integrates to one.
    const double scale = total > 0 ? 2 * kPi * total / bins : 1;
    for (int j = 0; j < bins; ++j)
        out[j] /= scale;
}

void ModelCrossSpectra(const CWaveBurst& b, const double* g, double (*out)[kMaxChannels])
{
    const int n = b.arrayChannels;
    double total = 0;
    for (int j = 0; j < b.directionBins; ++j)
        total += g[j];
    // The matrix is Hermitian, so the lower half is enough: its real part stays in place and its
    // imaginary part goes to the mirrored element, as MlmDistribution unpacks it.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c) {
            Complex sum = 0;
            for (int j = 0; j < b.directionBins; ++j)
                sum += g[j] * Complex(b.steeringRe[r][j], b.steeringIm[r][j]) *
                       std::conj(Complex(b.steeringRe[c][j], b.steeringIm[c][j]));
            if (total != 0)
                sum /= total;
            out[r][c] = sum.real();
            if (c < r)
                out[c][r] = sum.imag();
        }
}

void ArrayDistribution(CWaveBurst& b)
{
    const int bins = b.directionBins;
    if (bins <= 0) {
        // No direction bins, no distribution; nor may the model of an earlier
        // frequency or burst stand in for one.
        std::fill(&b.model[0][0], &b.model[0][0] + kMaxChannels * kMaxChannels, 0.0f);
        std::fill(std::begin(b.distribution), std::end(b.distribution), 0.0);
        return;
    }
    for (int r = 0; r < kMaxChannels; ++r)
        for (int c = 0; c < kMaxChannels; ++c)
            b.crossD[r][c] = b.cross[r][c];
    // These arrays limit directionBins to kMaxDirections.
    double e0[kMaxDirections], g[kMaxDirections], f[kMaxDirections], gm[kMaxDirections];
    MlmDistribution(b, b.crossD, e0);
    std::copy(e0, e0 + bins, g);
    std::copy(e0, e0 + bins, f);
    double model[kMaxChannels][kMaxChannels] = {};
    // Each pass asks what MLM would make of the current estimate and adds the difference from the
    // measured result, at most three times.
    for (int pass = 0; pass < 3; ++pass) {
        ModelCrossSpectra(b, g, model);
        MlmDistribution(b, model, gm);
        float err = 0;
        double total = 0;
        for (int j = 0; j < bins; ++j) {
            err = std::max(err, static_cast<float>(std::fabs(e0[j] - gm[j])));
            // With e0 = 0.20, gm = 0.15 and f = 0.20 the bin rises to 0.25; with 0.02, 0.05 and
            // 0.02 it would be -0.01 and is cut to 0. The cut changes the sum, hence the scaling
            // below.
            g[j] = std::max(0.0, e0[j] - gm[j] + f[j]);
            total += g[j];
        }
        const double scale = 2 * kPi / bins * total;
        for (int j = 0; j < bins && scale > 0; ++j)
            g[j] /= scale;
        if (err <= 1e-5f)
            break;
        std::copy(g, g + bins, f);
    }
    std::copy(g, g + bins, b.distribution);
    // crossD held the measured matrix until here; from now on it holds the model of the final
    // distribution.
    ModelCrossSpectra(b, g, b.crossD);
    for (int r = 0; r < b.arrayChannels; ++r)
        for (int c = 0; c < b.arrayChannels; ++c)
            b.model[r][c] = static_cast<float>(b.crossD[r][c]);
}

void DistributionCoefficients(CWaveBurst& b, int i)
{
    const int bins = b.directionBins;
    double total = 0;
    float a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    for (int j = 0; j < bins; ++j) {
        const double theta = 2 * kPi * j / bins;
        const double v = b.distribution[j];
        total += v;
        a1 += static_cast<float>(v * std::cos(theta));
        b1 += static_cast<float>(v * std::sin(theta));
        a2 += static_cast<float>(v * std::cos(2 * theta));
        b2 += static_cast<float>(v * std::sin(2 * theta));
    }
    // An empty distribution yields zero coefficients instead of a division by zero.
    if (!(total > 0))
        total = 1;
    StoreCoefficients(b, i, a1 / total, b1 / total, a2 / total, b2 / total);
}

// (a1, b1) = (1, 0) points along x and gives 90, or 270 with the convention set. Spread runs from
// 0 at r = 1 to 81.03 degrees at r = 0.
DirSpread DirectionAndSpread(double a1, double b1, uint8_t convention)
{
    double direction = (kPi / 2 - std::atan2(b1, a1)) * 180 / kPi;
    if (direction < 0)
        direction += 360;
    // Adding 360 to a tiny negative angle can round to exactly 360, which becomes 0 here.
    direction = std::fmod(direction, 360.0);
    if (convention) {
        direction -= 180;
        if (direction < 0)
            direction += 360;
    }
    // Rounding can lift r just above 1, and the root below would then be NaN.
    const double r = std::min(1.0, std::sqrt(a1 * a1 + b1 * b1));
    double spread = std::sqrt(2 * (1 - r)) * 180 / kPi;
    spread = std::fmod(spread, 360.0);
    return {static_cast<float>(direction), static_cast<float>(spread)};
}

// Takes coefficients from the record into the burst without applying directionOffset. If either of
// the first two is missing, all four are marked missing in both places; direction and spread are
// written back to the record either way.
void SetFourierCoefficients(CWaveBurst& b, void* rec)
{
    using R = WaveSpectrum;
    const int n = std::clamp(Load<int32_t>(rec, offsetof(R, nf)), 0, kMaxGrid1);
    for (int i = 0; i < n; ++i) {
        const bool present = !IsMissing(LoadAt<float>(rec, offsetof(R, fourier1), i)) &&
                             !IsMissing(LoadAt<float>(rec, offsetof(R, fourier2), i));
        if (present) {
            const Coefficients c = FromRecord(rec, i);
            b.a1[i] = c.a1;
            b.b1[i] = c.b1;
            b.a2[i] = c.a2;
            b.b2[i] = c.b2;
            const DirSpread d = DirectionAndSpread(c.a1, c.b1, b.convention);
            b.direction[i] = d.direction;
            b.spread[i] = d.spread;
        } else {
            b.a1[i] = b.b1[i] = b.a2[i] = b.b2[i] = kMissing;
            b.direction[i] = b.spread[i] = kMissing;
            for (size_t at :
                 {offsetof(R, fourier1), offsetof(R, fourier2), offsetof(R, fourier3), offsetof(R, fourier4)})
                StoreAt<float>(rec, at, i, kMissing);
        }
        StoreAt<float>(rec, offsetof(R, direction), i, b.direction[i]);
        StoreAt<float>(rec, offsetof(R, spread), i, b.spread[i]);
    }
}

// The coefficients come from the record; the burst supplies only the frequency count and the
// convention.
void DirectionalSpectrum(const CWaveBurst& b, void* rec)
{
    using R = WaveSpectrum;
    for (int i = 0; i < b.nf; ++i) {
        const Coefficients c = FromRecord(rec, i);
        const DirSpread d = DirectionAndSpread(c.a1, c.b1, b.convention);
        StoreAt<float>(rec, offsetof(R, direction), i, d.direction);
        StoreAt<float>(rec, offsetof(R, spread), i, d.spread);
    }
}

// Maximum entropy estimate from the first two harmonics. Dividing by bins instead of 2 pi makes
// each value the share of its bin: zero coefficients with 36 bins give 1/36 everywhere. Rows of
// the table are kMaxDirections apart, whatever the bin count.
void FullWaveDirSpectrum(CWaveBurst& b, float* table)
{
    using C = std::complex<float>;
    const int bins = b.directionBins;
    const float alpha = b.convention == 1 ? static_cast<float>(kPi) : 0.0f;
    for (int i = 0; i < b.nf; ++i) {
        const C c1 = C(b.a1[i], b.b1[i]) * std::polar(1.0f, -alpha);
        const C c2 = C(b.a2[i], b.b2[i]) * std::polar(1.0f, -2 * alpha);
        const float divisor = 1 - std::norm(c1);
        // At |c1| = 1 the row becomes NaN, and the negative test below lets NaN through.
        const C phi1 = divisor != 0 && std::isfinite(divisor) ? (c1 - c2 * std::conj(c1)) / divisor
                                                              : C(std::nanf(""), std::nanf(""));
        const C phi2 = c2 - c1 * phi1;
        const float top = (C(1) - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
        for (int k = 0; k < bins; ++k) {
            // Bins run clockwise from north: with four bins, k = 1 is theta 0, east.
            const float theta = static_cast<float>(kPi / 2 - 2 * kPi / bins * k);
            const C den = C(1) - phi1 * std::polar(1.0f, -theta) - phi2 * std::polar(1.0f, -2 * theta);
            const float value = top / (bins * std::norm(den));
            // The burst keeps the raw value; clipping and the missing mark go only into the
            // caller's table.
            b.directionTable[i][k] = value;
            table[i * kMaxDirections + k] = b.a1[i] == kMissing ? kMissing : value < 0 ? 0.0f : value;
        }
    }
}

void FullDirSpectraWithEnergy(const CWaveBurst& b, float* table)
{
    const int limit = DirectionalLimit(b);
    for (int i = 0; i < b.nf; ++i) {
        // The spectrum used may lie on grid 2: take its value at this grid-1 frequency.
        const int at = b.axisIsGrid2 ? AxisIndexOfGrid1(b, i) : i;
        for (int k = 0; k < b.directionBins; ++k)
            table[i * kMaxDirections + k] =
                i > limit || at < 0 ? kMissing : b.spectrumUsed[at] * b.directionTable[i][k];
    }
}

} // namespace wave
