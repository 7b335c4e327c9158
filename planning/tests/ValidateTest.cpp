/*
 * Runs Recalculate on deliberately bad or borderline plans and checks three outcomes: the return
 * code (0 accepted, 1 warning, -1 error), the text left in g_strConfigMessage, and the plan fields
 * it corrected. The fixture starts every test from a 1 MHz profiler with advanced settings on and
 * a scripted prompt attached, which records the notices raised during a recalculation. Because the
 * message is a global shared by all tests, each test that depends on it starts from a known text.
 * Tests that need another instrument type call SetDefaults again and then turn the advanced
 * settings back on where they want their own inputs used.
 */
#include "planning/Config.h"

#include "planning/tests/PlanFixture.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace planning;

namespace {

// Cosine of a 25 degree beam angle, about 0.906; the divisor is the number of degrees in a radian.
// The limits in the messages are vertical distances while the plan holds distances along the beam,
// so the table test divides by this.
const double kCos = std::cos(25 / 57.29577951308232);
const std::string kMayGiveErrors = "Please be aware that this setting may give\rerrors in the velocity.";

struct Validation : PlanFixture {
    platform::ScriptedPrompt prompt;
    void SetUp() override
    {
        // The base fixture must run first, since it pins the clock and calls Init. The prompt is
        // attached only after SetDefaults, so nothing asked while the defaults are set can show up
        // in Asked().
        PlanFixture::SetUp();
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
        plan.Set(kUseAdvanced, 1);
        plan.SetPrompt(&prompt);
        g_strConfigMessage.clear();
    }
};

} // namespace

