/*
 * Checks that the small dialog for the temperature axis loads its two ends into the edit fields
 * and takes them back on OK.
 */
#include "displays/calib/ReadingCalibDlg.h"

#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace displays {
namespace {

TEST(TempScalingDlg, TakesBothEndsAsEnteredAndRefusesWhatIsNoNumber)
{
    TestApp();
    CTempScalingDlg dialog;
    dialog.m_max = 40;
    dialog.m_min = -10;
    // Copies the members into the fields, so they must be set before it.
    dialog.LoadControls();
    auto* max = dialog.findChild<QLineEdit*>("1155");
    auto* min = dialog.findChild<QLineEdit*>("1156");
    ASSERT_NE(max, nullptr);
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(max->text(), "40");
    platform::testkit::SaveScreenshot(dialog, "TempScalingDlg");

    max->setText("5");
    min->setText("12.5"); // a minimum above the maximum is taken as it is
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_max, 5);
    EXPECT_EQ(dialog.m_min, 12.5);

    // Text that is no number makes OnOK fail, and m_min keeps the 12.5 accepted before.
    min->setText("warm");
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(dialog.m_min, 12.5);
}

} // namespace
} // namespace displays
