/*
 * Checks the pressure calibration dialog: the limits of the depth field, the step-by-step search
 * for the offset, the loan of the instrument's user block during a run, and the rolling time
 * chart. Most tests call OnMeasurement with made-up readings and times instead of waiting for
 * records. Start changes the user block in the instrument, and each way of ending a run has to put
 * it back, so tests take a copy before Start and compare afterwards. Leaving a run early asks
 * first, which is why answers are pushed before Stop, accept or reject.
 */
#include "displays/calib/PressureCalibDlg.h"

#include "displays/calib/tests/CalibFixture.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/DialogIds.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace displays {
namespace {

using namespace resources;
using testkit::CalibOnSim;

// Serial dates count days, so 60 * kDay is a minute.
constexpr double kDay = 1.0 / 86400; // one second as a serial date
constexpr const char* kRunning = "Calibration running!\r\rAre you sure you want to cancel?";

class PressureDialog : public CalibOnSim {
protected:
    void SetUp() override
    {
        // The base opens the link and connects first. The head block is edited after that, so a
        // second Connect is needed for the link to see the new words.
        CalibOnSim::SetUp();
        instrument.Edit([](sim::CSimCore& core) {
            instrument::WriteU16(&core.image.Head()[122], 4096); // S = 4096: a count, a thousandth of a dbar
            instrument::WriteU16(&core.image.Head()[120], 0);
            instrument::WriteU16(&core.image.Head()[124], 0x3333);
            core.image.SealHeadBlock();
        });
        Connect();
    }
    std::unique_ptr<CPressureCalibDlg> Open(bool recordingGraph = true)
    {
        auto dialog = std::make_unique<CPressureCalibDlg>(Context(recordingGraph), false);
        // Replaced before InitDialog, so that a time read while the dialog is being set up already
        // comes from the test and the time axis is predictable.
        dialog->m_now = [this] { return now; };
        dialog->InitDialog();
        return dialog;
    }
    // The block as the instrument holds it, apart from the link's copy in link.Conf().
    instrument::UserConfigBlock SimUser()
    {
        return instrument.Edit([](sim::CSimCore& core) { return core.image.User(); });
    }
    QString DepthShown(CPressureCalibDlg& dialog)
    {
        return dialog.findChild<QLineEdit*>(QString::number(IDC_CALIB_DEPTH))->text();
    }
    double now = 46000.0;
};

TEST_F(PressureDialog, TheDepthStaysWithinTheSensorsRange)
{
    auto dialog = Open();
    // Below 0 and above 30000 the value goes to the nearer limit; 12.5 lies between and keeps its
    // text.
    const std::pair<const char*, const char*> cases[] = {{"35000", "30000"}, {"-5", "0"}, {"12.5", "12.5"}};
    auto* edit = dialog->findChild<QLineEdit*>(QString::number(IDC_CALIB_DEPTH));
    for (auto [typed, shown] : cases) {
        edit->setText(typed);
        // Called by hand because setting a line edit's text from code does not count as finished
        // editing in Qt.
        dialog->OnDepthEdited();
        EXPECT_EQ(DepthShown(*dialog).toStdString(), shown) << typed;
    }
}

TEST_F(PressureDialog, AReadingBeyondTheRangeWidensIt)
{
    auto dialog = Open();
    // A reading outside the range moves the nearer end to one unit beyond it: 12.3 makes the
    // maximum 13.3 and leaves the minimum at 9, then 7.5 makes the minimum 6.5.
    dialog->Chart().y = {9, 11};
    dialog->OnMeasurement(12.3, now);
    EXPECT_DOUBLE_EQ(dialog->Chart().y.min, 9);
    EXPECT_DOUBLE_EQ(dialog->Chart().y.max, 13.3);
    EXPECT_DOUBLE_EQ(recording->GetDouble(graphprop::kYMax), 13.3);
    dialog->OnMeasurement(7.5, now);
    EXPECT_DOUBLE_EQ(dialog->Chart().y.min, 6.5);
}

TEST_F(PressureDialog, EverySecondReadingTakesAStepAndStopPutsTheUserBlockBack)
{
    const auto userBefore = SimUser();
    auto dialog = Open();
    dialog->Start();
    ASSERT_TRUE(dialog->IsRunning());
    EXPECT_NE(SimUser(), userBefore); // lent for quick readings
    EXPECT_EQ(dialog->findChild<QPushButton*>("1371")->text(), "&Cancel");
    EXPECT_EQ(recording->GetText(graphprop::kTitle), "Collecting data...");
    // a sensor reading nothing is raised a step at a time
    for (int i = 1; i <= 6; ++i) {
        dialog->OnMeasurement(0.0, now + i * kDay);
        // Integer division gives 0, 1, 1, 2, 2, 3 for the six readings: the odd ones take no step.
        EXPECT_EQ(link.GetOffsetCalibration().steps, static_cast<uint32_t>(i / 2)) << i;
    }
    // No makes Stop return false with the run going on; Yes ends it. Each call asks once, hence
    // the same question twice below.
    prompt.Push(platform::IDNO);
    EXPECT_FALSE(dialog->Stop());
    EXPECT_TRUE(dialog->IsRunning());
    prompt.Push(platform::IDYES);
    EXPECT_TRUE(dialog->Stop());
    EXPECT_EQ(Asked(), (std::vector<std::string>{kRunning, kRunning}));
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(SimUser(), userBefore);
    // The link's copy has to go back as well, or it would differ from what the instrument holds.
    EXPECT_EQ(link.Conf().User(), userBefore);
    EXPECT_EQ(recording->GetText(graphprop::kTitle), "Cancelled...");
}

TEST_F(PressureDialog, DoneWhileRunningAsksAndEveryWayOutPutsTheUserBlockBack)
{
    const auto userBefore = SimUser();
    for (bool byCloseBox : {false, true}) {
        // The prompt keeps all it was ever asked, so each pass starts its count anew.
        ForgetAsked();
        auto dialog = Open();
        dialog->Start();
        ASSERT_TRUE(dialog->IsRunning());
        prompt.Push(platform::IDNO);
        byCloseBox ? dialog->reject() : dialog->accept();
        EXPECT_TRUE(dialog->IsRunning()); // kept open
        prompt.Push(platform::IDYES);
        byCloseBox ? dialog->reject() : dialog->accept();
        EXPECT_FALSE(dialog->IsRunning());
        const auto asked = Asked();
        // Two questions whether to cancel, answered No and Yes, and then the warning that the
        // calibration is incomplete.
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[2].rfind("The pressure sensor calibration failed or is incomplete!", 0), 0u);
        EXPECT_EQ(SimUser(), userBefore) << byCloseBox;
        EXPECT_EQ(link.GetTarget(), &frame);
    }
}

