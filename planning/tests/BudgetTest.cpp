#include "planning/Config.h"

#include "planning/tests/PlanFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace planning;

namespace {

struct BudgetFixture : PlanFixture {
    void SetUp() override
    {
        PlanFixture::SetUp();
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    }
};

void ExpectFinite(const CConfig& c)
{
    for (auto f : {kUtilization, kEnergy, kPower, kMemory, kPrecisionH, kPrecisionV, kZPrecision, kVelPrecision1,
                   kVelPrecision2, kProfileRange})
        EXPECT_TRUE(std::isfinite(c.Get(f))) << "offset " << f.offset;
}

} // namespace

// Figures from tests/type2_expected.py (budget_variants), written apart from the code.
TEST_F(BudgetFixture, Type2Variants)
{
    struct Case {
        const char* what;
        void (*prepare)(CConfig&);
        double power, energy;
        int utilization;
    };
    const Case cases[] = {
        {"plain", [](CConfig&) {}, 0.047318, 34.0692, 68},
        {"Z-cell", [](CConfig& c) { c.SetDefaults(1e6, 3, kTypeProfiler, 1); }, 0.054583, 39.2997, 78},
        {"wave bursts",
         [](CConfig& c) {
             c.Set(kUseAdvanced, 1);
             c.Set(kWaveBursts, 1);
             c.Set(kWaveSamples, 1024);
             c.Set(kWaveBurstInterval, 3600);
         },
         0.091117, 65.6044, 131},
        {"data logger", [](CConfig& c) { c.Set(kHasLogger, 1); }, 0.059322, 42.7116, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
        c.prepare(plan);
        plan.Recalculate();
        EXPECT_NEAR(plan.Get(kPower), c.power, 1e-6);
        EXPECT_NEAR(plan.Get(kEnergy), c.energy, 1e-4);
        EXPECT_EQ(plan.Get(kUtilization), c.utilization);
    }
    // The last case leaves the logger's choice behind.
    EXPECT_EQ(plan.Get(kLoggerKeepAwake), 1);
    EXPECT_EQ(plan.Get(kLoggerWakeUp), 5);
}

TEST_F(BudgetFixture, WaveMemoryAndZCellPrecision)
{
    plan.Set(kUseAdvanced, 1);
    plan.Set(kWaveBursts, 1);
    plan.Set(kWaveSamples, 1024);
    plan.Set(kWaveBurstInterval, 3600);
    plan.Recalculate();
    EXPECT_DOUBLE_EQ(plan.Get(kMemory), 17.8);
    EXPECT_EQ(plan.Get(kDiagPings), 7);

    plan.SetDefaults(1e6, 3, kTypeProfiler, 1);
    EXPECT_DOUBLE_EQ(plan.Get(kZPrecision), 1.3);
}

TEST_F(BudgetFixture, FourTimesThePingsHalvesThePrecision)
{
    plan.SetDefaults(300000, 3, kTypeProfiler, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kUseHardware, 1);
    plan.Set(kPings, uint16_t{2});
    plan.Recalculate();
    const double h = plan.Get(kPrecisionH), v = plan.Get(kPrecisionV);
    plan.Set(kPings, uint16_t{8});
    plan.Recalculate();
    EXPECT_NEAR(plan.Get(kPrecisionH), h / 2, 0.1);
    EXPECT_NEAR(plan.Get(kPrecisionV), v / 2, 0.1);
    EXPECT_LT(plan.Get(kPrecisionH), h);
}

TEST_F(BudgetFixture, LongerDeploymentsNeverUseLess)
{
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        plan.SetDefaults(type == 3 ? 1e6 : 600000, 3, type, 0);
        plan.Set(kHasLogger, type == 2 || type == 3 ? 1 : 0);
        double energy = -1, memory = -1;
        for (double days : {0.5, 1.0, 10.0, 30.0, 365.0}) {
            plan.Set(kDuration, days);
            plan.Recalculate();
            EXPECT_GE(plan.Get(kEnergy), energy) << days;
            EXPECT_GE(plan.Get(kMemory), memory) << days;
            energy = plan.Get(kEnergy);
            memory = plan.Get(kMemory);
            ExpectFinite(plan);
        }
    }
}

TEST_F(BudgetFixture, NothingBecomesInfiniteOnZeroInputs)
{
    // The second-generation format skips validation, so the budget sees the raw values.
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        plan.SetDefaults(1e6, 3, type, 0);
        plan.Set(kSecondGenFormat, 1);
        plan.Set(kUseAdvanced, 1);
        plan.Set(kUseHardware, 1);
        plan.Set(kBatteryCapacity, 0.0);
        plan.Set(kDuration, 0.0);
        plan.Set(kHasLogger, 1);
        plan.Set(kWaveBursts, 1);
        plan.Set(kOnboardWave, 1);
        plan.Set(kWpOut1474, 1);
        plan.Set(kConfigWord380, uint16_t{0});
        for (auto f : {kT1, kT2, kT3, kT4, kT5, kPings, kProfileInterval, kAverageInterval, kCompassRate, kDiagPings})
            plan.Set(f, uint16_t{0});
        plan.Set(kWaveBurstInterval, 0);
        plan.Set(kWp1510, 0.0);
        plan.Recalculate();
        ExpectFinite(plan);
    }
}

