/*
 * Runs the link's pressure and compass calibrations against a simulated instrument, then compares
 * the simulator's memory, the commands it heard and the texts shown to the user. Two copies of the
 * configuration are in play: the simulator's image, changed through Edit(), and the link's own,
 * changed through Conf(). SetUp() prepares the image before the link opens and reads it, so both
 * begin alike; after a later edit of the image a test calls Connect() for the link to learn of it.
 * Records arrive on the link's reader, so tests that look at them lock and poll with a deadline.
 */
#include "base/testkit/FastClock.h"
#include "instrument/ConfigTypes.h"
#include "instrument/DataStructure.h"
#include "link/QzComm.h"
#include "platform/MessageTarget.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace devlink {
namespace {

using sim::CSimCore;

constexpr size_t kOffsetWord = 124;
constexpr uint16_t kFactoryOffset = 0x3333;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Resuming one character after a hit counts overlapping matches as well: "SSS" holds "SS"
    // twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool Contains(const std::vector<std::string>& texts, const std::string& what)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(what) != std::string::npos; });
}

// The link with its own reader against the simulated instrument on a
// pseudo-terminal, the instrument's sensors streaming on every start.
class Calibrating : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Start());
        link.SetClock(&fast);
        link.SetTarget(&queue);
        link.SetPrompt(&prompt);
        link.SetProgress(&progress);
        link.SetReaderTimeout(100);
        link.m_commandTimeout = 6000; // 300 ms of real time: room for a loaded machine
        // the result stays on show until the user presses OK
        progress.onCheck = [this] { Acknowledge(); };
        // The image is edited before Connect() reads it, so the link starts with this scale and
        // offset. With S = 4096 a dbar is 4096000 / 4096 = 1000 counts, the factor behind the
        // expected words in the tests below.
        instrument.Edit([](CSimCore& core) {
            core.sensors.stream = true;
            core.measuring.intervalMs = 10;
            core.measuring.records = 30;
            auto& head = core.image.Head();
            instrument::WriteU16(&head[122], 4096); // S = 4096: one count, one thousandth of a dbar
            instrument::WriteU16(&head[120], 0);
            instrument::WriteU16(&head[kOffsetWord], kFactoryOffset);
            core.image.SealHeadBlock();
        });
        ASSERT_TRUE(link.Open(pty.PortName())) << link.GetLastError();
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        Connect();
    }
    void TearDown() override { link.Disconnect(); }

    // The user presses OK once the result is on show.
    void Acknowledge()
    {
        if (progress.CancelText() != "OK")
            return;
        progress.CancelAtCheck(progress.Checks());
        // Without the old text back, further checks would count the same result as acknowledged
        // again.
        progress.SetCancelText("Cancel");
        ++acknowledged;
    }

    void Connect()
    {
        ASSERT_EQ(link.GetState(), protocol::kStateCommand);
        ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    }

    // A head that keeps its pressure offset apart, with the extended block that such heads carry.
    void UseSeparateOffset(int16_t offset)
    {
        // Bit 10 of head word 4 marks the offset as kept apart. Both blocks are sealed after their
        // last change, the size field of the extended one counts 16-bit words, and Connect()
        // follows because the link decides by the copy it has read.
        instrument.Edit([&](CSimCore& core) {
            core.pressOffset = offset;
            auto& head = core.image.Head();
            instrument::WriteU16(&head[4], static_cast<uint16_t>(instrument::ReadU16(&head[4]) | 1u << 10));
            core.image.SealHeadBlock();
            auto& ext = core.image.ExtHead();
            ext[0] = instrument::kSync;
            ext[1] = instrument::kExtHeadConfigId;
            instrument::WriteU16(&ext[2], instrument::kExtHeadConfigSize / 2);
            core.image.SealExtHeadBlock();
        });
        Connect();
    }

    uint16_t SimHeadWord(size_t offset)
    {
        return instrument.Edit([&](CSimCore& core) { return core.image.GetHeadWord(offset); });
    }
    // The block is returned by value, so a copy taken before a calibration stays as it was for the
    // comparison afterwards.
    instrument::UserConfigBlock SimUserBlock()
    {
        return instrument.Edit([](CSimCore& core) { return core.image.User(); });
    }
    void SetSensors(double depth, double error)
    {
        instrument.Edit([&](CSimCore& core) {
            core.sensors.depth = depth;
            core.sensors.pressureError = error;
        });
    }

    ::testkit::FastClock fast{20};
    platform::MessageQueue queue;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    int acknowledged = 0;
    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    // Declared last and so destroyed first, while the clock, queue, prompt and progress it was
    // given pointers to still exist.
    CQzComm link;
};

