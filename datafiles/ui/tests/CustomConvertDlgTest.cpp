/*
 * Drives the conversion options dialog against a fake host and a scripted prompt. Each test sets
 * the dialog's members, calls Open with an instrument type, works the widgets found by their ids,
 * and then checks what OnOK wrote back to the members or the host. Values set before Open stand
 * for what a caller passes in, and a successful OnOK for what the caller gets back.
 */
#include "datafiles/ui/CustomConvertDlg.h"

#include "FakeConversionHost.h"
#include "datafiles/ui/DateText.h"
#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using namespace resources;
using datafiles::CCustomConvertDlg;

// Members are built in order and destroyed in reverse: the application exists before the first
// widget, and the host and prompt outlive the dialog that points to them.
class CustomConvertDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dialog.m_pDocument = &m_host;
        m_dialog.m_pPrompt = &m_prompt;
    }
    QCheckBox* Box(int id) { return m_dialog.findChild<QCheckBox*>(platform::Id(id)); }
    QLineEdit* Edit(int id) { return m_dialog.findChild<QLineEdit*>(platform::Id(id)); }
    // Members have to be set before this call, because OnInitDialog fills the widgets from them. A
    // test may call it again to load the dialog for changed settings.
    void Open(int type)
    {
        m_dialog.m_nInstrumentType = type;
        m_dialog.OnInitDialog();
        m_dialog.show();
    }

    QApplication& m_app = TestApp();
    datafiles::testing::FakeConversionHost m_host;
    platform::ScriptedPrompt m_prompt;
    CCustomConvertDlg m_dialog;
};

TEST_F(CustomConvertDlgTest, StartsWithVelocityOnlyAndTheSemicolon)
{
    Open(2);
    for (int id :
         {IDC_CONVERT_HEADER, IDC_CONVERT_AMPLITUDE, IDC_CONVERT_SENSORS, IDC_CONVERT_NMEA, IDC_CONVERT_ANALOG_SCALING})
        EXPECT_FALSE(Box(id)->isChecked()) << id;
    EXPECT_TRUE(Box(IDC_CONVERT_VELOCITY)->isChecked());
    EXPECT_EQ(Edit(IDC_CONVERT_DELIMITER)->text(), ";");
    EXPECT_TRUE(Edit(IDC_CONVERT_FROM)->isEnabled());
    EXPECT_FALSE(Edit(IDC_CONVERT_FROM)->text().isEmpty());
    EXPECT_TRUE(platform::testkit::SaveScreenshot(m_dialog, "CustomConvertDlg"));
}

// For type 0 the sensors box is disabled yet still shows the caller's true, and OnOK returns that
// value instead of clearing it. The wave flag is the exception.
TEST_F(CustomConvertDlgTest, DisabledBoxesKeepTheCallersValuesThroughOk)
{
    m_dialog.m_bSensors = m_dialog.m_bAmplitude = true;
    m_dialog.m_bWave = true; // a single-point meter clears it
    Open(0);
    EXPECT_FALSE(Box(IDC_CONVERT_SENSORS)->isEnabled());
    EXPECT_TRUE(Box(IDC_CONVERT_SENSORS)->isChecked());
    Box(IDC_CONVERT_HEADER)->setChecked(true);
    Edit(IDC_CONVERT_DELIMITER)->setText(",");
    ASSERT_TRUE(m_dialog.OnOK());
    EXPECT_TRUE(m_dialog.m_bSensors && m_dialog.m_bAmplitude && m_dialog.m_bHeader);
    EXPECT_FALSE(m_dialog.m_bWave);
    EXPECT_EQ(m_dialog.m_strDelimiter, ",");
}

// A zero date with valid status is different from an empty one: it turns the date fields off, and
// OnOK must hand back zero with the status still valid.
TEST_F(CustomConvertDlgTest, ZeroDatesSwitchTheWindowOffAndStayZero)
{
    m_dialog.m_from = m_dialog.m_to = base::OleDateTime{0.0, true};
    Open(2);
    EXPECT_FALSE(Edit(IDC_CONVERT_FROM)->isEnabled());
    EXPECT_FALSE(Edit(IDC_CONVERT_TO)->isEnabled());
    ASSERT_TRUE(m_dialog.OnOK());
    EXPECT_TRUE(m_dialog.m_from.valid);
    EXPECT_EQ(m_dialog.m_from.date, 0.0);
    EXPECT_EQ(m_dialog.m_to.date, 0.0);
}

