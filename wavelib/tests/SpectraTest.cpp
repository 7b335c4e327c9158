/*
 * Compares the single-precision transforms and band estimates with slow double-precision
 * references written independently here. A time series is transformed, packed into a channel's row
 * of the burst and banded by the library at each grid frequency, while the reference sums the bins
 * of a plain DFT directly. Cosines, impulses and delayed copies add cases whose answer is known in
 * closed form. Array must run before the channels and the grid are loaded, because it resets the
 * shared burst.
 */
#include "wavelib/Spectra.h"
#include "wavelib/Fft.h"
#include "wavelib/tests/SyntheticSea.h"
#include "wavelib/tests/WaveFixture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using SpectraTest = WaveTest;
using Complex = std::complex<double>;

constexpr double kPi = 3.141592653589793;

// Plain double-precision DFT, sum of x[j] exp(sign i 2 pi j k / n).
std::vector<Complex> Dft(const std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    std::vector<Complex> out(n);
    // Takes n * n steps, which is acceptable only for test lengths. Reducing j * k modulo n keeps
    // the angle within one turn, so large products cost no precision.
    for (size_t k = 0; k < n; ++k) {
        Complex sum = 0;
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar(1.0, sign * 2 * kPi * static_cast<double>((j * k) % n) / static_cast<double>(n));
        out[k] = sum;
    }
    return out;
}

// Uses the negative sign, under which the imaginary parts agree with the library's packed layout.
// The opposite sign would flip every quadrature spectrum.
std::vector<Complex> RealDft(const std::vector<float>& x)
{
    return Dft(std::vector<Complex>(x.begin(), x.end()), -1);
}

std::vector<float> RandomSeries(int n, uint32_t seed)
{
    // The fixed seed repeats the same series on each run, and different seeds keep the channels
    // independent.
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = normal(random);
    return x;
}

// Puts a series into channel c of the burst's array as the packed transform.
void LoadChannel(wave::CWaveBurst& b, int c, std::vector<float> x)
{
    // x is taken by value because the transform overwrites it in place. Afterwards the first half
    // holds the real parts and the second half the imaginary parts, and both go to row c + 1.
    wave::RealFft(x.data(), static_cast<int>(x.size()), b.fftBuffer);
    const size_t h = x.size() / 2;
    std::copy(x.begin(), x.begin() + static_cast<long>(h), b.channelRe[c + 1]);
    std::copy(x.begin() + static_cast<long>(h), x.end(), b.channelIm[c + 1]);
}

// A fresh burst with an array of `channels` series of n values at `rate`.
wave::CWaveBurst& Array(int n, float rate, int channels, int bandWidth)
{
    wave::ResetBurst();
    auto& b = wave::Burst();
    b.instrumentType = 3;
    b.sampleCount = n;
    b.sampleRate = rate;
    b.channelCount = channels;
    // The estimator averages a quarter of this width, and at least one bin: 32 means 8 bins per
    // band, while 4, 2 and 1 all mean a single bin.
    b.bandWidth1 = b.bandWidth2 = bandWidth;
    return b;
}

void Grid(wave::CWaveBurst& b, int nf, double fmin, double df)
{
    b.nf = nf;
    for (int i = 0; i < nf; ++i)
        b.grid1[i] = static_cast<float>(fmin + i * df);
}

// The cross-spectral density of bins k (one-sided periodogram), banded as the
// estimator bands it: b bins from bin g - 1 and b bins from g + b - 1,
// weighted by 1 - w and w, every bin kept within 1..n/2-2.
Complex Banded(const std::vector<Complex>& xs, const std::vector<Complex>& xt, double f, double rate, int b)
{
    const int n = static_cast<int>(xs.size());
    const double spacing = static_cast<float>(rate / n);
    // The two bands adjoin, and w moves linearly from the centre of the first to that of the
    // second. For f = 0.1, n = 1024, rate 1 and b = 8, f is at bin 102.4, so g = 96. The bands are
    // bins 95 to 102 and 103 to 110 with centres 98.5 and 106.5, and w = 3.9 / 8 = 0.4875.
    const int g = static_cast<int>(std::floor(f / spacing - b + 2));
    const double w = (f - (b * 0.5 + g - 1.5) * spacing) / (b * spacing);
    auto band = [&](int firstBin) {
        Complex sum = 0;
        for (int m = 0; m < b; ++m) {
            // A bin past either end repeats the nearest allowed one instead of being dropped, so
            // the divisor stays b even at the edges.
            const int k = std::clamp(firstBin + m, 1, n / 2 - 2);
            sum += xs[static_cast<size_t>(k)] * std::conj(xt[static_cast<size_t>(k)]) * 2.0 / (n * rate);
        }
        return sum / static_cast<double>(b);
    };
    return band(g - 1) * (1 - w) + band(g + b - 1) * w;
}

