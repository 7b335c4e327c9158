/*
 * Checks the deployment log view, the clock dialog and the start-recorder dialog by driving real
 * Qt widgets and reading back what they show. The LogView fixture owns one view, which its tests
 * feed with text or drive through menu actions. The dialog tests build their own dialog, may
 * preset its public members, and call OnInitDialog to carry those into the controls. Where a test
 * goes on to OnOK, the edited controls are carried back into the members. Menu actions and
 * controls are looked up by numeric id, which is their Qt object name.
 */
#include "app/DeployView.h"
#include "app/online/OnlineDialogs.h"

#include "base/SystemTime.h"
#include "platform/Prompt.h"
#include "platform/qt/QtFont.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace app {
namespace {

class LogView : public testing::Test {
protected:
    QString Shown() const { return view.toPlainText(); }
    QAction* Action(int id) const { return view.ContextMenu()->findChild<QAction*>(QString::number(id)); }

    // Members are built in declaration order, and Qt needs a QApplication before any widget can be
    // constructed.
    QApplication& app = TestApp(); // before the view
    CDeployView view;
};

TEST_F(LogView, ControlCharactersAndLineBreaks)
{
    struct Case {
        std::string text;
        QString shown;
    };
    const Case cases[] = {
        {"a\x06z\x15", QString("a") + QChar(0x00B6) + "z" + QChar(0x00A7)},
        {"tab\tkept", "tab\tkept"},
        {"bell\x07", "bell."},
        {"one\r\ntwo\n", "one\ntwo"},
        {"ab\bc", "ac"},
    };
    // One view serves all the cases, so it is cleared first; otherwise each result would carry the
    // text of the case before.
    for (const Case& c : cases) {
        view.OnClear();
        view.AppendText(c.text, 0x0000FF);
        EXPECT_EQ(Shown(), c.shown) << c.text;
    }
}

TEST_F(LogView, LeadingBackspacesReplaceWhatTheViewShows)
{
    view.AppendText("12345", 0);
    // Two backspaces reach back into the earlier append: "12345" loses "45", then "XY" follows
    // "123".
    view.AppendText("\b\bXY", 0);
    EXPECT_EQ(Shown(), "123XY");
    view.AppendText(std::string(20, '\b') + "new", 0); // more than there is: all of it
    EXPECT_EQ(Shown(), "new");
}

TEST_F(LogView, TheLimitTrimsFromTheFront)
{
    view.SetTextLimit(40);
    // Six lines of seven characters make 42, and "last" brings the input to 46, so a limit of 40
    // must drop something from the front.
    for (int i = 0; i < 6; ++i)
        view.AppendText("line " + std::to_string(i) + "\r", 0);
    view.AppendText("last", 0);
    EXPECT_LT(Shown().size(), 40);
    EXPECT_TRUE(Shown().endsWith("last"));
    EXPECT_FALSE(Shown().contains("line 0"));
}

TEST_F(LogView, ContextMenuCopiesClearsAndPassesTheLogCommands)
{
    view.AppendText("copied text", 0);
    view.selectAll();
    Action(32851)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "copied text");
    int cleared = 0, formats = 0;
    view.m_onClearLogFile = [&] { ++cleared; };
    view.m_onFormat = [&] { ++formats; };
    // Three commands fire but each counter must end at 1, so neither callback may run twice.
    Action(32852)->trigger();
    Action(32856)->trigger();
    Action(32855)->trigger();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(formats, 1);
    Action(32853)->trigger();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(view.ContextMenu()->objectName(), "192");
}

TEST_F(LogView, TheFontSettingSetsTheViewsFont)
{
    platform::LogFont lf;
    // A negative height gives the character height in pixels, so -13 must come back as a pixel
    // size of 13.
    lf.height = -13;
    lf.weight = 700;
    lf.italic = 1;
    lf.faceName = "DejaVu Sans Mono";
    view.SetViewFont(lf);
    EXPECT_EQ(view.font().pixelSize(), 13);
    EXPECT_TRUE(view.font().bold());
    EXPECT_TRUE(view.font().italic());
    EXPECT_EQ(platform::ToLogFont(view.font()).weight, 700);

    view.SetViewFont(platform::LogFont{}); // no face name: the font stays
    EXPECT_EQ(view.font().pixelSize(), 13);
    view.AppendText("2026-12-19 06:05:04 - ID ok\r\n", 0x800000);
    view.resize(400, 120);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(view, "LogView"));
}

