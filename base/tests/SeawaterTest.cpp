#include "base/Seawater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace base;

// Check values from the UNESCO technical paper on the algorithms for the
// computation of fundamental properties of seawater (Fofonoff and Millard,
// 1983); the salinity table is that paper's PSS-78 test set.

TEST(SoundSpeed, MatchesTheCheckValues)
{
    struct Case {
        double salinity, temperature, pressure, speed, tolerance;
    };
    const Case cases[] = {
        {40, 40, 10000, 1731.995, 5e-4}, // the standard's check value
        {35, 0, 0, 1449.14, 5e-3},
        {0, 0, 0, 1402.388, 5e-4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SoundSpeed(c.salinity, c.temperature, c.pressure), c.speed, c.tolerance)
            << c.salinity << " " << c.temperature << " " << c.pressure;
    // A slightly negative salinity from a noisy sensor still gives a speed.
    EXPECT_NEAR(SoundSpeed(-0.01, 0, 0), 1402.388, 0.1);
}

TEST(Salinity, MatchesThePss78CheckValues)
{
    struct Case {
        double ratio, temperature, pressure, salinity;
    };
    const Case cases[] = {
        {1.0, 15, 0, 35.0},
        {1.2, 20, 2000, 37.245628},
        {0.65, 5, 1500, 27.995347},
        {1.888091, 40, 10000, 40.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Salinity(c.ratio * 42.914, c.temperature, c.pressure), c.salinity, 5e-5) << c.ratio;
}

TEST(Salinity, NeverGoesBelowZero)
{
    EXPECT_EQ(Salinity(0, -2, 0), 0.0);
    EXPECT_EQ(Salinity(-5, 10, 0), Salinity(0, 10, 0)); // a negative ratio counts as 0
    EXPECT_GT(Salinity(0, 20, 0), 0.0);
}

TEST(Salinity, ANonFiniteInputGivesANonFiniteResult)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double conductivity, temperature, pressure;
    };
    const Case cases[] = {
        {nan, 15, 0},     {inf, 15, 0},      {-inf, 15, 0},     {42.914, nan, 0},
        {42.914, inf, 0}, {42.914, 15, nan}, {42.914, 15, inf}, {42.914, 15, -inf},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(std::isfinite(Salinity(c.conductivity, c.temperature, c.pressure)))
            << c.conductivity << " " << c.temperature << " " << c.pressure;
}

TEST(DepthFromPressure, MatchesTheCheckValue)
{
    EXPECT_NEAR(DepthFromPressure(10000, 30), 9712.653, 5e-4);
    EXPECT_EQ(DepthFromPressure(10000, -30), DepthFromPressure(10000, 30));
    EXPECT_EQ(DepthFromPressure(0, 45), 0.0);
}
