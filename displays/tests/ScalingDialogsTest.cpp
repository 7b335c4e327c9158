/*
 * Drives the three scaling dialogs as a user would, by finding their controls and editing or
 * clicking them. Members are set first, LoadControls copies them into the controls, and OnOK
 * checks the texts and copies them back, returning false to keep the dialog open. A member set
 * after LoadControls would not reach its control.
 */
#include "displays/ScalingDialogs.h"

#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace displays {
namespace {

using namespace scalingid;

// Each control carries its decimal id as object name. The result is null if no child has both that
// name and the type W, and callers use it unchecked.
template <class W> W* Control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

class ScalingDialogsTest : public ::testing::Test {
protected:
    ScalingDialogsTest() { TestApp(); }
};

TEST_F(ScalingDialogsTest, TheBinRunsOverTheCellsFromZeroWithTheZCell)
{
    struct Case {
        int zCell;
        int min, max;
    };
    // Both ranges hold 20 bins; with the Z-cell the numbering only starts one lower, so the last
    // bin is 20 - 1 = 19.
    for (const Case& c : {Case{1, 0, 19}, Case{0, 1, 20}}) {
        CGraphDlg dialog;
        dialog.m_cells = 20;
        dialog.m_zCell = c.zCell;
        dialog.m_showBinNumber = 1;
        dialog.LoadControls();
        auto* spin = Control<QSpinBox>(dialog, IDC_BIN_SPIN);
        EXPECT_EQ(spin->minimum(), c.min);
        EXPECT_EQ(spin->maximum(), c.max);
    }
}

TEST_F(ScalingDialogsTest, TheGraphDialogShowsOnlyWhatIsAskedAndKeepsTheHiddenBox)
{
    CGraphDlg dialog;
    dialog.m_showTimeSpan = 0;
    dialog.m_applyToAll = 1;
    dialog.m_timeSpan = 30;
    dialog.m_min = -2.5;
    dialog.m_max = 7;
    // Children of a hidden dialog count as invisible whatever their own state, so without this the
    // checks below would pass for the wrong reason.
    dialog.show();
    dialog.LoadControls();
    EXPECT_FALSE(Control<QLineEdit>(dialog, IDC_TIME_SPAN)->isVisible());
    EXPECT_FALSE(Control<QSpinBox>(dialog, IDC_BIN_SPIN)->isVisible());
    EXPECT_FALSE(Control<QCheckBox>(dialog, IDC_LAG2)->isVisible());
    EXPECT_FALSE(Control<QCheckBox>(dialog, IDC_APPLY_ALL)->isVisible());
    Control<QLineEdit>(dialog, IDC_MIN)->setText("-3");
    ASSERT_TRUE(dialog.OnOK());
    // The box was hidden, so OnOK must hand back the caller's value rather than clear it.
    EXPECT_EQ(dialog.m_applyToAll, 1);
    EXPECT_EQ(dialog.m_min, -3);
    // The maximum was not edited and has to survive the trip through its text field.
    EXPECT_EQ(dialog.m_max, 7);
    Control<QLineEdit>(dialog, IDC_MAX)->setText("abc");
    EXPECT_FALSE(dialog.OnOK()) << "a field without a number keeps the dialog open";
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "dialog_graph_scaling"));
}

TEST_F(ScalingDialogsTest, ThePolarDialogRefusesSpansOutsideOneTo65536)
{
    struct Case {
        const char* span;
        bool accepted;
    };
    // Both limits are tested with their nearest neighbours outside. 65536 is accepted and needs 17
    // bits, so the span cannot be kept in a 16-bit type.
    for (const Case& c : {Case{"0", false}, Case{"65537", false}, Case{"1", true}, Case{"65536", true}}) {
        SCOPED_TRACE(c.span);
        CPolarDlg dialog;
        dialog.m_showTimeSpan = 0; // hidden, and still checked
        dialog.LoadControls();
        Control<QLineEdit>(dialog, IDC_TIME_SPAN)->setText(c.span);
        EXPECT_EQ(dialog.OnOK(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(dialog.LastError(), "Please enter an integer between 1 and 65536.");
        }
    }
}

TEST_F(ScalingDialogsTest, AutoMakesTheLimitsReadOnlyAtOnce)
{
    CPolarDlg dialog;
    dialog.m_automatic = 1;
    dialog.m_showTimeSpan = 1;
    dialog.show();
    dialog.LoadControls();
    auto* max = Control<QLineEdit>(dialog, IDC_POLAR_MAX);
    EXPECT_TRUE(max->isReadOnly());
    // click() toggles the box and sends its signals, as a mouse click would. The limits and
    // m_automatic change at once, without OnOK.
    Control<QCheckBox>(dialog, IDC_AUTO)->click();
    EXPECT_FALSE(max->isReadOnly());
    EXPECT_EQ(dialog.m_automatic, 0);
    EXPECT_TRUE(Control<QLineEdit>(dialog, IDC_TIME_SPAN)->isVisible());
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "dialog_polar_scaling"));
}

TEST_F(ScalingDialogsTest, TheCalibrationRangeIsExchanged)
{
    CCalScalingDlg dialog;
    dialog.m_value = 2.5;
    dialog.LoadControls();
    auto* edit = Control<QLineEdit>(dialog, IDC_CAL_RANGE);
    EXPECT_EQ(edit->text(), "2.5");
    // A negative range is accepted, so this field has no lower limit at zero.
    edit->setText("-40");
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_value, -40);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "dialog_cal_scaling"));
}

} // namespace
} // namespace displays
