/*
 * Drives the planning pages directly, with no sheet around them: a test writes plan fields, opens
 * a page on that plan, changes a control's state and calls the handler that a user action would
 * reach, such as OnCommand, OnEditKillFocus or OnSpin. The plan and the scripted prompt are shared
 * between fixture and page, so the checks read the plan, the controls and the questions asked.
 * OnInitDialog comes before Load or OnSetActive, and a test that edits the plan after that has to
 * load the page again before it looks at a control.
 */
#include "planning/ui/IModemPpg.h"
#include "planning/ui/QuorvelAdvancedPpg.h"
#include "planning/ui/QuorvelPpg.h"
#include "planning/ui/QuorvelXilinxPpg.h"

#include "planning/tests/PlanFixture.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

using namespace planning;

namespace {

// A profiler plan and the prompt the pages ask through.
struct Pages : PlanFixture {
    // Answers are queued with Push before the action that asks; Asked keeps the requests in order.
    // Plain refusal messages are raised in these tests with no answer queued.
    platform::ScriptedPrompt prompt;
    PlanningOptions options;
    void SetUp() override
    {
        PlanFixture::SetUp();
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
        plan.SetPrompt(&prompt);
        // A global, so text left by an earlier test would otherwise still be there.
        g_strConfigMessage.clear();
    }
    // Brings a page to the state a user sees first. Tests that change the plan between these two
    // steps call OnInitDialog and Load themselves.
    template <class Page> void Open(Page& page)
    {
        page.OnInitDialog();
        page.OnSetActive();
    }
};

} // namespace

// The selected entry depends on the frequency and the Z-cell flag together. A plan value need not
// be in the list: 500 kHz selects the 600 kHz entry and 1.5 MHz the 2 MHz one.
TEST_F(Pages, StandardShowsTheFrequencyEntryOfThePlan)
{
    struct Case {
        double hz;
        int zCell;
        std::string shown;
    };
    const Case cases[] = {{400000, 0, "400 kHz"},       {500000, 0, "600 kHz"},       {1000000, 0, "1 MHz"},
                          {1500000, 0, "2 MHz"},        {1000000, 1, "1 MHz Z-cell"}, {600000, 1, "600 kHz Z-cell"},
                          {500000, 1, "600 kHz Z-cell"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        plan.Set(kFrequency, c.hz);
        plan.Set(kZCell, c.zCell);
        // A new page for each case, so that a selection left by the previous case cannot pass for
        // the right one.
        CQuorvelPpg page(plan, prompt, options);
        page.OnInitDialog();
        page.Load();
        const auto& list = page.Control(CQuorvelPpg::IDC_FREQUENCY);
        // Stops before the subscript below, since -1 stands for no selection.
        ASSERT_GE(list.index, 0);
        EXPECT_EQ(list.items[list.index], c.shown);
    }
}

TEST_F(Pages, ChangingTheFrequencyAsksFirstAndOkResetsToTheTypeDefaults)
{
    CQuorvelPpg page(plan, prompt, options);
    Open(page);
    // 33 serves as a marker: it survives a cancelled frequency change and must be gone after an
    // accepted one.
    page.SetText(CQuorvelPpg::IDC_CELLS, "33");
    page.OnEditKillFocus(CQuorvelPpg::IDC_CELLS);
    ASSERT_EQ(plan[kCells], 33);

    prompt.Push(platform::IDCANCEL);
    page.SetIndex(CQuorvelPpg::IDC_FREQUENCY, 3); // 2 MHz
    page.OnCommand(CQuorvelPpg::IDC_FREQUENCY);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text,
              "Please note that changing the frequency will\rreset the configuration to default settings.");
    // Cancel has to undo both sides: the plan keeps 1 MHz and 33 cells, and the list, already
    // moved to entry 3 by the user, goes back.
    EXPECT_EQ(plan[kFrequency], 1e6);
    EXPECT_EQ(plan[kCells], 33);
    EXPECT_EQ(page.Control(CQuorvelPpg::IDC_FREQUENCY).index, 2); // back on "1 MHz"

    prompt.Push(platform::IDOK);
    page.SetIndex(CQuorvelPpg::IDC_FREQUENCY, 3);
    page.OnCommand(CQuorvelPpg::IDC_FREQUENCY);
    // The expected values come from a second plan with the same clock and the 2 MHz defaults, so
    // the test holds no default numbers of its own.
    CConfig defaults;
    defaults.SetClock(&clock);
    defaults.Init();
    defaults.SetDefaults(2e6, 3, kTypeProfiler, 0);
    EXPECT_EQ(plan[kFrequency], 2e6);
    EXPECT_EQ(plan[kCells], defaults[kCells]);
    // The page has to reload after the reset; a control still showing 33 could write the old count
    // back later.
    EXPECT_EQ(page.Control(CQuorvelPpg::IDC_CELLS).text, std::to_string(defaults[kCells]));
}

