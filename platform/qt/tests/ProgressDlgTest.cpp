/*
 * Drives the progress window through its public calls and its child widgets, and checks the texts,
 * the bar position, the owner's state and the cancel request. The window comes and goes with
 * Create and Destroy while the CProgressDlg object stays, so several tests look at what survives
 * between the two.
 */
#include "platform/qt/ProgressDlg.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::CProgressDlg;

QPushButton* CancelButton(CProgressDlg& dlg)
{
    // Child widgets carry their decimal resource id as object name.
    return dlg.findChild<QPushButton*>(QString::number(resources::IDC_CANCEL));
}

TEST(ProgressDlg, ShowsWholePercentModuloHundred)
{
    TestApp();
    CProgressDlg dlg;
    // The initial texts can be read before any window exists, and differ in form from later ones:
    // " 0 %" against "0%".
    EXPECT_EQ(dlg.PercentText(), " 0 %");
    EXPECT_EQ(dlg.StatusText(), "Status (9600 bps) ...");
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
    struct Case {
        int lower, upper, position;
        const char* shown;
    };
    // The share of the range is taken in whole percent: 20 in 10 to 30 gives 10 * 100 / 20 = 50.
    // Past the end it wraps, so 150 of 100 shows 50%, but exactly 100 stays 100%.
    const Case cases[] = {
        {0, 100, 0, "0%"},    {0, 100, 37, "37%"}, {0, 100, 99, "99%"}, {0, 100, 100, "100%"},
        {0, 100, 150, "50%"}, {10, 30, 20, "50%"}, {5, 5, 5, "0%"}, // equal bounds divide by nothing
    };
    for (const auto& c : cases) {
        dlg.SetRange(c.lower, c.upper);
        dlg.UpdatePercent(c.position);
        EXPECT_EQ(dlg.PercentText(), c.shown) << c.position;
    }
    auto* percent = dlg.findChild<QLabel*>(QString::number(resources::IDC_PROGRESS_PERCENT));
    ASSERT_NE(percent, nullptr);
    // The label still shows the last row, the one with equal bounds.
    EXPECT_EQ(percent->text(), "0%");
    dlg.Destroy();
    dlg.UpdatePercent(37);
    EXPECT_EQ(dlg.PercentText(), "0%"); // no window, no update
}

// The link puts the bar to its end with a position far past the range.
TEST(ProgressDlg, PositionsOutsideTheRangeStopAtItsEnds)
{
    TestApp();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.SetRange(0, 10);
    struct Case {
        int position, held;
    };
    // Unlike the percent text, the bar's position does not wrap: 1 << 30 is held at 10 and -5 at
    // 0.
    const Case cases[] = {{4, 4}, {1 << 30, 10}, {-5, 0}, {10, 10}};
    for (const auto& c : cases) {
        dlg.SetPos(c.position);
        EXPECT_EQ(dlg.GetPos(), c.held) << c.position;
    }
}

// Each operation gets a fresh window: nothing the last one showed is left.
TEST(ProgressDlg, ANewWindowStartsFromItsInitialTexts)
{
    TestApp();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    // Changes every text that is checked again after the second Create.
    dlg.SetTitle("Data Retrieval");
    dlg.SetStatus("Done");
    dlg.UpdatePercent(100);
    dlg.SetCancelText("OK");
    EXPECT_EQ(CancelButton(dlg)->text(), "OK");
    dlg.Destroy();
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.PercentText(), " 0 %");
    EXPECT_EQ(dlg.StatusText(), "Status (9600 bps) ...");
    EXPECT_EQ(CancelButton(dlg)->text(), "Cancel");
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
}

TEST(ProgressDlg, OwnerIsDisabledWhileTheWindowExists)
{
    TestApp();
    QWidget owner;
    owner.show();
    CProgressDlg dlg(&owner);
    // Without an argument, Create takes the owner given to the constructor.
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    dlg.Destroy();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dlg.Exists());
}

TEST(ProgressDlg, CancelOnlyRequestsAndAsksEachTime)
{
    TestApp();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_FALSE(dlg.CheckCancel());
    CancelButton(dlg)->click();
    EXPECT_TRUE(dlg.CheckCancel());
    EXPECT_FALSE(dlg.CheckCancel()); // the request is taken once
    EXPECT_TRUE(dlg.isVisible());
    // close() returns false because the window refuses to close; like the button, it only leaves a
    // request for CheckCancel to take.
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.CheckCancel());
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
