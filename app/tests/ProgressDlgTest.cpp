/*
 * Drives the progress window through its own calls and through the Qt child widgets it shows, then
 * checks texts, position, enabling and cancel requests. TestApp() comes first in each test because
 * Qt needs an application object before any widget exists. Most tests use the window alone; the
 * last one ties it to a link and a simulated instrument, so that a click arrives while a command
 * waits for its reply.
 */
#include "app/ProgressDlg.h"
#include "platform/qt/testkit/TestApp.h"
#include "link/QzComm.h"
#include "platform/Prompt.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimLinks.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The button's object name is its decimal id. findChild gives null when there is no such child and
// callers use the result at once, so they call this only after Create has succeeded.
QPushButton* CancelButton(CProgressDlg& dlg)
{
    return dlg.findChild<QPushButton*>(QString::number(resources::IDC_CANCEL));
}

TEST(ProgressDlg, ShowsWholePercentModuloHundred)
{
    TestApp();
    CProgressDlg dlg;
    // The initial text has spaces that an update does not produce, so " 0 %" can be told from a
    // computed "0%".
    EXPECT_EQ(dlg.PercentText(), " 0 %");
    EXPECT_EQ(dlg.StatusText(), "Status (9600 bps) ...");
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
    struct Case {
        int lower, upper, position;
        const char* shown;
    };
    // The share of the range is shown: (20 - 10) of (30 - 10) is 50%. 150 of 100 wraps to 50%, but
    // exactly 100 stays 100%.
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
    dlg.SetTitle("Data Retrieval");
    dlg.SetStatus("Done");
    dlg.UpdatePercent(100);
    dlg.SetCancelText("OK");
    EXPECT_EQ(CancelButton(dlg)->text(), "OK");
    dlg.Destroy();
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.PercentText(), " 0 %");
    EXPECT_EQ(dlg.StatusText(), "Status (9600 bps) ...");
    // The button is looked up afresh, so nothing rests on a pointer taken before Destroy.
    EXPECT_EQ(CancelButton(dlg)->text(), "Cancel");
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
}

TEST(ProgressDlg, OwnerIsDisabledWhileTheWindowExists)
{
    TestApp();
    QWidget owner;
    owner.show();
    CProgressDlg dlg(&owner);
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(owner.isEnabled());
    // Qt hands a disabled state down to child widgets but not to separate windows, so the dialog
    // still takes clicks.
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
    // close() is refused and counts as a cancel request, just like the button.
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.CheckCancel());
    EXPECT_TRUE(dlg.isVisible());
}

// A command waiting for its reply dispatches the window's events; Cancel
// answered with No keeps the command going, Yes ends it cancelled.
TEST(ProgressDlg, CancelDuringACommandAsksAndNoKeepsGoing)
{
    TestApp();
    struct Case {
        int answer;
        bool ok;
        int cancelled;
    };
    const Case cases[] = {{platform::IDNO, true, 0}, {platform::IDYES, false, 1}};
    for (const auto& c : cases) {
        sim::CSimInstrument instrument;
        sim::CSimPty pty(instrument);
        ASSERT_TRUE(pty.Start());
        instrument.SetReplyDelay(150);
        devlink::CQzComm link;
        ASSERT_TRUE(link.Open(pty.PortName()));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        link.m_commandTimeout = 400;
        CProgressDlg dlg;
        platform::ScriptedPrompt prompt({c.answer});
        link.SetProgress(&dlg);
        link.SetPrompt(&prompt);
        ASSERT_TRUE(dlg.Create(nullptr));
        // The timer needs running events, which GetState dispatches while it waits. The click at
        // 30 ms comes before the reply, delayed by 150, and the reply beats the timeout of 400.
        QTimer::singleShot(30, CancelButton(dlg), &QPushButton::click);
        EXPECT_EQ(link.GetState() == devlink::protocol::kStateCommand, c.ok) << link.GetLastErrorText();
        EXPECT_EQ(link.m_userCancelled, c.cancelled);
        EXPECT_EQ(prompt.Asked().size(), 1u);
        EXPECT_TRUE(dlg.Exists());
        // The dialog and the prompt are declared after the link and so die before it;
        // disconnecting here ends its work while both pointers are valid.
        link.Disconnect();
    }
}

} // namespace