TEST_F(Pages, CellsOutOfRangeAreRefusedAndTheSpinStaysInRange)
{
    CQuorvelPpg page(plan, prompt, options);
    Open(page);
    const int before = plan[kCells];
    // One above the upper limit. The refusal gives one message and leaves the plan as it was.
    page.SetText(CQuorvelPpg::IDC_CELLS, "129");
    page.OnEditKillFocus(CQuorvelPpg::IDC_CELLS);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Please enter an integer between 1 and 128.");
    EXPECT_EQ(plan[kCells], before);

    page.SetText(CQuorvelPpg::IDC_CELLS, "128");
    page.OnEditKillFocus(CQuorvelPpg::IDC_CELLS);
    // At either end a step outwards changes nothing: 128 stays 128 here, and 1 stays 1 below.
    page.OnSpin(CQuorvelPpg::IDC_CELLS_SPIN, +1);
    EXPECT_EQ(page.Control(CQuorvelPpg::IDC_CELLS_SPIN).index, 128);
    page.SetText(CQuorvelPpg::IDC_CELLS, "1");
    page.OnEditKillFocus(CQuorvelPpg::IDC_CELLS);
    page.OnSpin(CQuorvelPpg::IDC_CELLS_SPIN, -1);
    EXPECT_EQ(page.Control(CQuorvelPpg::IDC_CELLS_SPIN).index, 1);
    // A step back inside the range reaches the plan at once, from 1 to 2, with no loss of focus
    // needed.
    page.OnSpin(CQuorvelPpg::IDC_CELLS_SPIN, +1);
    EXPECT_EQ(plan[kCells], 2);
    EXPECT_TRUE(page.IsModified());
}

// The shown size is the stored one divided by 1.10338: 2.2068 / 1.10338 is 2.00 to two decimals.
// Typing 2.00 stores 2.00 * 1.10338 = 2.20676, so the last digits of the original value are not
// kept.
TEST_F(Pages, CellSizeIsShownVerticalAndStoredAlongTheBeam)
{
    CQuorvelPpg page(plan, prompt, options);
    page.OnInitDialog();
    plan.Set(kCellSize, 2.2068);
    page.Load();
    page.PutValues();
    EXPECT_EQ(page.Control(CQuorvelPpg::IDC_CELL_SIZE).text, "2.00");
    page.SetText(CQuorvelPpg::IDC_CELL_SIZE, "2.00");
    // Takes the typed text without a loss of focus; the plan is checked after Apply.
    page.TakeControls(true);
    page.Apply();
    EXPECT_DOUBLE_EQ(plan[kCellSize], 2.20676);
}

TEST_F(Pages, OnlyTheLastBatteryPackLetsTheCapacityBeTyped)
{
    CQuorvelPpg page(plan, prompt, options);
    Open(page);
    const auto& packs = page.Control(CQuorvelPpg::IDC_BATTERY_PACK).items;
    ASSERT_EQ(packs.back(), "Other (see Help)");
    ASSERT_EQ(packs[4], "Lithium");
    // A listed pack fixes the capacity: entry 4 puts 165 into the plan and locks the edit.
    page.SetIndex(CQuorvelPpg::IDC_BATTERY_PACK, 4);
    page.OnCommand(CQuorvelPpg::IDC_BATTERY_PACK);
    EXPECT_TRUE(page.Control(CQuorvelPpg::IDC_BATTERY_CAPACITY).readOnly);
    EXPECT_EQ(plan[kBatteryCapacity], 165.0);

    // The index is taken from the list's length, so the test still means the last entry if packs
    // are added.
    page.SetIndex(CQuorvelPpg::IDC_BATTERY_PACK, static_cast<int>(packs.size()) - 1);
    page.OnCommand(CQuorvelPpg::IDC_BATTERY_PACK);
    EXPECT_FALSE(page.Control(CQuorvelPpg::IDC_BATTERY_CAPACITY).readOnly);
    page.SetText(CQuorvelPpg::IDC_BATTERY_CAPACITY, "777");
    page.OnEditKillFocus(CQuorvelPpg::IDC_BATTERY_CAPACITY);
    EXPECT_EQ(plan[kBatteryCapacity], 777.0);
}

