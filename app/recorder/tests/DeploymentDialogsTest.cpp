/*
 * Drives the deployment and SDI-12 dialogs through their widgets, with no instrument, and checks
 * what they give back. A dialog test fills the widgets by OnInitDialog or show, edits them and,
 * where a result is wanted, calls OnOK before it reads the choice or the members. A scripted
 * prompt collects the refusals as text. One test calls the output and start time rules directly.
 * TestApp() runs before a dialog is made, as Qt widgets need an application object.
 */
#include "app/DeploymentChoice.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/recorder/StartSDI12Dlg.h"

#include "app/QtOleDate.h"
#include "base/SystemTime.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace app {
namespace {

// Relies on each control's object name being its number in decimal; findChild gives null when no
// child has that name and type.
template <typename W> W* Control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

DeploymentChoice Choice()
{
    DeploymentChoice c;
    c.name = "SITE4";
    // The CR LF shows whether the line end survives a text edit, which itself works with LF alone.
    c.comment = "first\r\nsecond";
    c.start = ToOleDate(QDate(2026, 12, 19), QTime(9, 1, 0));
    return c;
}

TEST(DeploymentDlg, TheNameTakesSixCharactersAndNoSpace)
{
    TestApp();
    platform::ScriptedPrompt prompt;
    CDeploymentDlg dialog(Choice(), prompt);
    dialog.OnInitDialog();
    auto* name = Control<QLineEdit>(dialog, CDeploymentDlg::IDC_NAME);
    name->clear();
    // Keystrokes go through the field's own limit: the seventh letter, G, is dropped.
    QTest::keyClicks(name, "ABCDEFG");
    EXPECT_EQ(name->text(), "ABCDEF");

    struct Case {
        const char *name, *problem;
    };
    const Case cases[] = {
        {"", "Please enter a deployment name."},
        {"AB CD", "Please enter a valid deployment name."},
        {"A/B", "Please enter a valid deployment name."},
        {"A?", "Please enter a valid deployment name."},
    };
    for (const Case& c : cases) {
        // setText is not held to a validator, so a name that typing might refuse still reaches the
        // check in OnOK.
        name->setText(c.name);
        EXPECT_FALSE(dialog.OnOK()) << c.name;
        EXPECT_EQ(prompt.Asked().back().text, c.problem);
    }
    name->setText("NORTH");
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.Choice().name, "NORTH");
    EXPECT_EQ(dialog.Choice().comment, "first\r\nsecond"); // the plan's line ends kept
}

TEST(DeploymentDlg, StartsAtTheGivenMinuteAndTakesStartNow)
{
    TestApp();
    platform::ScriptedPrompt prompt;
    CDeploymentDlg dialog(Choice(), prompt);
    // Nothing calls OnInitDialog here, so show() has to fill the widgets by itself.
    dialog.show();
    EXPECT_TRUE(Control<QRadioButton>(dialog, CDeploymentDlg::IDC_START_AT)->isChecked());
    EXPECT_EQ(Control<QDateEdit>(dialog, CDeploymentDlg::IDC_DATE)->date(), QDate(2026, 12, 19));
    EXPECT_EQ(Control<QTimeEdit>(dialog, CDeploymentDlg::IDC_TIME)->time(), QTime(9, 1, 0));
    platform::testkit::SaveScreenshot(dialog, "deployment_154");
    Control<QRadioButton>(dialog, CDeploymentDlg::IDC_START_NOW)->setChecked(true);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_TRUE(dialog.Choice().startNow);
    // Start now leaves the date as it was, so startNow has to be looked at before start.
    EXPECT_DOUBLE_EQ(dialog.Choice().start, Choice().start);
}

