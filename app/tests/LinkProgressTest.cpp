/*
 * Checks that Cancel in a progress window works while a link command waits for its reply, and that
 * the answer to the resulting question decides the command's outcome. Each case builds its own
 * instrument, link, window and prompt with one scripted answer.
 */
#include "link/QzComm.h"
#include "platform/Prompt.h"
#include "platform/qt/ProgressDlg.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimLinks.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::CProgressDlg;

// The button is found by its resource id in decimal as object name; the result is null until
// Create has made it.
QPushButton* CancelButton(CProgressDlg& dlg)
{
    return dlg.findChild<QPushButton*>(QString::number(resources::IDC_CANCEL));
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
        // The click at 30 ms falls within the reply delay of 150, and that delay within this
        // timeout, so after No the reply still arrives in time.
        link.m_commandTimeout = 400;
        CProgressDlg dlg;
        platform::ScriptedPrompt prompt({c.answer});
        link.SetProgress(&dlg);
        link.SetPrompt(&prompt);
        ASSERT_TRUE(dlg.Create(nullptr));
        QTimer::singleShot(30, CancelButton(dlg), &QPushButton::click);
        EXPECT_EQ(link.GetState() == devlink::protocol::kStateCommand, c.ok) << link.GetLastErrorText();
        EXPECT_EQ(link.m_userCancelled, c.cancelled);
        EXPECT_EQ(prompt.Asked().size(), 1u);
        EXPECT_TRUE(dlg.Exists());
        link.Disconnect();
    }
}

} // namespace