TEST_F(CustomConvertDlgTest, TheWaveProfilerShowsItsBoxesOnlyWithTheWaveOption)
{
    // Set so that the test can tell whether a hidden box loses the caller's value on OK.
    m_dialog.m_bQhrm = true;
    Open(3);
    EXPECT_TRUE(Box(IDC_CONVERT_QHRM)->isHidden());
    EXPECT_TRUE(Box(IDC_CONVERT_WAVE_SPECTRUM)->isHidden());
    ASSERT_TRUE(m_dialog.OnOK());
    EXPECT_TRUE(m_dialog.m_bQhrm);

    // Opening the same dialog again must bring the box back, so hiding it is not permanent.
    m_host.m_switches.waveProcessing = true;
    Open(3);
    EXPECT_FALSE(Box(IDC_CONVERT_QHRM)->isHidden());
    EXPECT_EQ(Box(IDC_CONVERT_QHRM)->text(), "QHRM");
}

// Type 6 has no date range: the To field gives way to a disabled text, and the box that reads QHRM
// for type 3 is labelled QEL here.
TEST_F(CustomConvertDlgTest, TheLaboratoryVelocimeterConvertsAllData)
{
    Open(6);
    EXPECT_FALSE(Edit(IDC_CONVERT_FROM)->isEnabled());
    EXPECT_TRUE(Edit(IDC_CONVERT_TO)->isHidden());
    EXPECT_FALSE(Edit(IDC_CONVERT_ALL_DATA)->isHidden());
    EXPECT_FALSE(Edit(IDC_CONVERT_ALL_DATA)->isEnabled());
    EXPECT_EQ(Edit(IDC_CONVERT_ALL_DATA)->text(), "N/A (all data)");
    EXPECT_EQ(Box(IDC_CONVERT_QHRM)->text(), "QEL");
    EXPECT_TRUE(Box(IDC_CONVERT_QHRM)->isEnabled());
    EXPECT_TRUE(Box(IDC_CONVERT_WAVE_SPECTRUM)->isHidden());
    EXPECT_TRUE(platform::testkit::SaveScreenshot(m_dialog, "CustomConvertDlg-lab"));
}

TEST_F(CustomConvertDlgTest, ADateThatDoesNotReadKeepsTheDialogOpen)
{
    Open(2);
    const base::OleDateTime before = m_dialog.m_from;
    // Changes a second option, so that the last check can show a refused OK stores nothing, not
    // even the fields that read well.
    Box(IDC_CONVERT_HEADER)->setChecked(true);
    Edit(IDC_CONVERT_FROM)->setText("not a date");
    EXPECT_FALSE(m_dialog.OnOK());
    ASSERT_EQ(m_prompt.Asked().size(), 1u);
    EXPECT_EQ(m_prompt.Asked()[0].text, "Enter a date and/or time.");
    EXPECT_EQ(m_dialog.m_from.date, before.date);
    EXPECT_FALSE(m_dialog.m_bHeader);
}

TEST_F(CustomConvertDlgTest, DatesReadBackAsShown)
{
    // The half day is 12:00:00 and 61 of a day's 86400 seconds add 00:01:01. The comparison allows
    // 1e-9 day, under a tenth of a millisecond, for rounding on the way through text.
    base::OleDateTime date{46009.5 + 61.0 / 86400, true}; // 18.12.2025 12:01:01
    m_dialog.m_from = date;
    Open(2);
    ASSERT_TRUE(m_dialog.OnOK());
    EXPECT_NEAR(m_dialog.m_from.date, date.date, 1e-9);
    base::OleDateTime empty;
    ASSERT_TRUE(datafiles::ParseDateTimeText("", empty));
    EXPECT_FALSE(empty.valid);
}

TEST_F(CustomConvertDlgTest, AnalogScalingIsEditedOnlyWhenCheckedAndTakenOnlyOnOk)
{
    int runs = 0;
    bool accept = false;
    m_dialog.m_runAnalogScaling = [&](std::array<datafiles::AnalogScalingSetting, 2>& scaling) {
        ++runs;
        EXPECT_EQ(scaling[0].label, "Analog In1");
        scaling[0].offset = 2.5;
        scaling[1].conversion = 1;
        return accept;
    };
    Open(2);
    // Cancelling the editor leaves the box checked, so the next click unchecks it, and a third
    // click is needed to open the editor again.
    Box(IDC_CONVERT_ANALOG_SCALING)->click(); // checked: cancelled
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Box(IDC_CONVERT_ANALOG_SCALING)->isChecked());
    EXPECT_EQ(m_host.m_scalingWrites, 0);
    EXPECT_EQ(m_host.m_scaling[0].offset, 0.0);

    Box(IDC_CONVERT_ANALOG_SCALING)->click(); // unchecked: nothing opens
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(Box(IDC_CONVERT_ANALOG_SCALING)->isChecked());

    accept = true;
    Box(IDC_CONVERT_ANALOG_SCALING)->click();
    EXPECT_EQ(runs, 2);
    // Two runs but one write: the accepted run alone reaches the host, in its scaling settings and
    // in the conversion of the second input.
    EXPECT_EQ(m_host.m_scalingWrites, 1);
    EXPECT_EQ(m_host.m_scaling[0].offset, 2.5);
    EXPECT_EQ(m_host.m_inputs[1].m_conversion, 1);
}

} // namespace
