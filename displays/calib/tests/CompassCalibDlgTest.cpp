/*
 * Drives the compass calibration dialog against the simulated instrument and checks what a run
 * leaves in the head block, in the log and on the chart. Records reach the dialog by two routes:
 * Rotate scripts a circle that the simulator streams through the link between Start and Stop, or a
 * test hands a made-up sample straight to OnSample. Answers to prompts are pushed before the call
 * that asks, since Stop puts its question at once. What was stored is read from the simulator's
 * own image, not from the link's copy.
 */
#include "displays/calib/CompassCalibDlg.h"

#include "base/testkit/TempDir.h"
#include "displays/calib/tests/CalibFixture.h"
#include "platform/qt/testkit/Screenshot.h"
#include "records/SensorData.h"
#include "resources/DialogIds.h"

#include <QLabel>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace displays {
namespace {

using namespace resources;
using testkit::CalibOnSim;

// Builds a decoded sample for OnSample, going round simulator and link. The magnetometer values
// are raw counts, which the dialog shows divided by 100, so 120 reads 1.20.
records::SensorValues Sample(int16_t mx, int16_t my, int16_t mz, double heading = 0, double pitch = 0, double roll = 0)
{
    records::SensorValues s;
    s.m_magnetometer = {mx, my, mz};
    s.m_heading = heading;
    s.m_pitch = pitch;
    s.m_roll = roll;
    return s;
}

class CompassDialog : public CalibOnSim {
protected:
    std::unique_ptr<CCompassCalibDlg> Open(bool recordingGraph = true)
    {
        auto dialog = std::make_unique<CCompassCalibDlg>(Context(recordingGraph), false, false);
        // The lambda reads ctrlHeld when the dialog asks, so a test can set the key's state at any
        // time before Start.
        dialog->m_ctrlHeld = [this] { return ctrlHeld; };
        dialog->InitDialog();
        return dialog;
    }
    // Start, the scripted records, Stop.
    void Run(CCompassCalibDlg& dialog, size_t samples)
    {
        dialog.Start();
        ASSERT_TRUE(dialog.IsRunning());
        // The link counts samples on its own, ahead of the window. The wait therefore goes by the
        // link's count, and the short Pump after it lets the dialog handle messages still queued
        // before Stop.
        ASSERT_TRUE(PumpUntil([&] { return link.GetCompassCalibration().samples >= samples; }));
        Pump(50);
        dialog.Stop();
    }
    bool ctrlHeld = false;
};

TEST_F(CompassDialog, ACircleAnsweredYesStoresItsCentreAsOffsets)
{
    // Three turns of 80 records each about the centre (1000, -200). The head keeps the negated
    // centre in counts, so the words expected after Yes are -1000 and 200.
    Rotate(1000, -200, 2000, 80, 240);
    // No recording graph here: the dialog draws a real chart for the screenshot, and `recording`
    // stays null.
    auto dialog = Open(false);
    dialog->show();
    EXPECT_EQ(link.GetTarget(), &dialog->Target());
    prompt.Push(platform::IDYES);
    dialog->Start();
    // every record reaches the link; the window draws those it is told of,
    // which a busy machine makes fewer
    ASSERT_TRUE(PumpUntil([&] { return link.GetCompassCalibration().samples >= 240 && dialog->PointIndex() > 0; }))
        << dialog->PointIndex() << " " << link.GetCompassCalibration().samples << " " << instrument.HeardText()
        << link.GetLastErrorText();
    platform::testkit::SaveScreenshot(*dialog, "CompassCalibDlg");
    // Forgets the traffic of Start and the run, so that the HC looked for below must have been
    // sent by Stop.
    instrument.ClearHeard();
    dialog->Stop();

    EXPECT_EQ(Asked(), std::vector<std::string>{"Update instrument?"});
    EXPECT_NE(instrument.HeardText().find("HC"), std::string::npos);
    EXPECT_EQ(SimHeadShort(168), -1000);
    EXPECT_EQ(SimHeadShort(170), 200);
    EXPECT_EQ(SimHeadShort(150), 0x7FFF); // the matrix stays without reset scaling
    // the stored result is shown no more, the error estimate stays
    EXPECT_EQ(dialog->Text(IDC_CALIB_OFFSET_X), " 0.000 ");
    EXPECT_EQ(dialog->Text(IDC_CALIB_MAX_ERROR), "1.0");
    EXPECT_EQ(dialog->findChild<QPushButton*>("1371")->text(), "&Start");

    // While open, the dialog takes the link's messages; closing must hand them back to the main
    // window's queue.
    dialog->close();
    EXPECT_EQ(link.GetTarget(), &frame);
}

TEST_F(CompassDialog, ARunThatComputesNothingOffersNoUpdate)
{
    struct Case {
        const char* what;
        double radius;
        int records;
        const char* told;
    };
    // The first case fails on the number of samples although its circle is good. The second has
    // enough samples, but with radius 0 each one is the same point (1000, -200).
    const Case cases[] = {
        {"39 samples", 2000, 39, "Too few samples"},
        {"no rotation", 0, 120, "the field did not turn"},
    };
    for (const Case& c : cases) {
        Rotate(1000, -200, c.radius, 80, c.records);
        ForgetAsked();
        auto dialog = Open();
        // The whole head block is kept for comparison, so a change to any of its bytes fails the
        // case, not just one to the offsets.
        const auto setBefore = instrument.Edit([](sim::CSimCore& core) { return core.image.Head(); });
        Run(*dialog, static_cast<size_t>(c.records));
        // Exact equality holds because the simulator stops after the scripted number of records
        // and the link counts afresh on each Start: 39, then 120.
        EXPECT_EQ(link.GetCompassCalibration().samples, static_cast<size_t>(c.records)) << c.what;
        EXPECT_FALSE(WasAsked("Update instrument?")) << c.what;
        EXPECT_TRUE(WasAsked(c.told)) << c.what;
        EXPECT_EQ(instrument.Edit([](sim::CSimCore& core) { return core.image.Head(); }), setBefore) << c.what;
    }
}

TEST_F(CompassDialog, CtrlAtStartLogsEverySample)
{
    ::testkit::TempDir dir;
    const std::string path = dir.Path("run.log");
    ctrlHeld = true;
    auto dialog = Open();
    dialog->m_chooseSaveFile = [&](const std::string& extension, const std::string&) {
        EXPECT_EQ(extension, "log");
        return path;
    };
    dialog->Start();
    dialog->OnSample(Sample(120, -45, 300, 123.4, -1.2, 0.5));
    EXPECT_EQ(dialog->Text(IDC_CALIB_MX), "1.20");
    EXPECT_EQ(dialog->Text(IDC_CALIB_HEADING), "123.4");
    dialog->Stop();

    // Read after Stop, and in binary mode so that the carriage return before the line feed is seen
    // on every platform. The log keeps raw counts and two decimals for the angles, unlike the
    // scaled 1.20 on screen.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "120 -45 300 123.40 -1.20 0.50\r\n");
}

TEST_F(CompassDialog, TheChartIsARingAndItsFirstSampleSetsTheAxes)
{
    auto dialog = Open();
    ASSERT_NE(recording, nullptr);
    recording->Clear();
    // 15000 and 20000 counts are 150 and 200 on the chart, a field of length 250.
    dialog->OnSample(Sample(15000, 20000, 0));
    // 1.2 x 250 on both axes before the aspect ratio widens one
    EXPECT_NE(recording->IndexOf("double 3620 -300"), -1);
    EXPECT_NE(recording->IndexOf("double 3060 300"), -1);
    for (int i = 1; i < CCompassCalibDlg::kPoints; ++i)
        dialog->OnSample(Sample(100, 0, 0));
    // The first sample and the 4999 of the loop fill the 5000 slots, so the index is back at 0 and
    // the next sample overwrites the oldest point, in slot 0.
    EXPECT_EQ(dialog->PointIndex(), 0);
    dialog->OnSample(Sample(-700, 300, 0)); // the 5001st
    EXPECT_EQ(dialog->PointIndex(), 1);
    EXPECT_FLOAT_EQ(recording->GetCell(graphprop::kXData, 0, 0), -7.0f);
    EXPECT_FLOAT_EQ(recording->GetCell(graphprop::kYData, 0, 0), 3.0f);
    EXPECT_EQ(recording->calls.back(), "rebuild");
}

TEST_F(CompassDialog, TheChartIsSetUpForTheHorizontalField)
{
    auto dialog = Open();
    ASSERT_NE(recording, nullptr);
    const auto& g = *recording;
    EXPECT_EQ(g.GetText(graphprop::kTitle), "Horizontal field");
    EXPECT_EQ(g.GetText(graphprop::kXAxisLabel), "X (counts)");
    EXPECT_EQ(g.GetText(graphprop::kYAxisLabel), "Y (counts)");
    EXPECT_EQ(g.GetInt(graphprop::kSubsets), 1);
    EXPECT_EQ(g.GetInt(graphprop::kPoints), 5000);
    EXPECT_EQ(static_cast<uint32_t>(g.GetInt(graphprop::kBackColor)), ChartColors{}.back);
    EXPECT_EQ(g.state.GetElementText(graphprop::kSubsetLabels, 0), "Mxy");
    EXPECT_EQ(g.GetArray(graphprop::kSubsetColors), std::vector<double>{double(0xFF00FF00)});
    EXPECT_EQ(g.GetArray(3271), std::vector<double>{10});
    // IndexOf gives the place of a call in the recorded sequence, so these comparisons pin the
    // order in which properties are set, not just their values.
    EXPECT_LT(g.IndexOf("int 2574 1"), g.IndexOf("array 3268 -99999"));
    EXPECT_LT(g.IndexOf("int 3282 3"), g.IndexOf("int 2435 2"));
    EXPECT_LT(g.IndexOf("text 3005 Y (counts)"), g.IndexOf("int 3615 3"));
    EXPECT_EQ(g.GetInt(graphprop::kXScale), kScaleManual);
    EXPECT_EQ(g.GetDouble(graphprop::kXMin), -g.GetDouble(graphprop::kXMax));
    EXPECT_EQ(dialog->Text(IDC_CALIB_MAX_ERROR), "N/A");
    // isVisibleTo asks whether the control would show with its dialog. The dialog is never shown
    // here, so plain isVisible would be false for every control.
    EXPECT_FALSE(dialog->findChild<QWidget*>("1475")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->findChild<QWidget*>("1388")->isVisibleTo(dialog.get()));
}

} // namespace
} // namespace displays