TEST(BatteryPackTest, ListsByType)
{
    for (int type : {3, 5}) {
        const auto packs = BatteryPacks(type);
        ASSERT_EQ(packs.size(), 5u);
        EXPECT_EQ(packs[0].name, "Alkaline");
        EXPECT_EQ(packs[0].energy, 540);
        EXPECT_EQ(packs[4].name, "Other (see Help)");
    }
    for (int type : {0, 1, 2, 4, 6}) {
        const auto packs = BatteryPacks(type);
        ASSERT_EQ(packs.size(), 7u);
        EXPECT_EQ(packs[0].energy, 50);
        EXPECT_EQ(packs[4].name, "Lithium");
        EXPECT_EQ(packs[4].energy, 165);
    }
}

TEST_F(BudgetFixture, LongRangeScheduleWalk)
{
    // Start 2026-03-14 12:00, window from a day later for 120 days, 30 days deployed:
    // 36 h before the window at 600 s, then 684 h inside it at 300 s.
    plan.SetDefaults(400000, 3, kTypeLongRange, 0);
    const double plain = plan.Get(kUtilization);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kSecondGenFormat, 1); // keeps the intervals apart from the profile interval
    plan.Set(kScheduleOn, 1);
    plan.Set(kScheduleInInterval, uint16_t{300});
    plan.Set(kScheduleOutInterval, uint16_t{1200});
    plan.Recalculate();
    const double profiles = 36 * 3600 / 600.0 + 684 * 3600 / 300.0;
    const double bytes = (3 * 40 * 3 + 120) * profiles;
    EXPECT_DOUBLE_EQ(plan.Get(kMemory), std::round(bytes / 1048576 * 10) / 10);
    EXPECT_GT(plan.Get(kUtilization), plain);
}

TEST_F(BudgetFixture, DamagedImagesRecalculateWithoutOverflow)
{
    // A damaged deployment file can hold anything; the sanitizer build checks that no count
    // conversion or integer product overflows on the way.
    Scrambler scrambler(777);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        CConfig::Image image;
        for (auto& b : image)
            b = static_cast<uint8_t>(scrambler.Next() >> 8);
        CConfig damaged;
        damaged.SetClock(&clock);
        damaged.SetImage(image);
        damaged.Set(kInstrumentType, round % 8);
        if (round % 3 == 0)
            damaged.Set(kFrequency, 1e6);
        const int result = damaged.Recalculate();
        EXPECT_GE(result, -1);
        EXPECT_LE(result, 1);
    }
}

TEST_F(BudgetFixture, OnboardProcessingOutputsGrowTheMemory)
{
    // Type 3 at 1 MHz keeps the processing defaults 0.02, 0.01 and 0.49: B = round(0.97 / 0.01) = 97
    // bands and S' = round(0.47 / 0.01) = 47 steps, so every burst (3600 s apart, ten years) adds
    // 2B + 46 = 240 and 8S' + 40 = 416 bytes with those two outputs on.
    plan.SetDefaults(1e6, 3, kTypeWaveProfiler, 0);
    plan.Set(kDuration, 3650.0);
    plan.Set(kOnboardWave, 1);
    plan.Recalculate();
    const double without = plan.Get(kMemory);
    plan.Set(kWpOut1466, 1);
    plan.Set(kWpOut1470, 1);
    plan.Recalculate();
    ASSERT_EQ(plan.Get(kWaveBurstInterval), 3600);
    const double bursts = 3650 * 86400 / 3600.0;
    EXPECT_NEAR(plan.Get(kMemory) - without, bursts * (240 + 416) / 1048576, 0.11);
}

TEST_F(BudgetFixture, LoggerPowerOfTheProfilersWithoutBursts)
{
    // No profile or wave records to pass on (g = 0) and no bursts: staying awake costs
    // (5 + 1) x 110 + 540 = 1200 per profile against 2190 asleep, so the logger adds
    // 1200 / profile interval + 10 mW.
    struct Case {
        int type;
        double logger; // mW
    };
    const Case cases[] = {{kTypeSingleBeam, 1200.0 / 300 + 10}, {kTypeLongRange, 1200.0 / 600 + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        plan.Set(kHasLogger, 0);
        plan.SetDefaults(1e6, 3, c.type, 0);
        ASSERT_EQ(plan.Get(kWaveBurstInterval), 3600);
        const double without = plan.Get(kPower);
        plan.Set(kHasLogger, 1);
        plan.Recalculate();
        EXPECT_NEAR(plan.Get(kPower) - without, c.logger * 0.001, 1e-12);
        EXPECT_EQ(plan.Get(kLoggerKeepAwake), 1);
    }
}

TEST_F(BudgetFixture, ProfilerBurstsShortenTheLoggersFreeTime)
{
    // 1024 samples at 1 Hz in a 1035 s profile interval leave 11 s: the logger stays awake
    // and wakes 11 + 5 = 16 s early; 212-byte profiles take tg = 2120 / 115200 s to pass on.
    plan.Set(kUseAdvanced, 1);
    plan.Set(kProfileInterval, uint16_t{1035});
    plan.Set(kWaveBursts, 1);
    plan.Set(kWaveSamples, 1024);
    plan.Set(kWaveRate, 0);
    plan.Recalculate();
    const double without = plan.Get(kPower);
    plan.Set(kHasLogger, 1);
    plan.Recalculate();
    ASSERT_EQ(plan.Get(kProfileInterval), 1035);
    const double tg = 212 * 10 / 115200.0;
    EXPECT_EQ(plan.Get(kLoggerWakeUp), 16);
    EXPECT_EQ(plan.Get(kLoggerKeepAwake), 1);
    EXPECT_NEAR(plan.Get(kPower) - without, (((16 + tg + 1) * 110 + 540) / 1035 + 10) * 0.001, 1e-12);
}