// Plan words can hold numbers that no list entry or radio button stands for. Loading them must
// neither fail nor pick a neighbouring entry, so the controls report -1.
TEST_F(Pages, PlanWordsBeyondTheListsSelectNothing)
{
    plan.Set(kBatteryPack, 99);
    plan.Set(kMounting, 7);
    plan.Set(kCoordinates, 9);
    plan.Set(kPowerLevel, 12);
    plan.Set(kWaveRate, -3);
    CQuorvelPpg standard(plan, prompt, options);
    standard.OnInitDialog();
    standard.Load();
    EXPECT_EQ(standard.Control(CQuorvelPpg::IDC_BATTERY_PACK).index, -1);
    EXPECT_EQ(standard.RadioIndex(CQuorvelPpg::IDC_MOVING_BUOY), -1);
    CQuorvelAdvancedPpg advanced(plan, prompt, options);
    advanced.OnInitDialog();
    advanced.Load();
    EXPECT_EQ(advanced.Control(CQuorvelAdvancedPpg::IDC_COORDINATES).index, -1);
    EXPECT_EQ(advanced.Control(CQuorvelAdvancedPpg::IDC_SAMPLING_RATE).index, -1);
    // The slider is checked for its range and not for -1: level 12 may land on any position from 0
    // to 3.
    const int slider = advanced.Control(CQuorvelAdvancedPpg::IDC_POWER_LEVEL).index;
    EXPECT_TRUE(slider >= 0 && slider <= 3);
}

// The text has two decimals and is coarser than the plan value. Typing 0.45 back must still give
// 50.0 to within 1e-9, so the entry is brought to a step and does not drift with the rounding of
// the display.
TEST_F(Pages, AdvancedBlankingIsShownVerticalInSteps)
{
    plan.Set(kUseAdvanced, 1);
    CQuorvelAdvancedPpg page(plan, prompt, options);
    page.OnInitDialog();
    plan.Set(kBlanking, 50.0);
    page.Load();
    page.PutValues();
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_BLANKING).text, "0.45");
    page.SetText(CQuorvelAdvancedPpg::IDC_BLANKING, "0.45");
    page.TakeControls(true);
    page.Apply();
    EXPECT_NEAR(plan[kBlanking], 50.0, 1e-9);
}

TEST_F(Pages, AdvancedInputListsFollowTheWaveBursts)
{
    plan.Set(kUseAdvanced, 1);
    plan.Set(kWaveBursts, 1);
    // 2 is valid in the list of four entries, but lies past the end once the list has two.
    plan.Set(kAnalogIn1, 2);
    CQuorvelAdvancedPpg page(plan, prompt, options);
    Open(page);
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_INPUT1).items.size(), 4u);
    page.SetChecked(CQuorvelAdvancedPpg::IDC_WAVE_BURSTS, false);
    page.OnCommand(CQuorvelAdvancedPpg::IDC_WAVE_BURSTS);
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_INPUT1).items.size(), 2u);
    // With wave bursts off the entries are 0 and 1, so the stored 2 no longer has one and Apply
    // writes 0.
    page.Apply();
    EXPECT_EQ(plan[kAnalogIn1], 0);
}

TEST_F(Pages, WaveIntervalStepsByTheProfileIntervalAndNeverBelowIt)
{
    plan.Set(kUseAdvanced, 1);
    plan.Set(kWaveBursts, 1);
    CQuorvelAdvancedPpg page(plan, prompt, options);
    page.OnInitDialog();
    plan.Set(kProfileInterval, uint16_t{1800});
    // Twice the profile interval, so one step down reaches the lower limit of 1800 and the next
    // one has to stay there.
    plan.Set(kWaveBurstInterval, 3600);
    page.Load();
    page.PutValues();
    page.OnSpin(CQuorvelAdvancedPpg::IDC_WAVE_INTERVAL_SPIN, -1);
    EXPECT_EQ(plan[kWaveBurstInterval], 1800);
    page.OnSpin(CQuorvelAdvancedPpg::IDC_WAVE_INTERVAL_SPIN, -1);
    EXPECT_EQ(plan[kWaveBurstInterval], 1800);
    page.OnSpin(CQuorvelAdvancedPpg::IDC_WAVE_INTERVAL_SPIN, +1);
    EXPECT_EQ(plan[kWaveBurstInterval], 3600);

    // a profile interval of 0 gives no position rather than a division
    plan.Set(kProfileInterval, uint16_t{0});
    // Large enough to pass the spin's top position. With an interval of 0 the position is 0; with
    // an interval of 1 the quotient would be 1073741824 and is held at 32767.
    plan.Set(kWaveBurstInterval, 1 << 30);
    page.Load();
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_WAVE_INTERVAL_SPIN).index, 0);
    plan.Set(kProfileInterval, uint16_t{1});
    page.Load();
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_WAVE_INTERVAL_SPIN).index, 32767);
}