class ClockDialog : public testing::Test {
protected:
    // The tests create their dialogs in the test body, so starting the application here is early
    // enough.
    void SetUp() override { TestApp(); }
    template <class W> W* Control(QWidget& dialog, int id) { return dialog.findChild<W*>(QString::number(id)); }
};

TEST_F(ClockDialog, ThePcTimeBoxControlsThePickersAndDeploymentAsksYesNo)
{
    CSetClockDlg dialog;
    // The third field is the day of the week, left at 0 here; the date reads 4 July 2025,
    // 10:20:30.
    base::SYSTEMTIME t{2025, 7, 0, 4, 10, 20, 30, 0};
    base::SystemTimeToOleDate(t, dialog.m_date);
    // Must be set before OnInitDialog, which the test expects to caption the buttons Yes and No.
    dialog.m_bForDeployment = true;
    dialog.OnInitDialog();
    auto* date = Control<QDateEdit>(dialog, 1028);
    auto* time = Control<QTimeEdit>(dialog, 1031);
    auto* pcTime = Control<QCheckBox>(dialog, 1137);
    // findChild gives null for a missing id or a wrong widget type, so the test stops here before
    // using the pointers.
    ASSERT_TRUE(date && time && pcTime);
    EXPECT_EQ(date->date(), QDate(2025, 7, 4));
    EXPECT_EQ(time->time(), QTime(10, 20, 30));
    EXPECT_TRUE(pcTime->isChecked());
    EXPECT_FALSE(date->isEnabled() || time->isEnabled());
    EXPECT_EQ(Control<QPushButton>(dialog, 1)->text(), "Yes");
    EXPECT_EQ(Control<QPushButton>(dialog, 2)->text(), "No");
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "SetClockDlg"));

    // Unticking the box hands the time over to the pickers, which were disabled while it was
    // ticked.
    pcTime->click();
    EXPECT_TRUE(date->isEnabled() && time->isEnabled());
    date->setDate(QDate(2030, 1, 2));
    time->setTime(QTime(3, 4, 5));
    dialog.OnOK();
    EXPECT_FALSE(dialog.m_bPcTime);
    base::SYSTEMTIME chosen{};
    ASSERT_TRUE(base::OleDateToSystemTime(dialog.m_date, chosen));
    EXPECT_EQ(chosen.wYear, 2030);
    EXPECT_EQ(chosen.wDay, 2);
    EXPECT_EQ(chosen.wHour, 3);
    EXPECT_EQ(chosen.wSecond, 5);
}

TEST_F(ClockDialog, OnItsOwnTheButtonsAreOkAndCancel)
{
    CSetClockDlg dialog;
    dialog.OnInitDialog();
    // The ampersand marks a keyboard mnemonic and is not part of the visible caption, so it is
    // removed before comparing.
    EXPECT_EQ(Control<QPushButton>(dialog, 1)->text().remove('&'), "OK");
}

TEST_F(ClockDialog, StartWithRecorderTakesNameAndComment)
{
    platform::ScriptedPrompt prompt;
    CStartRecorderDlg dialog(prompt);
    dialog.m_strName = "SITE4";
    dialog.m_strComments = "north";
    dialog.OnInitDialog();
    EXPECT_EQ(Control<QLineEdit>(dialog, 1130)->text(), "SITE4");
    Control<QLineEdit>(dialog, 1128)->setText("south");
    dialog.OnOK();
    EXPECT_EQ(dialog.m_strComments, "south");
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "StartRecorderDlg"));
}

TEST_F(ClockDialog, StartWithRecorderKeepsTheDeploymentNameRules)
{
    platform::ScriptedPrompt prompt;
    CStartRecorderDlg dialog(prompt);
    dialog.OnInitDialog();
    auto* name = Control<QLineEdit>(dialog, 1130);
    // Typed key by key because setText would bypass a validator. The space, slash and colon are
    // dropped, leaving "ABCDEFGH", which is cut to six characters.
    QTest::keyClicks(name, "AB C/D:EFGH");
    QTest::keyClicks(Control<QLineEdit>(dialog, 1128), QString(90, 'x'));
    dialog.OnOK();
    EXPECT_EQ(dialog.m_strName, "ABCDEF");
    EXPECT_EQ(dialog.m_strComments.size(), 80u);
}

} // namespace
} // namespace app