TEST_F(Calibrating, ZeroPressureRaisesASensorReadingNothingAndMeasuresAgain)
{
    SetSensors(0.0, -0.5); // reads nothing at the factory offset
    const auto userBefore = SimUserBlock();
    double difference = 99;
    ASSERT_TRUE(link.CalibrateZeroPressure(0.0, difference)) << link.GetLastErrorText();

    const auto& shown = progress.Statuses();
    EXPECT_EQ(progress.Title(), "Pressure sensor calibration");
    EXPECT_TRUE(Contains(shown, "Calibrating... [#0]"));
    EXPECT_TRUE(Contains(shown, "Continuing..."));
    EXPECT_TRUE(Contains(shown, "Calibrating... [#1]"));
    // 1 dbar up (4096000 / S counts down), then the rest of the difference
    const double firstRaise = kFactoryOffset - 1000.0;
    // The sum aims at 0.001 dbar although the reference passed is 0: 12107 - (0.001 - 0.5) x 1000
    // = 12606. A lower word means a higher reading, so the word goes up again to take back 0.499
    // dbar.
    EXPECT_EQ(SimHeadWord(kOffsetWord), std::lround(firstRaise - (0.001 - 0.5) * 1000.0));
    EXPECT_NEAR(difference, 0.0, 1e-9);
    EXPECT_EQ(shown.back(), "Successful calibration!\rDifference: 0.00 m.");
    EXPECT_EQ(acknowledged, 1);
    EXPECT_FALSE(progress.Exists());
    // the fast-sampling settings were only lent
    EXPECT_EQ(SimUserBlock(), userBefore);
    EXPECT_EQ(link.Conf().User(), userBefore);
    EXPECT_EQ(instrument.GetState(), protocol::kStateCommand);
}

// Here a higher offset gives a higher reading, the reverse of the head word: 0.2 against 0.7 asks
// for 500 thousandths more, so -10000 becomes -9500.
TEST_F(Calibrating, ZeroPressureWithTheSeparateOffset)
{
    struct Case {
        double reading, reference;
        bool ok;
        int16_t offsetAfter;
        std::string text;
    };
    const Case cases[] = {
        {0.05, 0.1, true, -10000, "Difference: 0.05 m."}, // within 100 thousandths: nothing sent
        {0.2, 0.7, true, -9500, "Difference: 0.50 m."},
        {0.2, 1.7, false, -10000, "Invalid pressure offset."}, // -8500 lies beyond the sensor's reach
    };
    for (const auto& c : cases) {
        UseSeparateOffset(-10000);
        SetSensors(c.reading, 0.0);
        instrument.ClearHeard();
        double difference = 0;
        EXPECT_EQ(link.CalibrateZeroPressure(c.reference, difference), c.ok) << c.reference;
        const int16_t offset = instrument.Edit([](CSimCore& core) { return core.pressOffset; });
        EXPECT_EQ(offset, c.offsetAfter) << c.reference;
        EXPECT_EQ(Count(instrument.HeardText(), "OS"), c.offsetAfter != -10000 ? 1u : 0u) << c.reference;
        EXPECT_NE(progress.Statuses().back().find(c.text), std::string::npos) << progress.Statuses().back();
        if (!c.ok) {
            EXPECT_EQ(link.GetLastErrorId(), 2223);
            EXPECT_EQ(progress.Statuses().back().rfind("Calibration failed!\r", 0), 0u);
        }
    }
}

