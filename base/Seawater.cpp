/*
 * Three independent functions evaluate fitted polynomials in nested (Horner) form and keep no
 * state between calls. A typical path turns a conductivity reading into salinity with Salinity()
 * and passes that on to SoundSpeed(). Salinity() tests its inputs and clamps its result at 0,
 * while the other two compute with whatever they are given. The coefficients belong to the units
 * of each equation, so a unit change has to happen before the polynomials.
 */
#include "base/Seawater.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace base {

namespace {

// Conductivity of standard seawater (salinity 35, 15 degC, 0 dbar).
constexpr double kStandardConductivity = 42.914;

} // namespace

double SoundSpeed(double s, double t, double pressure)
{
    const double p = pressure / 10.0; // the equation takes bar
    // The magnitude keeps the root real when s is slightly negative; the linear and squared terms
    // below still use the signed s.
    const double sr = std::sqrt(std::fabs(s));

    // S^2 term
    const double d = 1.727e-3 - 7.9836e-6 * p;
    // S^3/2 term
    const double b1 = 7.3637e-5 + 1.7945e-7 * t;
    const double b0 = -1.922e-2 - 4.42e-5 * t;
    const double b = b0 + b1 * p;
    // S^1 term
    const double a3 = (-3.389e-13 * t + 6.649e-12) * t + 1.100e-10;
    const double a2 = ((7.988e-12 * t - 1.6002e-10) * t + 9.1041e-9) * t - 3.9064e-7;
    const double a1 = (((-2.0122e-10 * t + 1.0507e-8) * t - 6.4885e-8) * t - 1.2580e-5) * t + 9.4742e-5;
    const double a0 = (((-3.21e-8 * t + 2.006e-6) * t + 7.164e-5) * t - 1.262e-2) * t + 1.389;
    const double a = ((a3 * p + a2) * p + a1) * p + a0;
    // S^0 term
    const double c3 = (-2.3643e-12 * t + 3.8504e-10) * t - 9.7729e-9;
    const double c2 = (((1.0405e-12 * t - 2.5335e-10) * t + 2.5974e-8) * t - 1.7107e-6) * t + 3.1260e-5;
    const double c1 = (((-6.1185e-10 * t + 1.3621e-7) * t - 8.1788e-6) * t + 6.8982e-4) * t + 0.153563;
    const double c0 = ((((3.1464e-9 * t - 1.47800e-6) * t + 3.3420e-4) * t - 5.80852e-2) * t + 5.03711) * t + 1402.388;
    const double c = ((c3 * p + c2) * p + c1) * p + c0;

    // With s, t and pressure all 0 only the constant of c0 remains, giving 1402.388 m/s.
    return c + (a + b * sr + d * s) * s;
}

double Salinity(double conductivity, double t, double p)
{
    // A reading that is no number has no salinity, rather than a plausible one.
    if (!std::isfinite(conductivity) || !std::isfinite(t) || !std::isfinite(p))
        return std::numeric_limits<double>::quiet_NaN();
    const double r = conductivity / kStandardConductivity;
    const double rt35 = (((1.0031e-9 * t - 6.9698e-7) * t + 1.104259e-4) * t + 2.00564e-2) * t + 0.6766097;
    const double cp = ((3.989e-15 * p - 6.370e-10) * p + 2.070e-5) * p;
    const double bt = (4.464e-4 * t + 3.426e-2) * t + 1.0;
    const double at = -3.107e-3 * t + 0.4215;
    // At p = 0, cp is 0 and rp is 1, so a surface reading gets no pressure correction.
    const double rp = 1.0 + cp / (bt + at * r);
    // A negative ratio would break the square root. std::max(0.0, NaN) yields 0.0, so the finite
    // test has to come first.
    const double rt = std::max(0.0, r / (rp * rt35));

    const double x = std::sqrt(rt);
    const double dt = t - 15.0;
    // At conductivity 42.914, 15 degC and 0 dbar, x is 1 and dt is 0: the first polynomial sums to
    // 35 and the temperature term vanishes.
    const double salinity = ((((2.7081 * x - 7.0261) * x + 14.0941) * x + 25.3851) * x - 0.1692) * x + 0.0080 +
                            (dt / (1.0 + 0.0162 * dt)) *
                                ((((((-0.0144 * x + 0.0636) * x - 0.0375) * x - 0.0066) * x - 0.0056) * x + 0.0005));
    // Near zero conductivity in cold water the fit dips below 0; no water is fresher than fresh.
    return std::max(0.0, salinity);
}

double DepthFromPressure(double p, double latitude)
{
    // Dividing by 57.29578 turns degrees into radians. North and south give the same result.
    const double x = std::pow(std::sin(std::fabs(latitude) / 57.29578), 2);
    const double gravity = 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * x) * x) + 1.092e-6 * p;
    // At the equator 1000 dbar gives about 9704.3 / 9.7814, or 992.1 m.
    return ((((-1.82e-15 * p + 2.279e-10) * p - 2.2512e-5) * p + 9.72659) * p) / gravity;
}

} // namespace base