TEST_F(PressureDialog, AnOffsetFoundClosesWithoutAWarning)
{
    auto dialog = Open();
    dialog->Start();
    dialog->OnMeasurement(0.5, now + kDay);
    // Steps are taken on every second reading, so this one, not the first, can finish the search.
    dialog->OnMeasurement(0.5, now + 2 * kDay);
    EXPECT_TRUE(link.GetOffsetCalibration().finished);
    dialog->OnMeasurement(0.0, now + 3 * kDay); // the texts of the reading after the step
    EXPECT_EQ(recording->GetText(graphprop::kTitle), "Offset OK!");
    EXPECT_EQ(dialog->findChild<QPushButton*>("1371")->text(), "&Stop");
    dialog->accept();
    // With the offset found, closing asks neither whether to cancel nor warns.
    EXPECT_TRUE(Asked().empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PressureDialog, TheTimeChartKeepsTwoThousandPoints)
{
    auto dialog = Open();
    const auto& g = *recording;
    EXPECT_EQ(g.GetText(graphprop::kTitle), "Ready...");
    EXPECT_EQ(g.GetText(graphprop::kSubtitle), "              Pressure: -.--- dbar||");
    EXPECT_EQ(g.GetText(graphprop::kYAxisLabel), "dbar");
    EXPECT_EQ(g.GetInt(graphprop::kPoints), 2000);
    EXPECT_EQ(g.GetArray(3271), std::vector<double>{9});
    EXPECT_LT(g.IndexOf("int 3016 1"), g.IndexOf("int 3022 0"));
    EXPECT_NE(g.IndexOf("int 3282 2"), -1);
    EXPECT_EQ(g.IndexOf("int 2636 0"), -1);
    EXPECT_LT(g.IndexOf("text 3005 dbar"), g.IndexOf("int 3108 1"));
    // The tolerance of 1e-9 days is under a tenth of a millisecond, which leaves room for the
    // rounding of dates near 46000.
    EXPECT_NEAR(g.GetDouble(graphprop::kXMax) - g.GetDouble(graphprop::kXMin), 60 * kDay, 1e-9);

    for (int i = 0; i < 1999; ++i)
        dialog->OnMeasurement(1.0, now + i * 0.25 * kDay);
    EXPECT_EQ(dialog->PointIndex(), 1999);
    recording->Clear();
    dialog->OnMeasurement(2.0, now + 500 * kDay);
    // The 2000th reading fills the chart, and the oldest 250 points are dropped to make room: 2000
    // - 250 = 1750. The new reading is then the last one kept, at 1749, while the arrays keep
    // their full length.
    EXPECT_EQ(dialog->PointIndex(), 1750);
    EXPECT_FLOAT_EQ(recording->GetCell(graphprop::kYData, 0, 1749), 2.0f);
    EXPECT_EQ(recording->GetArray(graphprop::kYData).size(), 2000u);
    // the shown time moves on by a step past its end
    EXPECT_GT(recording->GetDouble(graphprop::kVisibleXMax), now + 60 * kDay);
}

TEST_F(PressureDialog, AScreenshotOfARun)
{
    auto dialog = Open(false);
    // The readings are drawn without a Start, since OnMeasurement feeds the chart whether or not a
    // run is on.
    dialog->show();
    for (int i = 0; i < 40; ++i)
        dialog->OnMeasurement(10.0 + std::sin(i / 5.0) * 0.4, now + i * kDay);
    // the chart lays out the time axis it switched to once its events ran
    QCoreApplication::processEvents();
    platform::testkit::SaveScreenshot(*dialog, "PressureCalibDlg");
}

} // namespace
} // namespace displays