TEST_F(Calibrating, ZeroPressureWithoutAScaleSendsNothing)
{
    // The scale is the divisor that turns dbar into counts, so 0 has to be refused. The simulator
    // still holds 4096, which means the refusal rests on the link's own copy.
    link.Conf().SetHeadWord(122, 0);
    instrument.ClearHeard();
    double difference = 5;
    EXPECT_FALSE(link.CalibrateZeroPressure(0.0, difference));
    EXPECT_EQ(difference, 0.0);
    EXPECT_EQ(instrument.HeardText(), "");
    EXPECT_EQ(progress.Created(), 0);
    EXPECT_TRUE(prompt.Asked().empty());
}

// The calibration lends the instrument faster settings, and a failed measurement must give them
// back as well. The error reported stays the measurement's own, 2192, and is not replaced by the
// restore.
TEST_F(Calibrating, ZeroPressureFailuresStillPutTheUserBlockBack)
{
    // no data at all: "No pressure sensor data." after N polls
    instrument.Edit([](CSimCore& core) { core.measuring.records = 0; });
    const auto userBefore = SimUserBlock();
    double difference = 0;
    EXPECT_FALSE(link.CalibrateZeroPressure(0.0, difference));
    EXPECT_EQ(link.GetLastErrorId(), 2192);
    EXPECT_EQ(progress.Statuses().back(), "Calibration failed!\rNo pressure sensor data.");
    EXPECT_EQ(SimUserBlock(), userBefore);
    EXPECT_EQ(instrument.GetState(), protocol::kStateCommand);
}

TEST_F(Calibrating, ACancelledZeroPressureStillPutsTheUserBlockBack)
{
    struct Case {
        int cancelAtCheck; // the first falls in a command's wait, later ones between the polls
    };
    for (const Case c : {Case{1}, Case{6}}) {
        const auto userBefore = SimUserBlock();
        progress.CancelAtCheck(progress.Checks() + c.cancelAtCheck);
        prompt.Push(platform::IDYES); // "Are you sure you want to Cancel?"
        double difference = 0;
        EXPECT_FALSE(link.CalibrateZeroPressure(0.0, difference));
        EXPECT_EQ(progress.Statuses().back(), "Calibration failed!\rCalibration cancelled by user.") << c.cancelAtCheck;
        EXPECT_EQ(SimUserBlock(), userBefore) << c.cancelAtCheck;
        EXPECT_EQ(instrument.GetState(), protocol::kStateCommand);
        EXPECT_EQ(link.m_userCancelled, 0);
    }
}

TEST_F(Calibrating, ZeroPressureIsNoSuccessWhenTheUserBlockDoesNotGoBack)
{
    SetSensors(0.3, 0.0);
    // the restore's "CC" is refused once the measurement has begun
    progress.onCheck = [this] {
        // Set up only while measuring: the settings written before that must get through, or the
        // calibration would fail before it has a difference to show.
        if (instrument.GetState() == protocol::kStateMeasuring)
            instrument.SetReply(protocol::Word("CC"), {protocol::kNak, protocol::kNak});
        // This hook replaces the one from SetUp(), so it has to press OK itself.
        Acknowledge();
    };
    double difference = 0;
    EXPECT_FALSE(link.CalibrateZeroPressure(0.3, difference));
    // The measurement itself succeeded, hence the difference in the text, yet the result counts as
    // failed because the instrument kept the lent settings.
    EXPECT_EQ(progress.Statuses().back().rfind("Calibration failed!\rDifference: 0.00 m.", 0), 0u)
        << progress.Statuses().back();
    EXPECT_NE(link.GetLastErrorText().find("WriteConfig"), std::string::npos) << link.GetLastErrorText();
}