TEST_F(Validation, ProfilerLimitsAtOneMegahertz)
{
    struct Case {
        const char* what;
        double blankingVertical, cellVertical;
        int cells;
        int result;
        std::string message;
    };
    // Rows are chosen so that one rule decides each result. 30 cells of 1.0 m reach 30 m, past the
    // 25 m warning, and 30 cells of 2.0 m reach 60 m, past the 40 m error. 97 cells of 0.25 m
    // reach only 24.25 m, so the cell count is what fails; that cell size would also earn a
    // warning, but the error takes its place. With two warnings the later check's text replaces
    // the earlier one.
    const Case cases[] = {
        {"fine", 0.40, 1.0, 20, 0, ""},
        {"blanking warning", 0.30, 1.0, 20, 1, "The blanking distance is less than 0.40 m.\r\r" + kMayGiveErrors},
        {"blanking error", 0.15, 1.0, 20, -1, "Invalid blanking distance.\r\rValid range is 0.20 - 15.0 m.\r"},
        {"cell warning", 0.40, 0.40, 20, 1, "The cell size is less than 0.50 m.\r\r" + kMayGiveErrors},
        {"two warnings keep the second", 0.30, 0.40, 20, 1, "The cell size is less than 0.50 m.\r\r" + kMayGiveErrors},
        {"cell error", 0.40, 0.20, 20, -1, "Invalid cell size.\r\rValid range is 0.25 - 4.00 m.\r"},
        {"range warning", 0.40, 1.0, 30, 1, "The profiling range is greater than 25.00 m.\r\r" + kMayGiveErrors},
        {"range error", 0.40, 2.0, 30, -1,
         "The profile range is greater than 40.0 m.\rPlease reduce the cell size or number of cells."},
        {"too many cells", 0.40, 0.25, 97, -1, "The maximum number of cells is 96."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blanking is stored in centimetres and the cell size in metres, both along the beam: 0.40
        // m vertical becomes about 44.1 cm, and 1.0 m vertical about 1.10 m.
        plan.Set(kBlanking, c.blankingVertical / kCos * 100);
        plan.Set(kCellSize, c.cellVertical / kCos);
        plan.Set(kCells, static_cast<int16_t>(c.cells));
        // A leftover text shows that Recalculate empties the message itself: the accepted row
        // expects an empty string, not "stale".
        g_strConfigMessage = "stale";
        EXPECT_EQ(plan.Recalculate(), c.result);
        EXPECT_EQ(g_strConfigMessage, c.message);
    }
}

TEST_F(Validation, HardwareModeSkipsTheRangeChecks)
{
    // 120 cells would be refused with -1 outside hardware mode, where the maximum is 96. Here the
    // result is 0 and the old message is not even cleared, yet continuous mode is still corrected.
    plan.Set(kUseHardware, 1);
    plan.Set(kCells, int16_t{120});
    plan.Set(kAverageInterval, uint16_t{30});
    plan.Set(kContinuous, 1);
    g_strConfigMessage = "kept";
    EXPECT_EQ(plan.Recalculate(), 0);
    EXPECT_EQ(g_strConfigMessage, "kept");
    EXPECT_EQ(plan.Get(kContinuous), 0); // profile interval differs from the average
}

TEST_F(Validation, CorrectionsBeforeTheChecks)
{
    // Each input lies outside its limits, and the test looks at the stored values rather than the
    // return code. A capacity of zero becomes 1, a negative salinity 0 and a compass interval of
    // 5000 s 600. For the load only the upper bound of 100 is fixed.
    plan.Set(kLoadAuto, 0);
    plan.Set(kLoad, int16_t{120});
    plan.Set(kBatteryCapacity, 0.0);
    plan.Set(kSalinity, -3.0);
    plan.Set(kCompassRate, uint16_t{5000});
    plan.Recalculate();
    EXPECT_EQ(plan.Get(kBatteryCapacity), 1.0);
    EXPECT_EQ(plan.Get(kSalinity), 0.0);
    EXPECT_EQ(plan.Get(kCompassRate), 600);
    EXPECT_LE(plan.Get(kLoad), 100);
    EXPECT_TRUE(std::isfinite(plan.Get(kUtilization)));
}

TEST_F(Validation, WaveBurstIntervalFitsTheBurst)
{
    struct Case {
        int interval, expected;
    };
    // 1024 samples at 1 Hz + 60 s average + 10 s = 1094 s, then a multiple of 600 s.
    const Case cases[] = {{1200, 1200}, {1100, 1200}, {1094, 1200}, {1800, 1800}, {100, 1200}};
    // Rate setting 0 gives the 1 Hz used in the sum above, so 1024 samples last 1024 s. 1100 is
    // long enough for the burst but no multiple of 600, so it rises to 1200 just as 100 does; 1800
    // already meets both rules and stays.
    plan.Set(kWaveBursts, 1);
    plan.Set(kWaveSamples, 1024);
    plan.Set(kWaveRate, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        plan.Set(kWaveBurstInterval, c.interval);
        plan.Recalculate();
        EXPECT_EQ(plan.Get(kWaveBurstInterval), c.expected);
    }
    // The burst interval is adjusted silently, unlike the measurement interval in the next test.
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(Validation, ImmediateNoticesGoThroughThePrompt)
{
    // First notice: with wave bursts on, an interval of 30 s is raised to 60 s.
    plan.Set(kWaveBursts, 1);
    plan.Set(kWaveSamples, 512);
    plan.Set(kProfileInterval, uint16_t{30});
    plan.Set(kAverageInterval, uint16_t{20});
    plan.Recalculate();
    EXPECT_EQ(plan.Get(kProfileInterval), 60);

    // Second notice: bursts and advanced settings are off so that only the modem rule acts, and it
    // lifts 60 s to 120 s. The prompt is not reset in between, so both notices are recorded in
    // order.
    plan.Set(kWaveBursts, 0);
    plan.Set(kUseAdvanced, 0);
    plan.Set(kModemEnabled, 1);
    plan.Set(kProfileInterval, uint16_t{60});
    plan.Recalculate();
    EXPECT_EQ(plan.Get(kProfileInterval), 120);

    const auto asked = prompt.Asked();
    // Must be an assertion that ends the test, because the lines after it index the first two
    // entries.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text,
              "Please note that the measurement interval will be\rchanged to its minimum allowed value.");
    EXPECT_EQ(asked[1].text,
              "Please note that the measurement interval will be\rchanged to allow for serial IMM data transfer.");
    EXPECT_EQ(asked[1].buttons, platform::Buttons::Ok);
}

TEST_F(Validation, ModemLowPowerWarnsAndWaveInputsClash)
{
    // Transmit power 1 is the low setting that triggers the warning. The interval of 600 s is well
    // above the 120 s the modem needs in the test before, which leaves the cable warning as the
    // result.
    plan.Set(kModemEnabled, 1);
    plan.Set(kModemTxPower, 1);
    plan.Set(kProfileInterval, uint16_t{600});
    EXPECT_EQ(plan.Recalculate(), 1);
    EXPECT_EQ(g_strConfigMessage, "Only use IMM low power mode over short and well qualified cables,\rand over cables "
                                  "with thick insulation jackets that minimize losses.");
    // The modem is switched off again so that its warning plays no part; input modes 2 and 3 both
    // count as wave modes, and the pair is an error.
    plan.Set(kModemEnabled, 0);
    plan.Set(kAnalogIn1, 2);
    plan.Set(kAnalogIn2, 3);
    EXPECT_EQ(plan.Recalculate(), -1);
    EXPECT_EQ(g_strConfigMessage, "The analog inputs can not\rboth be in wave mode.\r\rPlease change the setting.");
}

TEST_F(Validation, ZeroFrequencyOrCountsAreErrorsNotInfinities)
{
    struct Case {
        double frequency;
        uint16_t t4, t5;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils one input and keeps the other two usable, so a failure points at a single
    // cause.
    const Case cases[] = {{0, 1355, 512},   {1e6, 0, 512},     {1e6, 1355, 0},
                          {inf, 1355, 512}, {-inf, 1355, 512}, {nan, 1355, 512}};
    for (const bool hardware : {true, false})
        for (const Case& c : cases) {
            if (!hardware && (c.t4 == 0 || c.t5 == 0))
                continue; // the counts are derived without hardware settings
            SCOPED_TRACE(std::to_string(c.frequency) + " " + std::to_string(c.t4) + " " + std::to_string(c.t5) +
                         (hardware ? " hardware" : ""));
            // Starting from fresh defaults keeps a NaN or infinity of one row from reaching the
            // next. The hardware switch has to be set before the counts matter, since otherwise
            // they are worked out from the other settings.
            plan.SetDefaults(4e5, 3, kTypeProfiler, 0);
            plan.Set(kUseAdvanced, 1);
            plan.Set(kUseHardware, hardware ? 1 : 0);
            plan.Set(kFrequency, c.frequency);
            plan.Set(kT4, c.t4);
            plan.Set(kT5, c.t5);
            g_strConfigMessage.clear();
            EXPECT_EQ(plan.Recalculate(), -1);
            EXPECT_NE(g_strConfigMessage.find("Invalid configuration!"), std::string::npos);
            // Even a refused plan must hold finite figures, because the pages go on to display
            // them. The field's offset is printed to tell which one failed.
            for (auto f : {kUtilization, kEnergy, kPower, kMemory, kPrecisionH, kPrecisionV, kZPrecision})
                EXPECT_TRUE(std::isfinite(plan.Get(f))) << f.offset;
        }
}

// A size or distance that is no number lies outside every range.
TEST_F(Validation, NonFiniteSizesAndDistancesAreOutOfRange)
{
    // Every ordered comparison with NaN is false, so a check of the form "below the minimum or
    // above the maximum" would let it through. These rows hold the checks to refusing it.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string blanking = "Invalid blanking distance.\r\rValid range is 0.20 - 15.0 m.\r";
    const std::string cell = "Invalid cell size.\r\rValid range is 0.25 - 4.00 m.\r";
    const std::string zCell = "Invalid Z-cell size.\r\rValid range is 0.4 - 1.5 m.\r";
    const std::string zBlanking = "Invalid Z-cell blanking distance.\r\rValid range is 0.10 - 2.5 m.\r";
    struct Case {
        // The typed field handle lets one table cover several plan fields with the same Set call.
        Field<double> field;
        double value;
        bool zCell;
        std::string message;
    };
    const Case cases[] = {
        {kBlanking, nan, false, blanking}, {kBlanking, inf, false, blanking},  {kBlanking, -inf, false, blanking},
        {kCellSize, nan, false, cell},     {kCellSize, inf, false, cell},      {kCellSize, -inf, false, cell},
        {kZCellSize, nan, true, zCell},    {kZBlanking, nan, true, zBlanking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field.offset) + " " + std::to_string(c.value));
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
        plan.Set(kUseAdvanced, 1);
        // The Z-cell is on only for the rows that test its limits; the other rows leave it off so
        // that their own message is the one reported.
        plan.Set(kZCell, c.zCell ? 1 : 0);
        plan.Set(c.field, c.value);
        EXPECT_EQ(plan.Recalculate(), -1);
        EXPECT_EQ(g_strConfigMessage, c.message);
    }

    // the other profilers and the single-point meter check theirs the same way
    plan.SetDefaults(2e6, 3, kTypeSinglePoint, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kBlanking, nan);
    EXPECT_EQ(plan.Recalculate(), -1);
    EXPECT_EQ(g_strConfigMessage, "Invalid blanking distance.\r\rValid range is 0.35 - 5.0 m.\r");
    plan.SetDefaults(1e6, 3, kTypeSingleBeam, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kCellSize, nan);
    EXPECT_EQ(plan.Recalculate(), -1);
    // rfind with start position 0 tests for a prefix. Only the opening of the message is fixed
    // here, not the range that follows it.
    EXPECT_EQ(g_strConfigMessage.rfind("Invalid cell size.", 0), 0u) << g_strConfigMessage;
}

TEST_F(Validation, OtherTypes)
{
    plan.SetDefaults(2e6, 3, kTypeSinglePoint, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kBlanking, 20.0);
    EXPECT_EQ(plan.Recalculate(), -1);
    EXPECT_EQ(g_strConfigMessage, "Invalid blanking distance.\r\rValid range is 0.35 - 5.0 m.\r");

    // An accepted blanking distance lets the run get as far as the serial CT rule, which raises
    // the 5 s average to 15 s.
    plan.Set(kBlanking, 50.0);
    plan.Set(kSerialCt, 1);
    plan.Set(kAverageInterval, uint16_t{5});
    plan.Recalculate();
    EXPECT_EQ(plan.Get(kAverageInterval), 15);
    // back() on an empty list is undefined, so the test stops here if nothing was asked. The last
    // entry is compared because earlier recalculations share the same prompt.
    ASSERT_FALSE(prompt.Asked().empty());
    EXPECT_EQ(prompt.Asked().back().text,
              "Please note that the average interval will be\rchanged to allow for serial CT measurements.");

    plan.SetDefaults(1e6, 3, kTypeLabVelocimeter, 0);
    // A rate of 80 is lowered to 25 rather than refused, so the result stays 0; the average
    // interval is expected to be 2000 with it.
    plan.Set(kRateSetting, 80);
    EXPECT_EQ(plan.Recalculate(), 0);
    EXPECT_EQ(plan.Get(kRateSetting), 25);
    EXPECT_EQ(plan.Get(kAverageInterval), 2000);
}