TEST_F(Pages, AdvancedSliderAndAutoAndTheHardwareLock)
{
    plan.Set(kUseAdvanced, 1);
    CQuorvelAdvancedPpg page(plan, prompt, options);
    Open(page);
    // The slider runs against the stored level: position 3 is level 0, whose name is HIGH.
    page.SetIndex(CQuorvelAdvancedPpg::IDC_POWER_LEVEL, 3);
    page.OnCommand(CQuorvelAdvancedPpg::IDC_POWER_LEVEL);
    EXPECT_EQ(plan[kPowerLevel], 0);
    EXPECT_STREQ(CConfig::PowerLevelName(plan[kPowerLevel]), "HIGH");

    // The load can be typed only while automatic is off. Both directions are checked, as the edit
    // has to be locked again when it comes back on.
    page.SetChecked(CQuorvelAdvancedPpg::IDC_AUTO, false);
    page.OnCommand(CQuorvelAdvancedPpg::IDC_AUTO);
    EXPECT_FALSE(page.Control(CQuorvelAdvancedPpg::IDC_LOAD).readOnly);
    page.SetChecked(CQuorvelAdvancedPpg::IDC_AUTO, true);
    page.OnCommand(CQuorvelAdvancedPpg::IDC_AUTO);
    EXPECT_TRUE(page.Control(CQuorvelAdvancedPpg::IDC_LOAD).readOnly);
    EXPECT_EQ(plan[kLoadAuto], 1);

    plan.Set(kUseHardware, 1);
    // The hardware flag was set behind the page's back; activating the page again is what applies
    // the lock. The average interval stays editable.
    page.OnSetActive();
    EXPECT_FALSE(page.Control(CQuorvelAdvancedPpg::IDC_BLANKING).enabled);
    EXPECT_FALSE(page.Control(CQuorvelAdvancedPpg::IDC_LOAD).enabled);
    EXPECT_TRUE(page.Control(CQuorvelAdvancedPpg::IDC_AVERAGE_INTERVAL).enabled);
}

TEST_F(Pages, UpdateFromStandardDerivesTheAdvancedValues)
{
    plan.Set(kUseAdvanced, 1);
    CQuorvelAdvancedPpg page(plan, prompt, options);
    Open(page);
    // Read before the edit below, from the environment and selector that the update derives the
    // salinity from.
    const double derived = plan.DefaultSalinity(plan[kEnvironment], plan[kStandardSelector]);
    page.SetText(CQuorvelAdvancedPpg::IDC_SALINITY, "12.5");
    page.OnEditKillFocus(CQuorvelAdvancedPpg::IDC_SALINITY);
    ASSERT_EQ(plan[kSalinity], 12.5);
    page.OnCommand(CQuorvelAdvancedPpg::IDC_UPDATE_FROM_STANDARD);
    EXPECT_EQ(plan[kSalinity], derived);
    EXPECT_EQ(page.Control(CQuorvelAdvancedPpg::IDC_SALINITY).value, derived);
    // Deriving values from the standard page must not switch the plan out of advanced mode.
    EXPECT_EQ(plan[kUseAdvanced], 1);
}

TEST_F(Pages, HardwarePageKeepsThreeBeamsForDistanceAndLocksTheZCellT4)
{
    options.hardware = true;
    plan.Set(kUseHardware, 1);
    plan.Set(kZCell, 1);
    plan.Set(kDistanceMeasurement, 1);
    CQuorvelXilinxPpg page(plan, prompt, options);
    Open(page);
    // The control and the plan differ here: the page shows 4 beams while the plan keeps 3 for the
    // distance measurement.
    EXPECT_EQ(page.Control(CQuorvelXilinxPpg::IDC_BEAMS).text, "4");
    EXPECT_EQ(plan[kBeams], 3);
    EXPECT_TRUE(page.Control(CQuorvelXilinxPpg::IDC_ZT1).enabled);
    EXPECT_FALSE(page.Control(CQuorvelXilinxPpg::IDC_ZT4).enabled);

    page.SetText(CQuorvelXilinxPpg::IDC_T1, "70000");
    page.OnEditKillFocus(CQuorvelXilinxPpg::IDC_T1);
    // Calling back() on an empty list is undefined, so the test stops here if nothing was asked.
    ASSERT_FALSE(prompt.Asked().empty());
    EXPECT_EQ(prompt.Asked().back().text, "Please enter an integer between 0 and 65535.");
}