TEST(DeploymentDlg, TheCommentKeepsEightyCharacters)
{
    TestApp();
    platform::ScriptedPrompt prompt;
    CDeploymentDlg dialog(Choice(), prompt);
    dialog.OnInitDialog();
    auto* comments = Control<QPlainTextEdit>(dialog, CDeploymentDlg::IDC_COMMENTS);
    // Set whole, not typed, so the limit must hold at the latest when OnOK reads the text: 100
    // characters go in and 80 come back.
    comments->setPlainText(QString(100, QLatin1Char('x')));
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.Choice().comment, std::string(80, 'x'));
}

TEST(DeploymentDlg, OutputSwitchesFollowTheirRules)
{
    TestApp();
    platform::ScriptedPrompt prompt;
    DeploymentChoice start = Choice();
    // On although neither output that forces it is chosen, so that the first check sees it
    // cleared.
    start.serialOutput = true;
    CDeploymentDlg dialog(start, prompt);
    dialog.show();
    auto* pellvane = Control<QCheckBox>(dialog, CDeploymentDlg::IDC_PELLVANE);
    auto* modem = Control<QCheckBox>(dialog, CDeploymentDlg::IDC_ACOUSTIC_MODEM);
    auto* serial = Control<QCheckBox>(dialog, CDeploymentDlg::IDC_SERIAL_OUTPUT);
    // neither output: serial output free and cleared
    EXPECT_TRUE(serial->isEnabled());
    EXPECT_FALSE(serial->isChecked());

    // click() emits clicked as a user's click does, which setChecked would not.
    pellvane->click();
    EXPECT_TRUE(pellvane->isChecked());
    EXPECT_TRUE(serial->isChecked());
    EXPECT_FALSE(serial->isEnabled());

    // The two outputs exclude each other, while serial output stays on and locked through the
    // change.
    modem->click();
    EXPECT_TRUE(modem->isChecked());
    EXPECT_FALSE(pellvane->isChecked());
    EXPECT_TRUE(serial->isChecked());
    EXPECT_FALSE(serial->isEnabled());

    modem->click();
    EXPECT_FALSE(serial->isChecked());
    EXPECT_TRUE(serial->isEnabled());
}

TEST(DeploymentChoiceRules, UnavailableSwitchesStayAsTheyAre)
{
    DeploymentChoice c;
    c.serialOutput = true;
    c.serialOutputAvailable = false; // forced on by wave streaming
    // The switch reports disabled, yet its tick stays; a free switch would have been cleared with
    // neither output chosen.
    EXPECT_FALSE(ApplyOutputRules(c, 0).serialEnabled);
    EXPECT_TRUE(c.serialOutput);

    // 08:59:30.250 goes up to 09:00:00: seconds and milliseconds are dropped and the minute
    // carries into the hour.
    platform::CivilTime now{2026, 12, 6, 19, 8, 59, 30, 250};
    const double next = NextFullMinute(now);
    base::SYSTEMTIME t{};
    ASSERT_TRUE(base::OleDateToSystemTime(next, t));
    EXPECT_EQ(t.wHour, 9);
    EXPECT_EQ(t.wMinute, 0);
    EXPECT_EQ(t.wSecond, 0);
}

TEST(StartSDI12Dlg, TheAddressIsOneCharacter)
{
    TestApp();
    CStartSDI12Dlg dialog;
    dialog.m_strAddress = "3";
    dialog.m_bRs485 = true;
    dialog.show();
    auto* address = Control<QLineEdit>(dialog, CStartSDI12Dlg::IDC_ADDRESS);
    EXPECT_EQ(address->text(), "3");
    EXPECT_TRUE(Control<QCheckBox>(dialog, CStartSDI12Dlg::IDC_RS485)->isChecked());
    platform::testkit::SaveScreenshot(dialog, "start_sdi12_216");
    address->clear();
    QTest::keyClicks(address, "ab");
    // Called without accept, so the field is read while the dialog stays open.
    dialog.OnOK();
    EXPECT_EQ(dialog.m_strAddress, "a");
}

} // namespace
} // namespace app
