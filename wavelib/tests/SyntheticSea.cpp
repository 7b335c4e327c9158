/*
 * Builds a random sea as a sum of cosine waves and evaluates its elevation, pressure and velocity
 * at a given place and time. The constructor does the random work once: for each frequency bin in
 * the band it picks a direction, wave number, amplitude and phase, then rescales the amplitudes to
 * the requested height. The evaluators only read that list and share one phase expression, so
 * their results stay coherent with each other. Two free functions turn instrument vectors into
 * earth axes and make repeatable noise.
 */
#include "wavelib/tests/SyntheticSea.h"

#include <cmath>
#include <random>

namespace seatest {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kG = 9.81;

// Gives the spectral shape without a leading constant, because the constructor rescales the sum. f
// must be above zero; at f = fp, r is 1 and the full gamma applies.
double Jonswap(double f, double fp, double gamma)
{
    const double sigma = f <= fp ? 0.07 : 0.09;
    const double r = std::exp(-(f - fp) * (f - fp) / (2 * sigma * sigma * fp * fp));
    return std::pow(f, -5) * std::exp(-1.25 * std::pow(fp / f, 4)) * std::pow(gamma, r);
}

// Direction of travel (radians from east, counter-clockwise) at quantile u of
// the cos-2s distribution around `mean`.
class CSpreading {
public:
    CSpreading(double mean, double s) : m_mean(mean)
    {
        double sum = 0;
        // Midpoints keep offset / 2 inside plus or minus 90 degrees, so the cosine stays positive
        // and pow accepts a fractional exponent.
        for (int i = 0; i < kSteps; ++i) {
            const double offset = -kPi + (i + 0.5) * 2 * kPi / kSteps;
            sum += std::pow(std::cos(offset / 2), 2 * s);
            m_cdf[i] = sum;
        }
        for (double& c : m_cdf)
            c /= sum;
    }
    double At(double u) const
    {
        int i = 0;
        // Stopping at the last index keeps the lookup in range for any u. The result is a step
        // centre, on a grid of 0.05 degrees.
        while (i < kSteps - 1 && m_cdf[i] < u)
            ++i;
        return m_mean - kPi + (i + 0.5) * 2 * kPi / kSteps;
    }

private:
    static constexpr int kSteps = 7200;
    double m_mean;
    double m_cdf[kSteps];
};

} // namespace

