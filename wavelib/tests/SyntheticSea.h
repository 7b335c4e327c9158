#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A linear random sea for the tests, written apart from the library: a JONSWAP
// spectrum with cos-2s spreading on the FFT bins of a burst of `seconds`
// length, one wave component per bin with a random phase, so that the
// elevation variance is known exactly. Directions are nautical degrees that
// the waves travel toward; x is east, y north, depths are below the surface.
namespace seatest {

struct SeaOptions {
    double hs = 1.0;       // significant height 4 sqrt(m0), m
    double tp = 8.0;       // peak period, s
    double gamma = 3.3;    // peak enhancement
    double direction = 60; // mean direction of travel, nautical degrees
    double spreadS = 10;   // cos-2s spreading exponent
    double depth = 15;     // water depth, m
    double seconds = 1024; // burst length: the bins are k / seconds
    double fLow = 0.03;    // generated band, Hz
    double fHigh = 0.45;
    double currentEast = 0; // uniform current, m/s
    double currentNorth = 0;
    uint32_t seed = 1;
};

using Vec3 = std::array<double, 3>;

class CSyntheticSea {
public:
    explicit CSyntheticSea(const SeaOptions& options);

    // The exact variance of the elevation at any point over the burst.
    double Variance() const { return m_variance; }
    // The one-sided target spectrum (m^2/Hz) at a bin frequency.
    double Spectrum(double f) const;
    const SeaOptions& Options() const { return m_options; }

    double Elevation(double x, double y, double t) const;
    // Pressure head in metres of water at depth z below the mean surface, static part included.
    double Pressure(double x, double y, double z, double t) const;
    // Velocity east, north, up at depth z, current included.
    Vec3 Velocity(double x, double y, double z, double t) const;

    // Wave number of the absolute frequency f travelling toward `direction`, by bisection.
    static double WaveNumber(double f, double depth, double currentAlong);

private:
    struct Component {
        double amplitude, omega, sigma, k, theta, phase;
    };
    SeaOptions m_options;
    std::vector<Component> m_components;
    double m_variance = 0;
};

// An instrument-frame vector in the earth frame (east, north, up). Level at
// compass heading h the x axis points toward bearing h and the y axis toward
// bearing h - 90; pitch turns x out of the horizontal, roll turns y (degrees).
Vec3 InstrumentToEarth(const Vec3& v, double heading, double pitch, double roll);

// Gaussian noise of the given deviation, reproducible by seed.
std::vector<double> Noise(std::size_t count, double deviation, uint32_t seed);

} // namespace seatest