TEST_F(SpectraTest, ComplexFftMatchesADoublePrecisionDft)
{
    for (int n : {8, 64, 512, 4096}) {
        const std::vector<float> re = RandomSeries(n, 11), im = RandomSeries(n, 12);
        std::vector<float> data(2 * static_cast<size_t>(n));
        std::vector<Complex> x(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            // Real and imaginary parts alternate, which is the layout ComplexFft works on.
            data[2 * j] = re[j];
            data[2 * j + 1] = im[j];
            x[j] = Complex(re[j], im[j]);
        }
        for (int sign : {1, -1}) {
            // A fresh copy for each sign, because the transform works in place. Neither direction
            // is scaled, so the result is compared with the plain sum.
            std::vector<float> work = data;
            wave::ComplexFft(work.data(), n, sign);
            const std::vector<Complex> expect = Dft(x, sign);
            double worst = 0, scale = 0;
            for (int k = 0; k < n; ++k) {
                worst = std::max(worst, std::abs(Complex(work[2 * k], work[2 * k + 1]) - expect[k]));
                scale = std::max(scale, std::abs(expect[k]));
            }
            // The worst error is measured against the largest bin, since single-precision rounding
            // would make small bins fail a test relative to themselves.
            EXPECT_LT(worst / scale, 1e-5) << n << " sign " << sign;
        }
    }
}

TEST_F(SpectraTest, RealFftPacksHalfTheBins)
{
    const int n = 256, h = n / 2;
    std::vector<float> x = RandomSeries(n, 5);
    const std::vector<Complex> expect = Dft(std::vector<Complex>(x.begin(), x.end()), 1);
    std::vector<float> work(2 * n);
    wave::RealFft(x.data(), n, work.data());
    // The scale is 1 / h, so slot 0 holds twice the mean. Slot 1 carries the bin at half the
    // sample rate, and bin k follows at k + 1 in each half. That shift leaves no room for bin h -
    // 1, which is why the loop ends at h - 2.
    EXPECT_NEAR(x[0], expect[0].real() / h, 1e-5);
    EXPECT_NEAR(x[1], expect[h].real() / h, 1e-5);
    EXPECT_EQ(x[h], 0.0f);
    EXPECT_NEAR(x[h + 1], expect[0].imag() / h, 1e-5);
    for (int k = 1; k <= h - 2; ++k) {
        EXPECT_NEAR(x[k + 1], expect[k].real() / h, 1e-5) << k;
        EXPECT_NEAR(x[h + 1 + k], -expect[k].imag() / h, 1e-5) << k;
    }
}

TEST_F(SpectraTest, CosineOnABinGivesItsPower)
{
    struct Case {
        int n;
        float rate;
        int bin;
        double amplitude;
        int bandWidth;
    };
    // A^2 N / (2 fs): 512 for A = 1, N = 1024, fs = 1
    const Case cases[] = {
        {1024, 1.0f, 100, 1.0, 4}, {1024, 1.0f, 100, 1.0, 2}, {2048, 2.0f, 37, 0.5, 1}, {512, 1.0f, 3, 2.0, 4}};
    for (const Case& c : cases) {
        auto& b = Array(c.n, c.rate, 1, c.bandWidth);
        std::vector<float> x(static_cast<size_t>(c.n));
        for (int j = 0; j < c.n; ++j)
            x[j] = static_cast<float>(c.amplitude * std::cos(2 * kPi * c.bin * j / c.n));
        LoadChannel(b, 0, x);
        // The grid frequency falls exactly on the cosine's bin. These widths all average one bin,
        // so the weight w is 0 and the full power comes through. A wider band would spread it and
        // lower the estimate.
        Grid(b, 1, static_cast<double>(c.bin) * c.rate / c.n, 0.01);
        wave::PressureAuto(b);
        const double expect = c.amplitude * c.amplitude * c.n / (2 * c.rate);
        EXPECT_NEAR(b.pressureAuto[0], expect, 1e-4 * expect) << c.n << " bin " << c.bin;
    }
}

