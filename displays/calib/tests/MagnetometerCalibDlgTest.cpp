/*
 * Walks the magnetometer calibration dialog through its two visible steps, Z down and then Z up,
 * and checks its raw and processed views and its chart. Hold scripts what the simulator streams,
 * RunStep does one Start and Stop, and the dialog moves to the next step only when the orientation
 * was right. The set is offered to the instrument after both steps have passed. Tests that need
 * another stored set edit the head block, seal it and connect again before opening the dialog,
 * because the dialog works from what the link has read.
 */
#include "displays/calib/MagnetometerCalibDlg.h"

#include "displays/calib/tests/CalibFixture.h"
#include "platform/qt/testkit/Screenshot.h"
#include "records/SensorData.h"
#include "resources/DialogIds.h"

#include <QLabel>
#include <QRadioButton>

namespace displays {
namespace {

using namespace resources;
using testkit::CalibOnSim;
using Dlg = CMagnetometerCalibDlg;

// Matched as a part of the prompt's text, with the carriage return that breaks the line in the
// message.
constexpr const char* kWantDown = "Instrument orientation should be\rwith the Z axis pointing DOWN.";
constexpr const char* kWantUp = "Instrument orientation should be\rwith the Z axis pointing UP.";

class MagnetometerDialog : public CalibOnSim {
protected:
    std::unique_ptr<Dlg> Open(bool recordingGraph = true)
    {
        auto dialog = std::make_unique<Dlg>(Context(recordingGraph));
        dialog->InitDialog();
        return dialog;
    }
    // A turn about Z with the instrument held Z down or up; z reads `z` counts.
    void Hold(bool zDown, int16_t z)
    {
        // Rotate has to come first: it rebuilds the magnetometer list with z at 0, and the loop
        // below then fills in z. The 120 records make one and a half turns of 80. The script stays
        // in the simulator until the next Hold, so several steps can run on it.
        Rotate(1000, -200, 2000, 80, 120);
        instrument.Edit([&](sim::CSimCore& core) {
            core.sensors.status = zDown ? 1 : 0;
            for (auto& m : core.sensors.magnetometer)
                m[2] = z;
        });
    }
    // Start, the turn, Stop.
    void RunStep(Dlg& dialog)
    {
        dialog.Start();
        ASSERT_TRUE(dialog.IsRunning());
        // 100 of the 120 records are enough to go on, more than one full turn of 80. The wait
        // relies on the link's count starting again with each Start; otherwise a second step would
        // stop at once.
        ASSERT_TRUE(PumpUntil([&] { return link.GetCompassCalibration().samples >= 100; }));
        Pump(50);
        dialog.Stop();
    }
    static int CheckedRadio(const Dlg& dialog)
    {
        // The order of the ids follows the dialog's selection values, so the position returned can
        // be compared with Dlg::kStepY and its like. Controls are found by their id number as
        // object name.
        const int ids[] = {IDC_CALIB_STEP1, IDC_CALIB_STEP2,          IDC_CALIB_STEP3,
                           IDC_CALIB_STEP4, IDC_CALIB_SHOW_PROCESSED, IDC_CALIB_SHOW_RAW};
        for (int i = 0; i < 6; ++i)
            if (dialog.findChild<QRadioButton*>(QString::number(ids[i]))->isChecked())
                return i;
        return -1;
    }
    auto SimHead()
    {
        return instrument.Edit([](sim::CSimCore& core) { return core.image.Head(); });
    }
};

TEST_F(MagnetometerDialog, EachStepChecksTheOrientationAndOnlyBothStepsOfferAnUpdate)
{
    auto dialog = Open(false);
    // Shown for real, as the screenshot and the isVisible check at the end need a visible dialog.
    dialog->show();
    const QLabel* instruction = dialog->findChild<QLabel*>(QString::number(IDC_CALIB_INSTRUCTION));
    EXPECT_NE(instruction->text().toStdString().find("pointing DOWN"), std::string::npos);

    // step 1 held the wrong way up: told at once, and the step is not passed
    Hold(false, -600);
    RunStep(*dialog);
    EXPECT_TRUE(dialog->OrientationError());
    EXPECT_TRUE(WasAsked(kWantDown));
    EXPECT_EQ(dialog->Selection(), Dlg::kStepZDown);

    // z is -600 as in the failed run and only the status differs, so it is the status that decides
    // whether the orientation is right.
    Hold(true, -600);
    ForgetAsked();
    RunStep(*dialog);
    EXPECT_FALSE(dialog->OrientationError());
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(dialog->Selection(), Dlg::kStepZUp);
    EXPECT_NE(instruction->text().toStdString().find("pointing UP"), std::string::npos);

    // step 2 still held Z down: told, and no update offered
    RunStep(*dialog);
    // The simulator still plays the Z down script of step 1, which is now the wrong way up.
    EXPECT_TRUE(WasAsked(kWantUp));
    EXPECT_FALSE(WasAsked("Update instrument?"));
    EXPECT_EQ(dialog->Selection(), Dlg::kStepZUp);

    // answered No: the instrument keeps its set and the step stays
    Hold(false, 400);
    // Taken after the new script is set and before the run, so the comparison covers just what
    // answering No does.
    const auto headBefore = SimHead();
    ForgetAsked();
    prompt.Push(platform::IDNO);
    RunStep(*dialog);
    EXPECT_EQ(Asked(), std::vector<std::string>{"Update instrument?"});
    EXPECT_EQ(SimHead(), headBefore);
    EXPECT_EQ(dialog->Selection(), Dlg::kStepZUp);
    platform::testkit::SaveScreenshot(*dialog, "MagnetometerCalibDlg");

    // answered Yes: the set goes to the instrument and no visible step is selected
    prompt.Push(platform::IDYES);
    // Step 2 alone is run again and the update is offered once more: the result of step 1 outlives
    // both a wrongly held and a refused step 2.
    instrument.ClearHeard();
    RunStep(*dialog);
    EXPECT_NE(instrument.HeardText().find("HC"), std::string::npos);
    EXPECT_NE(SimHead(), headBefore);
    // The selection moves on to a step whose radio button is hidden, so no visible step is checked
    // and there is no instruction to show.
    EXPECT_EQ(dialog->Selection(), Dlg::kStepY);
    EXPECT_EQ(CheckedRadio(*dialog), Dlg::kStepY);
    EXPECT_FALSE(dialog->findChild<QRadioButton*>(QString::number(IDC_CALIB_STEP3))->isVisible());
    EXPECT_TRUE(instruction->text().isEmpty());
}

TEST_F(MagnetometerDialog, RawDataUndoesTheShownSetInCounts)
{
    struct Case {
        int16_t offsetWords[3]; // as the head stores them: -100 x the offset
        int16_t delivered[3];
        const char* shown[3];
    };
    // The matrix is the fixture's identity, so only the offsets count. In the second case x
    // arrives as 1150 with the word -150, an offset of 1.50: 11.50 - 1.50 gives 10.00. Likewise y
    // is -4.00 + 2.00 = -2.00, and z comes out at exactly 0.
    const Case cases[] = {
        {{0, 0, 0}, {1234, -567, 89}, {"12.34", "-5.67", "0.89"}},
        {{-150, 200, -50}, {1150, -400, 50}, {"10.00", "-2.00", "0.00"}},
    };
    for (const Case& c : cases) {
        instrument.Edit([&](sim::CSimCore& core) {
            // The set starts with nine matrix words of two bytes, so its three offset words begin
            // 18 bytes in.
            for (size_t i = 0; i < 3; ++i)
                core.image.SetHeadWord(devlink::kCompassCalSetOffset + 18 + 2 * i, c.offsetWords[i]);
            core.image.SealHeadBlock();
        });
        // Reads the configuration again; without it the dialog would open on the set the link read
        // earlier.
        Connect();
        auto dialog = Open();
        dialog->Select(Dlg::kShowRaw);
        records::SensorValues s;
        s.m_magnetometer = {c.delivered[0], c.delivered[1], c.delivered[2]};
        dialog->OnSample(s);
        // Counts on the ids of the three component fields being consecutive.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog->Text(IDC_CALIB_MX + i).toStdString(), c.shown[i]) << i;
    }
}

TEST_F(MagnetometerDialog, StepOneShowsTheIdentityAndKeepsTheSet)
{
    instrument.Edit([](sim::CSimCore& core) {
        core.image.SetHeadWord(devlink::kCompassCalSetOffset, 30000);
        core.image.SealHeadBlock();
    });
    Connect();
    auto dialog = Open();
    // The stored 30000 would print as 0.916, so 1.000 shows that step 1 displays an identity of
    // its own. The processed view then brings the stored value back, which proves the set was not
    // overwritten.
    EXPECT_EQ(dialog->Text(IDC_CALIB_MATRIX_FIRST), " 1.000 ");
    EXPECT_FALSE(dialog->IsHighlighted(IDC_CALIB_MATRIX_FIRST));
    dialog->Select(Dlg::kShowProcessed);
    EXPECT_EQ(dialog->Text(IDC_CALIB_MATRIX_FIRST), Printed(" %.3lf ", 30000 / 32767.0));
    dialog->Select(Dlg::kStepZUp);
    EXPECT_TRUE(dialog->IsHighlighted(IDC_CALIB_OFFSET_X));
    // The sixth and seventh matrix cells are checked because the marking of what step 2 determines
    // ends between them.
    EXPECT_TRUE(dialog->IsHighlighted(IDC_CALIB_MATRIX_FIRST + 5));
    EXPECT_FALSE(dialog->IsHighlighted(IDC_CALIB_MATRIX_FIRST + 6));
}

TEST_F(MagnetometerDialog, TheChartShowsThreeComponentPairs)
{
    auto dialog = Open();
    ASSERT_NE(recording, nullptr);
    const auto& g = *recording;
    EXPECT_EQ(g.GetText(graphprop::kTitle), "Components");
    EXPECT_EQ(g.GetText(graphprop::kXAxisLabel), "(counts)");
    EXPECT_EQ(g.GetInt(graphprop::kSubsets), 3);
    EXPECT_EQ(g.state.GetElementText(graphprop::kSubsetLabels, 2), "Myz");
    EXPECT_EQ(g.GetArray(graphprop::kSubsetColors),
              (std::vector<double>{double(0xFF00FF00), double(0xFF00FFFF), double(0xFFFFFFFF)}));
    EXPECT_EQ(g.GetArray(3270), (std::vector<double>{3, 1, 5}));
    // -1 means the call was never made. The compass chart does make the 2435 call, so this pins a
    // difference between the two charts.
    EXPECT_EQ(g.IndexOf("int 3022 0"), -1);
    EXPECT_EQ(g.IndexOf("int 2435 2"), -1);
    EXPECT_NE(g.IndexOf("int 2605 1"), -1);
    EXPECT_LT(g.IndexOf("int 2632 0"), g.IndexOf("int 2600 0"));
    EXPECT_LT(g.IndexOf("array 2634 1.2"), g.IndexOf("text 2445 Sans"));

    recording->Clear();
    records::SensorValues s;
    // 30, 40 and 0 on the chart, a field of length 50; with the margin of 1.2 the axes run to 60.
    // Subset 1 takes x from the first component, and subset 2 takes y from the third.
    s.m_magnetometer = {3000, 4000, 0};
    dialog->OnSample(s);
    EXPECT_NE(recording->IndexOf("double 3620 -60"), -1);
    EXPECT_NE(recording->IndexOf("double 3060 60"), -1);
    EXPECT_FLOAT_EQ(recording->GetCell(graphprop::kXData, 1, 0), 30.0f);
    EXPECT_FLOAT_EQ(recording->GetCell(graphprop::kYData, 2, 0), 0.0f);
}

} // namespace
} // namespace displays
