#include "planning/Config.h"

#include "planning/tests/PlanFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace planning;

namespace {

struct Recalc : PlanFixture {};

} // namespace

// Expected figures from tests/type2_expected.py, written apart from the code.
TEST_F(Recalc, DefaultType2PlansPerBand)
{
    struct Case {
        double f;
        int t1, t2, t3, t4, pings, load, powerLevel;
        double ph, pv, memory, power, energy;
        int utilization;
    };
    const Case cases[] = {
        {300000, 69, 169, 18, 3496, 3, 100, 0, 2.2, 0.7, 0.9, 0.103798, 74.7344, 149},
        {500000, 92, 121, 24, 2622, 2, 50, 0, 2.3, 0.7, 0.9, 0.059348, 42.7307, 85},
        {1000000, 92, 68, 24, 1355, 3, 38, 0, 2.2, 0.7, 0.9, 0.047318, 34.0692, 68},
        {2000000, 92, 34, 24, 694, 3, 13, 0, 2.2, 0.7, 0.9, 0.028289, 20.3682, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(plan.SetDefaults(c.f, 3, kTypeProfiler, 0), 0);
        EXPECT_EQ(plan.Get(kT1), c.t1);
        EXPECT_EQ(plan.Get(kT2), c.t2);
        EXPECT_EQ(plan.Get(kT3), c.t3);
        EXPECT_EQ(plan.Get(kT4), c.t4);
        EXPECT_EQ(plan.Get(kT5), 512);
        EXPECT_EQ(plan.Get(kPings), c.pings);
        EXPECT_EQ(plan.Get(kLoad), c.load);
        EXPECT_EQ(plan.Get(kPowerLevel), c.powerLevel);
        EXPECT_DOUBLE_EQ(plan.Get(kPrecisionH), c.ph);
        EXPECT_DOUBLE_EQ(plan.Get(kPrecisionV), c.pv);
        EXPECT_DOUBLE_EQ(plan.Get(kMemory), c.memory);
        EXPECT_NEAR(plan.Get(kPower), c.power, 1e-6);
        EXPECT_NEAR(plan.Get(kEnergy), c.energy, 1e-4);
        EXPECT_EQ(plan.Get(kUtilization), c.utilization);
        EXPECT_EQ(plan.Get(kLoadCopy), c.load);
        EXPECT_DOUBLE_EQ(plan.Get(kProfileRange),
                         20 * std::round(std::cos(25 / 57.29577951308232) * plan.Get(kCellSize) * 100) / 100);
    }
}

TEST_F(Recalc, RecalculatingTwiceGivesTheSameBytes)
{
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        plan.SetDefaults(type == 3 ? 1e6 : 600000, 3, type, 0);
        const auto once = plan.GetImage();
        plan.Recalculate();
        EXPECT_EQ(plan.GetImage(), once);
    }
}

TEST_F(Recalc, LoadAndPingsAtOneMegahertz)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kLoadAuto, 0);
    plan.Set(kLoad, int16_t{100});
    plan.Recalculate();
    // min(25000 / (110.338 + 3100), 100 x 8 / 100 x 3 / 3, floor(74000 / 9300)) = 7.79 -> 8
    const double t = plan.Get(kT1Dist), d = plan.Get(kT4Dist);
    EXPECT_DOUBLE_EQ(d, 3100);
    EXPECT_EQ(plan.Get(kPings), std::round(std::min({25000 / (t + d), 8.0, std::floor(74000 / (3 * d))})));
}