TEST_F(SpectraTest, AutoSpectraMatchTheBandedPeriodogram)
{
    seatest::SeaOptions sea;
    sea.seconds = 1024;
    const seatest::CSyntheticSea waves(sea);
    struct Case {
        int n;
        float rate;
        int bandWidth;
    };
    const Case cases[] = {{2048, 2.0f, 32}, {1024, 1.0f, 16}, {512, 0.5f, 2}, {1024, 1.0f, 512}};
    for (const Case& c : cases) {
        auto& b = Array(c.n, c.rate, 1, c.bandWidth);
        std::vector<float> p(static_cast<size_t>(c.n));
        // Subtracts the still-water pressure of 8, leaving only the wave part for the spectrum.
        for (int j = 0; j < c.n; ++j)
            p[j] = static_cast<float>(waves.Pressure(0, 0, 8, j / static_cast<double>(c.rate)) - 8);
        LoadChannel(b, 0, p);
        // Runs from 0.005 to almost 0.5 Hz. For the series sampled at 0.5 Hz that is beyond half
        // the rate of 0.25 Hz, so the edge clamping is exercised as well.
        Grid(b, 150, 0.005, 0.0033);
        wave::PressureAuto(b);
        const std::vector<Complex> x = RealDft(p);
        const int bins = std::max(1, c.bandWidth / 4);
        for (int i = 0; i < b.nf; ++i) {
            const double expect = Banded(x, x, b.grid1[i], c.rate, bins).real();
            // The floor of 1e-3 keeps the tolerance at 1e-7 or more where the spectrum is close to
            // zero.
            ASSERT_NEAR(b.pressureAuto[i], expect, 1e-4 * std::max(expect, 1e-3)) << c.n << " at " << i;
        }
    }
}

TEST_F(SpectraTest, CoAndQuadratureSpectraAreTheCrossSpectralDensity)
{
    const int n = 1024;
    auto& b = Array(n, 1.0f, 3, 32);
    const std::vector<float> s0 = RandomSeries(n, 1), s1 = RandomSeries(n, 2);
    // Half of the first series plus the second shifted by three samples, so this channel is
    // correlated with both others, and with one of them at a phase that varies with frequency.
    std::vector<float> s2(n);
    for (int j = 0; j < n; ++j)
        s2[j] = 0.5f * s0[j] + s1[(j + 3) % n];
    const std::vector<float> series[] = {s0, s1, s2};
    std::vector<Complex> x[3];
    for (int c = 0; c < 3; ++c) {
        LoadChannel(b, c, series[c]);
        x[c] = RealDft(series[c]);
    }
    Grid(b, 40, 0.01, 0.0117);
    for (int i = 0; i < b.nf; ++i) {
        wave::CrossSpectra(b, i);
        for (int j = 0; j < 3; ++j) {
            for (int l = 0; l <= j; ++l) {
                // quadrature as the library takes it: Im of channel l against channel j
                const Complex co = Banded(x[j], x[l], b.grid1[i], 1.0, 8);
                const Complex quad = Banded(x[l], x[j], b.grid1[i], 1.0, 8);
                // One matrix holds both parts: co-spectra on and below the diagonal, quadrature
                // above it. The tolerance follows the magnitude of the complex value, because one
                // part may be near zero while the other is large.
                ASSERT_NEAR(b.cross[j][l], co.real(), 1e-4 * std::abs(co) + 1e-6) << i << " " << j << l;
                // The diagonal slot already holds the auto spectrum, and a channel has no
                // quadrature with itself.
                if (l < j) {
                    ASSERT_NEAR(b.cross[l][j], quad.imag(), 1e-4 * std::abs(co) + 1e-6) << i << " " << j << l;
                }
            }
        }
    }
}

TEST_F(SpectraTest, BandPositionsStayInsideTheHalfSpectrum)
{
    const int n = 512;
    auto& b = Array(n, 1.0f, 1, 512); // 128 bins per band
    // Fills each slot with a huge value before the real channel is loaded, so that a single read
    // outside that channel's half spectrum swamps the result.
    std::fill(&b.channelRe[0][0], &b.channelRe[0][0] + sizeof b.channelRe / sizeof(float), 1e6f);
    std::fill(&b.channelIm[0][0], &b.channelIm[0][0] + sizeof b.channelIm / sizeof(float), 1e6f);
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f; // flat spectrum: every bin 1 / 256 in the packed arrays
    LoadChannel(b, 0, x);
    // The points are 0.001, 0.241 and 0.481 Hz, or bins 0.5, 123.4 and 246.3. With 128 bins per
    // band, the first would reach below bin 1 and the last beyond bin 254.
    Grid(b, 3, 0.001, 0.24); // down at bin 0 and up against the half length
    wave::PressureAuto(b);
    wave::CrossSpectra(b, 2);
    // The squared packed amplitude divided by 2 / n, which is 1 / 256. Since every bin is equal,
    // the band's position and weights must not change the result.
    const double flat = (1.0 / 256) * (1.0 / 256) / (2.0 / n);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(b.pressureAuto[i], flat, 1e-4 * flat) << i;
    EXPECT_NEAR(b.cross[0][0], flat, 1e-4 * flat);

    // a series without a sample rate has no spectrum
    const wave::ArrayPair p{b.channelRe[1], b.channelIm[1]};
    const wave::BandSums none = wave::BandEstimate(0.1, n, 0.0f, 8, p, p);
    EXPECT_EQ(none.co, 0.0);
    EXPECT_EQ(none.quad, 0.0);
}

