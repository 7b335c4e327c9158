/*
 * Drives the dialog through its own Qt controls and checks which values its OK handler accepts.
 * Each test builds a ZunDialog, which sets the members and then initialises the dialog, types into
 * controls found by number, calls OnOK and reads the members back. The scripted prompt records the
 * messages a refusal raises, so no message box waits for a user.
 */
#include "records/ui/ZunProcessingDlg.h"

#include "platform/Prompt.h"
#include "platform/qt/UpDown.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Type and object name must both match, so id 1278 finds the QLineEdit named "1278".
QLineEdit* Edit(QWidget& dialog, int id)
{
    return dialog.findChild<QLineEdit*>(QString::number(id));
}

struct ZunDialog {
    explicit ZunDialog(int cells, int cellNumber)
    {
        dialog.SetPrompt(&prompt);
        // The members come before OnInitDialog, which takes the controls' starting values and the
        // arrows' limits from them.
        dialog.m_nCells = cells;
        dialog.m_nCellNumber = cellNumber;
        dialog.m_nWarningLevel = 50;
        dialog.m_nAverageInterval = 600;
        dialog.OnInitDialog();
    }
    QApplication& app = TestApp(); // before any widget
    // Declared before the dialog and so destroyed after it: the dialog holds a pointer to it.
    platform::ScriptedPrompt prompt;
    CZunProcessingDlg dialog;
};

} // namespace

TEST(CZunProcessingDlg, TheCellArrowsStopAtThePlansCellsWhileTheEditTakesUpTo128)
{
    ZunDialog z(20, 19);
    platform::CUpDown* spin = z.dialog.CellSpin();
    EXPECT_EQ(spin->Minimum(), 1);
    EXPECT_EQ(spin->Maximum(), 20);
    spin->Step(1);
    // From 19 the first step reaches 20 and the second stays there.
    spin->Step(1);
    EXPECT_EQ(Edit(z.dialog, resources::IDC_ZUN_CELL)->text(), "20");

    Edit(z.dialog, resources::IDC_ZUN_CELL)->setText("128");
    ASSERT_TRUE(z.dialog.OnOK());
    EXPECT_EQ(z.dialog.m_nCellNumber, 128);
    EXPECT_TRUE(z.prompt.Asked().empty());
    EXPECT_EQ(z.dialog.WarningSpin()->Maximum(), 100);
}

TEST(CZunProcessingDlg, OkRefusesValuesOutOfRangeAndKeepsTheMembers)
{
    struct Case {
        int id;
        const char* text;
    };
    // 101 and 129 lie one past the warning arrows' maximum and the cell number accepted above.
    const Case cases[] = {
        {resources::IDC_ZUN_WARNING, "101"},     {resources::IDC_ZUN_WARNING, "-1"},
        {resources::IDC_ZUN_CELL, "129"},        {resources::IDC_ZUN_AVERAGE, "32768"},
        {resources::IDC_ZUN_NORM_SPEED, "fast"},
    };
    for (const Case& c : cases) {
        // A fresh dialog per case keeps the prompt count at one.
        ZunDialog z(20, 3);
        Edit(z.dialog, c.id)->setText(c.text);
        EXPECT_FALSE(z.dialog.OnOK()) << c.text;
        EXPECT_EQ(z.prompt.Asked().size(), 1u) << c.text;
        EXPECT_EQ(z.dialog.m_nWarningLevel, 50);
        EXPECT_EQ(z.dialog.m_nCellNumber, 3);
    }
}

TEST(CZunProcessingDlg, OkReadsEveryControl)
{
    ZunDialog z(20, 1);
    Edit(z.dialog, resources::IDC_ZUN_NORM_SPEED)->setText("2.5");
    Edit(z.dialog, resources::IDC_ZUN_LOAD_FACTOR)->setText("0.25");
    Edit(z.dialog, resources::IDC_ZUN_LOAD_OFFSET)->setText("-3");
    z.dialog.findChild<QRadioButton*>(QString::number(resources::IDC_ZUN_SW_SENSOR))->setChecked(true);
    z.dialog.findChild<QCheckBox*>(QString::number(resources::IDC_ZUN_TILT))->setChecked(true);
    ASSERT_TRUE(z.dialog.OnOK());
    EXPECT_DOUBLE_EQ(z.dialog.m_dNormWaterSpeed, 2.5);
    EXPECT_DOUBLE_EQ(z.dialog.m_dLoadFactor, 0.25);
    EXPECT_DOUBLE_EQ(z.dialog.m_dLoadOffset, -3.0);
    EXPECT_EQ(z.dialog.m_nSpeedSource, 1);
    EXPECT_TRUE(z.dialog.m_bTiltCompensate);
    EXPECT_FALSE(z.dialog.m_bTwoBeams);
    EXPECT_EQ(z.dialog.m_nAverageInterval, 600u);
    platform::testkit::SaveScreenshot(z.dialog, "zun-processing");
}