double CSyntheticSea::WaveNumber(double f, double depth, double currentAlong)
{
    const double omega = 2 * kPi * f;
    // (omega - k U)^2 = g k tanh(k h) for the branch with positive intrinsic frequency
    auto residual = [&](double k) {
        const double sigma = omega - k * currentAlong;
        // The signed square keeps the residual negative once a following current turns sigma
        // negative; a plain square would rise again and could offer the bisection a second root.
        return sigma * std::fabs(sigma) - kG * k * std::tanh(k * depth);
    };
    double low = 1e-9, high = 50.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (residual(mid) > 0 ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

CSyntheticSea::CSyntheticSea(const SeaOptions& o) : m_options(o)
{
    std::mt19937 random(o.seed);
    std::uniform_real_distribution<double> phase(0, 2 * kPi);
    // Bearing to mathematical angle: 60 degrees becomes 90 - 60 = 30 degrees from east.
    const CSpreading spreading(kPi / 2 - o.direction * kPi / 180, o.spreadS);
    const double df = 1.0 / o.seconds;
    const double golden = 0.6180339887498949;
    double sum = 0;
    // The defaults keep bins 31 to 460. Skipped bins draw no phase, so fLow also affects which
    // phase each bin gets.
    for (int bin = 1; bin / o.seconds <= o.fHigh; ++bin) {
        const double f = bin * df;
        if (f < o.fLow)
            continue;
        // Stratified quantiles spread the directions of neighbouring bins over the distribution.
        const double u = std::fmod(0.5 + bin * golden, 1.0);
        // Bins 31 and 32 have u near 0.659 and 0.277, on opposite sides of the mean.
        const double theta = spreading.At(u);
        const double along = o.currentEast * std::cos(theta) + o.currentNorth * std::sin(theta);
        const double k = WaveNumber(f, o.depth, along);
        // A cosine of amplitude a has variance a * a / 2, set here to spectrum times bin width.
        const double a = std::sqrt(2 * Jonswap(f, 1 / o.tp, o.gamma) * df);
        m_components.push_back({a, 2 * kPi * f, 2 * kPi * f - k * along, k, theta, phase(random)});
        sum += a * a / 2;
    }
    // A height of 1 needs variance 0.25 * 0.25 = 0.0625. The factor applies to variance, so
    // amplitudes take its square root.
    const double scale = (o.hs / 4) * (o.hs / 4) / sum;
    for (Component& c : m_components)
        c.amplitude *= std::sqrt(scale);
    m_variance = sum * scale;
}

// Divides a component's variance by the bin width, 1 / seconds. A frequency between bins or
// outside the band gives 0.
double CSyntheticSea::Spectrum(double f) const
{
    for (const Component& c : m_components)
        if (std::fabs(c.omega - 2 * kPi * f) < 1e-9)
            return c.amplitude * c.amplitude / 2 * m_options.seconds;
    return 0;
}

double CSyntheticSea::Elevation(double x, double y, double t) const
{
    double eta = 0;
    for (const Component& c : m_components)
        eta += c.amplitude * std::cos(c.k * (x * std::cos(c.theta) + y * std::sin(c.theta)) - c.omega * t + c.phase);
    return eta;
}

double CSyntheticSea::Pressure(double x, double y, double z, double t) const
{
    const double h = m_options.depth;
    double p = z;
    for (const Component& c : m_components) {
        const double arg = c.k * (x * std::cos(c.theta) + y * std::sin(c.theta)) - c.omega * t + c.phase;
        // The depth ratio is 1 at z = 0 and falls to 1 / cosh(k h) at the bed.
        p += c.amplitude * std::cosh(c.k * (h - z)) / std::cosh(c.k * h) * std::cos(arg);
    }
    return p;
}

Vec3 CSyntheticSea::Velocity(double x, double y, double z, double t) const
{
    const double h = m_options.depth;
    Vec3 v{m_options.currentEast, m_options.currentNorth, 0};
    for (const Component& c : m_components) {
        const double arg = c.k * (x * std::cos(c.theta) + y * std::sin(c.theta)) - c.omega * t + c.phase;
        // Orbital speed scales with sigma, the frequency seen when drifting with the current,
        // while arg keeps the absolute omega.
        const double horizontal = c.amplitude * c.sigma * std::cosh(c.k * (h - z)) / std::sinh(c.k * h);
        const double vertical = c.amplitude * c.sigma * std::sinh(c.k * (h - z)) / std::sinh(c.k * h);
        v[0] += horizontal * std::cos(arg) * std::cos(c.theta);
        v[1] += horizontal * std::cos(arg) * std::sin(c.theta);
        v[2] += vertical * std::sin(arg);
    }
    return v;
}

Vec3 InstrumentToEarth(const Vec3& v, double heading, double pitch, double roll)
{
    const double p = pitch * kPi / 180, r = roll * kPi / 180, h = heading * kPi / 180;
    // Roll acts first, then pitch; positive angles lift the y and x axes.
    const Vec3 level = {std::cos(p) * v[0] - std::sin(p) * std::sin(r) * v[1] - std::cos(r) * std::sin(p) * v[2],
                        std::cos(r) * v[1] - std::sin(r) * v[2],
                        std::sin(p) * v[0] + std::sin(r) * std::cos(p) * v[1] + std::cos(p) * std::cos(r) * v[2]};
    return {level[0] * std::sin(h) - level[1] * std::cos(h), level[0] * std::cos(h) + level[1] * std::sin(h), level[2]};
}

// A local generator makes equal arguments repeat the same values, independent of other calls.
std::vector<double> Noise(std::size_t count, double deviation, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, deviation);
    std::vector<double> values(count);
    for (double& v : values)
        v = normal(random);
    return values;
}

} // namespace seatest