TEST_F(Calibrating, OffsetStepsOfTheHeadWord)
{
    struct Step {
        double measured, reference;
        uint16_t wordBefore, wordAfter;
        bool finished;
    };
    // The new word is wordBefore - (reference - measured) x 1000. Row three gives 12000 - 2000 =
    // 10000, row four 64000 + 4000 = 68000, cut to 65535, and row five 60 - 4000, cut to 0. A
    // reading of 0 takes a fixed step instead. A cut or fixed step leaves the calibration
    // unfinished, so another can follow.
    const Step steps[] = {
        {0.0, 5.0, kFactoryOffset, 0, false}, // the factory offset reading nothing starts from 0
        {0.0, 5.0, 2000, 1000, false},        // 1 dbar up
        {3.0, 5.0, 12000, 10000, true},       // the difference
        {3.0, -1.0, 64000, 65535, false},     // past the word's end it stays at the end
        {1.0, 5.0, 60, 0, false},             // below 0 as well
    };
    for (const auto& s : steps) {
        link.ResetOffsetCalibration();
        link.Conf().SetHeadWord(kOffsetWord, s.wordBefore);
        ASSERT_TRUE(link.CalibratePressureOffset(s.measured, s.reference)) << link.GetLastErrorText();
        EXPECT_EQ(SimHeadWord(kOffsetWord), s.wordAfter) << s.wordBefore;
        EXPECT_EQ(link.GetOffsetCalibration().finished, s.finished) << s.wordBefore;
        EXPECT_EQ(link.GetOffsetCalibration().steps, 1u);
        EXPECT_EQ(instrument.GetState(), protocol::kStateMeasuring); // collecting again
        ASSERT_TRUE(link.Stop());
    }
    // a finished calibration takes no more steps
    instrument.ClearHeard();
    link.ResetOffsetCalibration();
    link.Conf().SetHeadWord(kOffsetWord, 12000);
    ASSERT_TRUE(link.CalibratePressureOffset(3.0, 5.0));
    // The reading is still 4 dbar off, so it is the finished mark that holds this step back. The
    // call succeeds all the same, and "HC" is heard once, from the call before.
    ASSERT_TRUE(link.CalibratePressureOffset(1.0, 5.0));
    EXPECT_EQ(Count(instrument.HeardText(), "HC"), 1u);
    link.Stop();
}

TEST_F(Calibrating, NoOffsetStepStartsWhileOneIsUnderWay)
{
    // a step's waits let window work run, and a record arriving meanwhile asks for the next
    progress.Create();
    std::vector<bool> nested;
    progress.onCheck = [&] {
        // The vector is filled once the inner call has returned, so the guard ends the nesting for
        // later checks but not for one made inside that call. The inner call has to be refused
        // before it waits.
        if (nested.empty())
            nested.push_back(link.CalibratePressureOffset(0.0, 5.0));
    };
    link.Conf().SetHeadWord(kOffsetWord, 5000);
    instrument.ClearHeard();
    ASSERT_TRUE(link.CalibratePressureOffset(0.0, 5.0)) << link.GetLastErrorText();
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_FALSE(nested[0]);
    EXPECT_EQ(link.GetOffsetCalibration().steps, 1u);
    EXPECT_EQ(SimHeadWord(kOffsetWord), 4000);
    EXPECT_EQ(Count(instrument.HeardText(), "HC"), 1u);
    progress.Destroy();
    link.Stop();
}

TEST_F(Calibrating, OffsetStepsOfTheSeparateOffset)
{
    struct Step {
        double measured, reference;
        bool result, finished, failed;
        int16_t offsetAfter;
    };
    // One count is a thousandth of a dbar: 0.5 moves the offset by 500 to -9500, 1.5 would give
    // -8500, outside the accepted range, and 39 would be 39000 counts, more than an int16_t holds.
    // The third row still returns true, so a caller has to look at failed as well as the result.
    const Step steps[] = {
        {1.0, 1.05, true, true, false, -10000},  // good within 0.1 dbar
        {1.0, 1.5, true, false, false, -9500},   // one step
        {1.0, 2.5, true, true, true, -10000},    // -8500: never sent
        {1.0, 40.0, false, false, true, -10000}, // beyond any 16-bit step
    };
    UseSeparateOffset(-10000);
    for (const auto& s : steps) {
        instrument.Edit([](CSimCore& core) { core.pressOffset = -10000; });
        link.ResetOffsetCalibration();
        EXPECT_EQ(link.CalibratePressureOffset(s.measured, s.reference), s.result) << s.reference;
        const auto& state = link.GetOffsetCalibration();
        EXPECT_EQ(state.finished, s.finished) << s.reference;
        EXPECT_EQ(state.failed, s.failed) << s.reference;
        EXPECT_EQ(instrument.Edit([](CSimCore& core) { return core.pressOffset; }), s.offsetAfter) << s.reference;
        if (s.offsetAfter != -10000) {
            EXPECT_EQ(state.lastOs, s.offsetAfter);
        }
        link.Stop();
    }
}

