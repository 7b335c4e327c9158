/*
 * Checks the temperature calibration from its offset formula up to the whole dialog. The formula
 * is tested alone on a table; the dialog tests then write an offset and a scale into the simulated
 * head, run Start, a reading and Stop, and look at the head's offset word afterwards. A run
 * borrows the instrument's user block, so tests compare that block before and after. Readings go
 * straight to OnMeasurement, with times counted from a fixed `now`.
 */
#include "displays/calib/TemperatureCalibDlg.h"

#include "displays/calib/tests/CalibFixture.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/DialogIds.h"

#include <QLineEdit>

#include <optional>

namespace displays {
namespace {

using namespace resources;
using testkit::CalibOnSim;

constexpr double kDay = 1.0 / 86400;

TEST(TemperatureOffset, MovesTheOffsetByTheReadingsErrorInTheHeadsScale)
{
    struct Case {
        int16_t offset;
        uint16_t scale;
        double reading, known;
        std::optional<int16_t> corrected;
    };
    // First row: 0.50 too warm x 100 x 65536 / 32768 is 100, so 100 becomes 0. Second row: 0.01
    // too cold gives +2. With the small scale of 100, an error of 10 degrees moves the offset by
    // 655360, far past 16 bits, so the result stops at 32767 or -32768.
    const Case cases[] = {
        {100, 32768, 20.50, 20.00, 0},     {0, 32768, 19.99, 20.00, 2}, // computed in floating point before rounding
        {7, 32768, 20.00, 20.00, 7},       {32000, 100, 10.0, 20.0, 32767}, // kept within the word
        {-32000, 100, 30.0, 20.0, -32768}, {100, 0, 20.5, 20.0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectedTemperatureOffset(c.offset, c.scale, c.reading, c.known), c.corrected)
            << c.offset << " " << c.scale << " " << c.reading;
}

class TemperatureDialog : public CalibOnSim {
protected:
    std::unique_ptr<CTemperatureCalibDlg> Open(bool recordingGraph = true)
    {
        auto dialog = std::make_unique<CTemperatureCalibDlg>(Context(recordingGraph));
        dialog->m_now = [this] { return now; };
        dialog->InitDialog();
        return dialog;
    }
    // The dialog has to be opened after this: Connect makes the link read the edited head block
    // again.
    void SetHead(int16_t offset, uint16_t scale)
    {
        instrument.Edit([&](sim::CSimCore& core) {
            core.image.SetHeadWord(132, offset);
            core.image.SetHeadWord(196, scale);
            core.image.SealHeadBlock();
        });
        Connect();
    }
    int16_t SimOffset() { return SimHeadShort(132); }
    instrument::UserConfigBlock SimUser()
    {
        return instrument.Edit([](sim::CSimCore& core) { return core.image.User(); });
    }
    double now = 46000.0;
};

TEST_F(TemperatureDialog, StopOffersTheNewOffsetOnlyForAReadingOfThisRun)
{
    struct Case {
        const char* what;
        uint16_t scale;
        std::optional<double> reading;
        int answer;
        int16_t offsetAfter;
        const char* lastTold;
    };
    // With a scale of 32768 and a reading 0.5 above the known 20.00, the offset goes from 100 to
    // 0, but only on Yes. The other rows must leave it at 100.
    const Case cases[] = {
        {"yes", 32768, 20.5, platform::IDYES, 0, "Temperature calibration succeeded!"},
        {"no", 32768, 20.5, platform::IDNO, 100, "Update instrument?"},
        {"no scale", 0, 20.5, platform::IDYES, 100, "The head's temperature scale is 0"},
        {"no reading", 32768, std::nullopt, platform::IDYES, 100, "No temperature reading arrived since Start."},
    };
    for (const Case& c : cases) {
        SetHead(100, c.scale);
        const auto userBefore = SimUser();
        ForgetAsked();
        auto dialog = Open();
        dialog->findChild<QLineEdit*>(QString::number(IDC_CALIB_KNOWN_TEMP))->setText("20.00");
        dialog->Start();
        ASSERT_TRUE(dialog->IsRunning()) << c.what;
        if (c.reading)
            dialog->OnMeasurement(*c.reading, now + kDay);
        // Pushed before Stop, which asks during the call.
        prompt.Push(c.answer);
        dialog->Stop();
        EXPECT_EQ(SimOffset(), c.offsetAfter) << c.what;
        ASSERT_FALSE(Asked().empty()) << c.what;
        // Compares just the start of the last text. After No that is the question itself, as
        // nothing more is said.
        EXPECT_EQ(Asked().back().rfind(c.lastTold, 0), 0u) << c.what << ": " << Asked().back();
        // The question depends on a reading alone: it is asked even with a scale of 0, and the
        // refusal follows after Yes.
        EXPECT_EQ(WasAsked("Update instrument?"), c.reading.has_value()) << c.what;
        // the user's settings went back
        EXPECT_EQ(SimUser(), userBefore) << c.what;
    }
}

TEST_F(TemperatureDialog, TheCloseBoxWhileRunningPutsTheUserBlockBack)
{
    const auto userBefore = SimUser();
    auto dialog = Open();
    dialog->Start();
    ASSERT_TRUE(dialog->IsRunning());
    // Shows that Start did change the block, without which the comparison after closing would
    // prove nothing.
    EXPECT_NE(SimUser(), userBefore);
    dialog->reject();
    EXPECT_EQ(SimUser(), userBefore);
    EXPECT_EQ(link.GetTarget(), &frame);
}

TEST_F(TemperatureDialog, TheChartShowsTheLatestTemperature)
{
    auto dialog = Open();
    const auto& g = *recording;
    EXPECT_EQ(g.GetText(graphprop::kTitle), "Temperature  0.00 deg C");
    EXPECT_EQ(g.GetText(graphprop::kYAxisLabel), "Degrees C");
    EXPECT_NE(g.IndexOf("array 3268 -99999"), -1);
    EXPECT_EQ(g.IndexOf("array 3656 -99999"), -1);
    EXPECT_EQ(g.GetArray(3271), std::vector<double>{10});
    // The time axis opens 30 seconds wide.
    EXPECT_NEAR(g.GetDouble(graphprop::kXMax) - g.GetDouble(graphprop::kXMin), 30 * kDay, 1e-9);
    EXPECT_DOUBLE_EQ(g.GetDouble(graphprop::kYMin), -10);
    EXPECT_DOUBLE_EQ(g.GetDouble(graphprop::kYMax), 40);
    // No Start is needed for the title and chart to follow a reading; the title rounds 18.456 to
    // two decimals.
    dialog->OnMeasurement(18.456, now + kDay);
    EXPECT_EQ(g.GetText(graphprop::kTitle), "Temperature  18.46 deg C");
    EXPECT_EQ(dialog->PointIndex(), 1);
}

TEST_F(TemperatureDialog, AScreenshotOfARun)
{
    auto dialog = Open(false);
    dialog->show();
    // A curve settling from 20.3 towards 20 degrees, one reading a second.
    for (int i = 0; i < 25; ++i)
        dialog->OnMeasurement(20.0 + 0.3 * std::exp(-i / 6.0), now + i * kDay);
    platform::testkit::SaveScreenshot(*dialog, "TemperatureCalibDlg");
}

} // namespace
} // namespace displays