TEST_F(Recalc, ZCellCapsBeamsAndLengthensThePingInterval)
{
    plan.SetDefaults(1e6, 4, kTypeProfiler, 1);
    EXPECT_EQ(plan.Get(kBeams), 3);
    EXPECT_EQ(plan.Get(kZT4), 437);
    EXPECT_EQ(plan.Get(kZCellPower), std::min(plan.Get(kPowerLevel) + 1, 3));
    // Z-cell size 0.5 m at 2 MHz counts: 50 cm pulses, 40 cm blanking.
    EXPECT_DOUBLE_EQ(plan.Get(kZCellSize), 0.5);
    EXPECT_EQ(plan.Get(kZT1), 84);
    EXPECT_EQ(plan.Get(kZT2), 40);
    EXPECT_EQ(plan.Get(kZT3), 21);
    // Pings of 60 s at 1 MHz with T4 distance 3100 + 1000: the automatic count is 3 either way,
    // so check with a 100 % load where the cap shows.
    plan.Set(kUseAdvanced, 1);
    plan.Set(kLoadAuto, 0);
    plan.Set(kLoad, int16_t{100});
    plan.Recalculate();
    const double t = plan.Get(kT1Dist), d = plan.Get(kT4Dist) + 1000;
    EXPECT_EQ(plan.Get(kPings), std::round(std::min({25000 / (t + d), 8.0, std::floor(74000 / (3 * d))})));
}

TEST_F(Recalc, HardwareModeTakesTheCountsAsInputs)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kUseHardware, 1);
    plan.Set(kT1, uint16_t{50});
    plan.Set(kHeadVariant, 1);
    plan.Recalculate();
    EXPECT_EQ(plan.Get(kT1), 50);
    EXPECT_DOUBLE_EQ(plan.Get(kT1Dist), 60); // floor(50 x 100 x 0.012)
    EXPECT_EQ(plan.Get(kHeadVariant), 0);
}

TEST_F(Recalc, SecondGenerationFormatIsNotValidated)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    plan.Set(kSecondGenFormat, 1);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kCells, int16_t{200});
    g_strConfigMessage.clear();
    EXPECT_EQ(plan.Recalculate(), 0);
    EXPECT_EQ(g_strConfigMessage, "");
    EXPECT_EQ(plan.Get(kCells), 200);
    EXPECT_TRUE(std::isfinite(plan.Get(kMemory)));
}

TEST_F(Recalc, OnePlanOfEachOtherType)
{
    struct Case {
        int type;
        double f;
        int t1, t2, t3, t4, t5, pings;
    };
    // Worked by hand from the conversion tables for each type's defaults.
    const Case cases[] = {
        // type 0 at 2 MHz: 75 cm pulses, 35 cm blanking, 1000 cm ping interval
        {0, 2000000, 125, 49, 32, 437, 512, 1},
        // type 1: 2 and 7 counts, T4 = round(26 x 100 / load 59)
        {1, 6000000, 2, 16, 7, 44, 512, 1},
        // type 3 at 1 MHz: like type 2 with T4 3100 cm
        {3, 1000000, 92, 68, 24, 1355, 512, 3},
        // type 5 at 400 kHz: cell 2.21 m, blanking 110 cm, T4 distance max(12000, 40 x 221 + 331 + 1000),
        // pings trunc((300 / 221)^2 x 90 / 60) = 2 below 5 gives 6
        {5, 400000, 97, 145, 25, 5243, 512, 6},
        // type 4 at 1 MHz: receive 110 cm and transmit half of it, 110 cm blanking, T4 distance 3100 cm,
        // pings min(50 / 120 + 1, 16 / 3) = 1
        {4, 1000000, 46, 73, 23, 1355, 512, 1},
        // type 6: 6 and 7 counts, T2 50, T4 = the longest lag of range index 3 (320) + 125
        {6, 10000000, 6, 50, 7, 445, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        plan.SetDefaults(c.f, 3, c.type, 0);
        EXPECT_EQ(plan.Get(kT1), c.t1);
        EXPECT_EQ(plan.Get(kT2), c.t2);
        EXPECT_EQ(plan.Get(kT3), c.t3);
        EXPECT_EQ(plan.Get(kT4), c.t4);
        EXPECT_EQ(plan.Get(kT5), c.t5);
        EXPECT_EQ(plan.Get(kPings), c.pings);
    }
}