TEST_F(Calibrating, TheSimulatedSensorsFollowTheHeadWordsWritten)
{
    // the temperature dialog moves word 132 by (T - known) x 100 x 65536 / word 196
    struct Case {
        int16_t temperatureOffset;
        uint16_t offsetWord;
        double temperature, pressure;
    };
    // With 32768 in word 196 the factor is 100 x 2, so -100 counts are half a degree less, 20.0 to
    // 19.5. The pressure word 500 lower raises the reading by 0.5, from 2.0 to 2.5.
    const Case cases[] = {{0, kFactoryOffset, 20.0, 2.0}, {-100, kFactoryOffset - 500, 19.5, 2.5}};
    SetSensors(2.0, 0.0);
    for (const auto& c : cases) {
        link.Conf().SetHeadWord(196, 32768);
        link.Conf().SetHeadWord(132, c.temperatureOffset);
        link.Conf().SetHeadWord(kOffsetWord, c.offsetWord);
        ASSERT_TRUE(link.WriteHeadConfig("", false));
        ASSERT_TRUE(link.StartDataCollection());
        auto reading = [&] {
            // The reader updates these fields while the test runs. Taking both under one lock
            // keeps the pair from mixing two records.
            std::lock_guard lock(link.RecordLock());
            return std::make_pair(link.GetSensorData().m_temperature, link.GetSensorData().m_pressure);
        };
        // the first records of the new start carry the new readings
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (reading() != std::make_pair(c.temperature, c.pressure) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NEAR(reading().first, c.temperature, 1e-9) << c.temperatureOffset;
        EXPECT_NEAR(reading().second, c.pressure, 1e-9) << c.offsetWord;
        ASSERT_TRUE(link.Stop());
    }
}

TEST_F(Calibrating, RestoringTheUserBlockChecksTheCopy)
{
    link.SaveUserBlock();
    const auto saved = link.Conf().User();
    link.Conf().SetUserWord(38, 10);
    ASSERT_TRUE(link.WriteConfig());
    ASSERT_NE(SimUserBlock(), saved);
    ASSERT_TRUE(link.RestoreUserBlock()) << link.GetLastErrorText();
    EXPECT_EQ(SimUserBlock(), saved);

    // a copy that is no user block is neither taken nor sent
    CQzComm fresh;
    fresh.SetPrompt(&prompt);
    EXPECT_FALSE(fresh.RestoreUserBlock());
    EXPECT_EQ(fresh.GetLastErrorId(), 2139);
}

TEST_F(Calibrating, CompassStartLoadsTheSetTheStepNeeds)
{
    // Nine matrix elements come first, with 0x7FFF standing for 1.0, then three offsets. The link
    // reads an offset in hundredths with the sign turned: 77 becomes -0.77.
    const int16_t present[12] = {30000, 0, 0, 0, 31000, 0, 0, 0, 32000, 40, -30, 77};
    auto givePresentSet = [&] {
        instrument.Edit([&](CSimCore& core) {
            for (size_t i = 0; i < 12; ++i)
                core.image.SetHeadWord(kCompassCalSetOffset + 2 * i, present[i]);
            core.image.SealHeadBlock();
        });
        Connect();
        instrument.ClearHeard();
    };
    const std::vector<int16_t> identity = {0x7FFF, 0, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFF, 0, 0, 0};
    auto simSet = [&] {
        std::vector<int16_t> set;
        for (size_t i = 0; i < 12; ++i)
            set.push_back(static_cast<int16_t>(SimHeadWord(kCompassCalSetOffset + 2 * i)));
        return set;
    };

    givePresentSet();
    // A single rotation builds on the set in place, so no head block is written and the link takes
    // over the present values.
    ASSERT_TRUE(link.StartCompassCalibration(CCompassCalib::kSingleRotation, nullptr, false, false));
    EXPECT_EQ(Count(instrument.HeardText(), "HC"), 0u);
    EXPECT_NEAR(link.GetCompassCalibration().matrix[0], 30000 / 32767.0, 1e-9);
    EXPECT_NEAR(link.GetCompassCalibration().offsets[2], -0.77, 1e-9);
    ASSERT_TRUE(link.Stop());

    givePresentSet();
    // This mode replaces the set by identity, in the instrument with one "HC" and in the link's
    // own calibration.
    ASSERT_TRUE(link.StartCompassCalibration(CCompassCalib::kFirstRotation, nullptr, false, false));
    EXPECT_EQ(Count(instrument.HeardText(), "HC"), 1u);
    EXPECT_EQ(simSet(), identity);
    EXPECT_DOUBLE_EQ(link.GetCompassCalibration().matrix[0], 1.0);
    EXPECT_DOUBLE_EQ(link.GetCompassCalibration().offsets[2], 0.0);
    const std::string started = instrument.Edit(
        [](CSimCore& core) { return std::string(core.measuring.lastStart.begin(), core.measuring.lastStart.end()); });
    EXPECT_EQ(started, "SS");
    ASSERT_TRUE(link.Stop());
    EXPECT_EQ(link.m_compassCalibration, 0);
}

TEST_F(Calibrating, CompassSingleRotationStoresTheCentreAsOffsets)
{
    // a magnetometer circle centred at (1000, -200) counts
    platform::MessageQueue dialog;
    instrument.Edit([](CSimCore& core) {
        core.measuring.records = 400;
        core.measuring.intervalMs = 5;
        for (int i = 0; i < 200; ++i) {
            const double a = i * 2 * std::numbers::pi / 200;
            core.sensors.magnetometer.push_back({static_cast<int16_t>(std::lround(1000 + 500 * std::cos(a))),
                                                 static_cast<int16_t>(std::lround(-200 + 500 * std::sin(a))), 0});
        }
        // i % 4 == 0 picks elements 0, 4 and 8, the diagonal, so the set in place is identity and
        // corrects nothing.
        for (size_t i = 0; i < 12; ++i)
            core.image.SetHeadWord(kCompassCalSetOffset + 2 * i, i % 4 == 0 ? 0x7FFF : 0);
        core.image.SealHeadBlock();
    });
    Connect();
    ASSERT_TRUE(link.StartCompassCalibration(CCompassCalib::kSingleRotation, &dialog, false, false));
    EXPECT_EQ(link.GetTarget(), &dialog);
    platform::Message m;
    EXPECT_TRUE(dialog.WaitAndTake(m, 2000)); // the records go to the dialog
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (link.GetCompassCalibration().samples < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(link.Stop());
    // The dialog queue is local to this test and gone before TearDown() runs, so the link is
    // pointed back at the fixture's queue.
    link.SetTarget(&queue);
    {
        std::lock_guard lock(link.RecordLock());
        ASSERT_TRUE(link.m_compassCalib.Compute());
    }
    ASSERT_TRUE(link.WriteCompassCalibration()) << link.GetLastErrorText();
    // The offset undoes the centre, so the signs are turned: (1000, -200) is stored as -1000 and
    // 200, within 3 counts for the fit.
    EXPECT_NEAR(static_cast<int16_t>(SimHeadWord(168)), -1000, 3);
    EXPECT_NEAR(static_cast<int16_t>(SimHeadWord(170)), 200, 3);
    EXPECT_EQ(SimHeadWord(150), 0x7FFF);
}

TEST_F(Calibrating, NothingComputedIsNotWritten)
{
    // A start and a stop leave no computed result. Writing then would put unmeasured values into
    // the instrument, so the call is refused before a byte goes out.
    ASSERT_TRUE(link.StartCompassCalibration(CCompassCalib::kSingleRotation, nullptr, false, false));
    ASSERT_TRUE(link.Stop());
    instrument.ClearHeard();
    EXPECT_FALSE(link.WriteCompassCalibration());
    EXPECT_EQ(instrument.HeardText(), "");
}

} // namespace
} // namespace devlink