TEST_F(SpectraTest, LagCorrectionBringsADelayedCopyToZeroPhase)
{
    struct Case {
        int n;
        float rate;
        int bin;
    };
    const Case cases[] = {{1024, 1.0f, 100}, {2048, 2.0f, 400}, {512, 1.0f, 17}};
    for (const Case& c : cases) {
        auto& b = Array(c.n, c.rate, 2, 4);
        b.channelKind[0] = wave::kKindBeam; // no lag
        b.channelKind[1] = wave::kKindBeam; // 0.0625 s
        const double f0 = static_cast<double>(c.bin) * c.rate / c.n;
        const double lag = wave::ChannelLag(b, 1);
        // Compared exactly because 0.0625 is a power of two. It is asserted because the delayed
        // series below is built from it.
        ASSERT_EQ(lag, 0.0625);
        std::vector<float> x(c.n), y(c.n);
        for (int j = 0; j < c.n; ++j) {
            const double t = j / static_cast<double>(c.rate);
            x[j] = static_cast<float>(std::cos(2 * kPi * f0 * t));
            y[j] = static_cast<float>(std::cos(2 * kPi * f0 * (t - lag)));
        }
        LoadChannel(b, 0, x);
        LoadChannel(b, 1, y);
        Grid(b, 1, f0, 0.01);
        wave::CrossSpectra(b, 0);
        // The phase is the angle of quadrature over co-spectrum, 2 pi f0 times the lag. The first
        // case has f0 = 100 / 1024 Hz and so about 0.038 radians. Its sign is left open here; the
        // correction below proves the direction by bringing it to zero.
        const double before = std::atan2(b.cross[0][1], b.cross[1][0]);
        EXPECT_NEAR(std::fabs(before), 2 * kPi * f0 * lag, 1e-4);
        wave::LagCorrection(b);
        // The correction turns the stored transforms, so the cross spectra must be computed again
        // before they show it.
        wave::CrossSpectra(b, 0);
        EXPECT_NEAR(std::atan2(b.cross[0][1], b.cross[1][0]), 0.0, 1e-5) << c.bin;
        // The rotation must keep the amplitude: two unit cosines still give n / (2 * rate), which
        // is 512 in the first case.
        EXPECT_NEAR(b.cross[1][0], c.n / (2 * c.rate), 1e-3 * c.n);
    }
}

TEST_F(SpectraTest, ChannelLags)
{
    struct Case {
        int type, code, kind, channel;
        double lag;
    };
    // Beams and the surface track lag by 0.0625 s per channel index, so index 2 gives 0.125 and
    // index 3 gives 0.1875. The pressure lag depends on the instrument type and sampling code
    // instead, and types 1 and 16 have no lag in the cases here.
    const Case cases[] = {
        {3, 2, wave::kKindBeam, 2, 0.125},     {3, 1, wave::kKindSurface, 3, 0.1875},
        {3, 2, wave::kKindPressure, 4, 0.17},  {3, 1, wave::kKindPressure, 4, 0.42},
        {3, 0, wave::kKindPressure, 4, 0.587}, {0, 2, wave::kKindPressure, 4, 0.32},
        {1, 2, wave::kKindPressure, 3, 0},     {16, 2, wave::kKindBeam, 1, 0},
    };
    for (const Case& c : cases) {
        Burst().instrumentType = c.type;
        Burst().samplingCode = c.code;
        Burst().channelKind[c.channel] = c.kind;
        EXPECT_EQ(wave::ChannelLag(Burst(), c.channel), c.lag) << c.type << " " << c.kind;
    }
}

TEST_F(SpectraTest, SyntheticSeaVarianceIsExact)
{
    seatest::SeaOptions sea;
    sea.hs = 2.0;
    sea.seconds = 1024;
    const seatest::CSyntheticSea waves(sea);
    // Hs is four times the standard deviation, so a height of 2 gives (2 / 4)^2 = 0.25.
    EXPECT_NEAR(waves.Variance(), 0.25, 1e-12);
    double sum = 0, sumSquares = 0;
    // 2048 steps of 0.5 s cover the full 1024 s of the sea. Over that span the mean cancels and
    // the mean square equals the variance to rounding; a shorter stretch would leave a remainder.
    const int n = 2048;
    for (int j = 0; j < n; ++j) {
        const double eta = waves.Elevation(3, -2, j * 0.5);
        sum += eta;
        sumSquares += eta * eta;
    }
    EXPECT_NEAR(sum / n, 0.0, 1e-9);
    EXPECT_NEAR(sumSquares / n, 0.25, 1e-9);
}

} // namespace