TEST_F(Pages, WavePageClearsTheDistanceFlagAndReadsMatchFilterRows)
{
    options.hardware = true;
    plan.Set(kUseHardware, 1);
    plan.Set(kWaveBursts, 1);
    plan.Set(kDistanceMeasurement, 1);
    CQuorvelWaveHWPpg page(plan, prompt, options);
    Open(page);
    // Opening the page is enough to clear the flag; no control was touched. The control is
    // disabled as well.
    EXPECT_EQ(plan[kDistanceMeasurement], 0);
    EXPECT_FALSE(page.Control(CQuorvelWaveHWPpg::IDC_DISTANCE).enabled);

    struct Case {
        std::string typed, shown;
        int16_t stored;
    };
    const Case cases[] = {{"12ab", "12", 12}, {"x", "0", 0}, {"-300", "-300", -300}};
    // A reference into the control, so that writing a row stands for the user's typing. The
    // handler gets the former text separately, because by then the row already holds the new one.
    auto& rows = page.Control(CQuorvelWaveHWPpg::IDC_MATCH_FILTER).items;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string before = rows[2];
        rows[2] = c.typed;
        page.OnTableEdit(CQuorvelWaveHWPpg::IDC_MATCH_FILTER, 2, before);
        EXPECT_EQ(rows[2], c.shown);
        // Row 2 is the third 16-bit word, hence 2 * 2 = 4 bytes past the start of the filter.
        // Leading digits count and the rest is dropped; text without digits gives 0.
        EXPECT_EQ(plan.Get(Field<int16_t>{kFilter.offset + 4}), c.stored);
    }
    // beyond a signed word: refused, the row keeps its value
    rows[2] = "40000";
    page.OnTableEdit(CQuorvelWaveHWPpg::IDC_MATCH_FILTER, 2, "-300");
    EXPECT_EQ(rows[2], "-300");
    EXPECT_EQ(prompt.Asked().back().text, "Please enter an integer between -32768 and 32767.");
}

TEST_F(Pages, ModemDeviceIdRangeAndTheRawMagnetometerQuestion)
{
    plan.Set(kModemEnabled, 1);
    CIModemPpg page(plan, prompt, options);
    // Set before the page is opened, so that the opening already runs in this mode.
    page.SetModemPage(true);
    Open(page);
    page.SetText(CIModemPpg::IDC_DEVICE_ID, "100");
    page.OnEditKillFocus(CIModemPpg::IDC_DEVICE_ID);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Please enter an integer between 0 and 99.");
    // A text in range again, so that the steps below start without a refused value in the edit.
    page.SetText(CIModemPpg::IDC_DEVICE_ID, "0");

    plan.Set(kModemEnabled, 0);
    plan.Set(kRawMagnetometer, 1);
    // Enabling the modem asks first while the raw magnetometer is on. Cancel leaves both plan
    // fields as they were; OK turns the magnetometer off and the modem on.
    prompt.Push(platform::IDCANCEL);
    page.SetChecked(CIModemPpg::IDC_ENABLE, true);
    page.OnCommand(CIModemPpg::IDC_ENABLE);
    EXPECT_EQ(plan[kModemEnabled], 0);
    EXPECT_EQ(plan[kRawMagnetometer], 1);

    prompt.Push(platform::IDOK);
    page.SetChecked(CIModemPpg::IDC_ENABLE, true);
    page.OnCommand(CIModemPpg::IDC_ENABLE);
    EXPECT_EQ(plan[kRawMagnetometer], 0);
    EXPECT_EQ(plan[kModemEnabled], 1);

    // The format is a fixed text and its list stays hidden, whatever the plan word holds, even 7.
    for (int format : {0, 1, 7}) {
        plan.Set(kModemDataFormat, format);
        page.OnSetActive();
        EXPECT_EQ(page.Control(CIModemPpg::IDC_FORMAT_TEXT).text, "BINARY");
        EXPECT_FALSE(page.Control(CIModemPpg::IDC_FORMAT).visible);
    }
}
