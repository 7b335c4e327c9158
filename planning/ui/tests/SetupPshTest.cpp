/*
 * Runs the whole planning sheet as a window under a Qt application, with typed keys, clicks and
 * focus changes, and checks which values it accepts and the result it closes with. The sheet edits
 * its own copy of the plan, so edits are read through sheet.Plan() while the fixture's plan is the
 * input. Where focus matters, the window is shown and activated before keys are sent. Most sheet
 * tests use the scripted prompt; the one on focus after a message uses real boxes, since a box
 * takes the focus and gives it back. The last tests cover the confirmation dialogs.
 */
#include "planning/ui/SetupPsh.h"
#include "planning/ui/ConfirmDlg.h"
#include "planning/ui/PlanningPageWidget.h"
#include "planning/ui/QuorvelPpg.h"

#include "planning/tests/PlanFixture.h"
#include "platform/Prompt.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace planning;

namespace {

struct Sheet : PlanFixture {
    platform::ScriptedPrompt prompt;
    PlanningOptions options;
    void SetUp() override
    {
        // Comes first because widgets cannot be created without a QApplication.
        TestApp();
        PlanFixture::SetUp();
        plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
        plan.Recalculate();
        g_strConfigMessage.clear();
    }
    // Controls carry their numeric id, written in decimal, as the Qt object name; the result is
    // null when no child of type T has it.
    template <class T> static T* Find(QWidget& parent, int id) { return parent.findChild<T*>(QString::number(id)); }
    // Types into an edit of the active page as a user would, leaving the focus there.
    static void Type(CSetupPsh& sheet, int id, const QString& text)
    {
        auto* edit = Find<QLineEdit>(sheet.PageWidget(sheet.ActivePage()), id);
        // A fatal assertion leaves this helper only. The calling test goes on, and its later
        // checks fail as well.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // With the old text selected, the first key replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// The program's own message boxes, each closed by its OK a moment after it
// shows, as a person would; the texts are noted.
struct BoxPrompt final : platform::Prompt {
    using Prompt::Ask;
    int Ask(const platform::PromptRequest& request) override
    {
        texts.push_back(request.text);
        // The box blocks inside Ask in an event loop of its own, so the click has to come from a
        // timer that was started beforehand.
        auto* poll = new QTimer;
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(poll, &QTimer::timeout, [poll, waited] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Keeps polling until a box is up, but for ten seconds at most, so that the timer does
            // not go on for ever.
            if (!box && waited->elapsed() < 10000)
                return;
            // Deletion is deferred because this code runs inside the timer's own signal.
            poll->deleteLater();
            if (box)
                box->button(QMessageBox::Ok)->click();
        });
        poll->start(10);
        return platform::QtPrompt().Ask(request);
    }
    std::vector<std::string> texts;
};

} // namespace

// Leaving a field by a click can run two checks, one as the focus goes and one as the page is
// left. They must add up to a single message, with the user back in the field and the text
// selected for retyping.
TEST_F(Sheet, OneWrongValueGivesOneMessageAndKeepsItsFieldFocusedAndSelected)
{
    struct Case {
        const char* page;
        int id;
        const char* text;
        bool byOk; // else by a click on the next tab
        const char* message;
    };
    // The values fail at different stages: 0 is outside the edit's own range and abc is no number,
    // while 97 is within the edit's 1 to 128 but over the limit of 96 for this plan.
    const Case cases[] = {
        {"Standard", CQuorvelPpg::IDC_PROFILE_INTERVAL, "0", false, "Please enter an integer between 1 and 65535."},
        {"Standard", CQuorvelPpg::IDC_PROFILE_INTERVAL, "0", true, "Please enter an integer between 1 and 65535."},
        {"Advanced", 1129, "abc", false, "Please enter a number."},
        {"Standard", CQuorvelPpg::IDC_CELLS, "97", false, "The maximum number of cells is 96."},
        {"Standard", CQuorvelPpg::IDC_CELLS, "97", true, "The maximum number of cells is 96."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.byOk ? " by OK" : " by a tab"));
        BoxPrompt boxes;
        plan.Set(kUseAdvanced, std::string(c.page) == "Advanced" ? 1 : 0); // its fields are editable only so
        CSetupPsh sheet(plan, boxes, options);
        sheet.show();
        // Qt reports a focus widget for the application only while one of its windows is active.
        QApplication::setActiveWindow(&sheet);
        const int page = sheet.FindPage(c.page);
        ASSERT_TRUE(sheet.SetActivePage(page));
        Type(sheet, c.id, c.text);
        auto* tabs = sheet.findChild<QTabBar*>();
        if (c.byOk)
            QTest::mouseClick(Find<QPushButton>(sheet, kIdOk), Qt::LeftButton);
        else
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page + 1).center());
        // Lets queued events run first, so that a late second message is counted too.
        QApplication::processEvents();
        // The whole list is compared, so a repeated message fails as surely as a missing one.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.ActivePage(), page);
        // The tab bar is separate from the page stack and may have moved with the click; after a
        // refusal it has to agree with the page again.
        EXPECT_EQ(tabs->currentIndex(), page);
        auto* edit = Find<QLineEdit>(sheet.PageWidget(page), c.id);
        EXPECT_EQ(sheet.focusWidget(), edit); // the focus it has again as the box goes
        EXPECT_EQ(edit->selectedText(), c.text);
        if (c.id == CQuorvelPpg::IDC_CELLS && !c.byOk)
            platform::testkit::SaveScreenshot(sheet, "planning-sheet-one-message");
    }
}

TEST_F(Sheet, OpensOnThePageThePlanFlagsMean)
{
    struct Case {
        int useAdvanced, useHardware;
        bool optionX;
        std::string page;
    };
    // The hardware flag counts only when the option offers that page, and then it wins over the
    // advanced flag. Without the option, flags 1 and 1 open Advanced, and 0 and 1 open Standard.
    const Case cases[] = {{0, 0, false, "Standard"}, {1, 0, false, "Advanced"}, {0, 1, false, "Standard"},
                          {0, 1, true, "Hardware"},  {1, 1, true, "Hardware"},  {1, 1, false, "Advanced"},
                          {1, 0, true, "Advanced"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + (c.optionX ? " with x" : ""));
        plan.Set(kUseAdvanced, c.useAdvanced);
        plan.Set(kUseHardware, c.useHardware);
        options.hardware = c.optionX;
        CSetupPsh sheet(plan, prompt, options);
        // The hardware option adds two pages to the usual three.
        EXPECT_EQ(sheet.PageCount(), c.optionX ? 5 : 3);
        EXPECT_EQ(sheet.Page(sheet.ActivePage()).Title(), c.page);
    }
}

TEST_F(Sheet, ReturnInAFieldAppliesAndKeepsTheSheetOpenReturnOnOkCloses)
{
    CSetupPsh sheet(plan, prompt, options);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    Type(sheet, CQuorvelPpg::IDC_PROFILE_INTERVAL, "1200");
    // Sent to whatever has the focus, here the edit just typed into. Return must apply the value
    // without triggering OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Plan()[kProfileInterval], 1200);
    EXPECT_EQ(plan[kProfileInterval] == 1200, false); // the document's plan is the caller's business

    auto* ok = Find<QPushButton>(sheet, kIdOk);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    // The same key closes the sheet once the focus is on OK.
    EXPECT_EQ(sheet.result(), kIdOk);
}

TEST_F(Sheet, ARejectedValueKeepsThePageAndShowsItsText)
{
    CSetupPsh sheet(plan, prompt, options);
    sheet.show();
    Type(sheet, CQuorvelPpg::IDC_CELLS, "97");
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.ActivePage(), 0);
    ASSERT_FALSE(prompt.Asked().empty());
    EXPECT_EQ(prompt.Asked().back().text, "The maximum number of cells is 96.");
    // The refusal has already shown its text; if it stayed here, the next commit would show it a
    // second time.
    EXPECT_TRUE(g_strConfigMessage.empty());

    sheet.Press(kIdOk);
    EXPECT_TRUE(sheet.isVisible()); // OK runs the same check
}

TEST_F(Sheet, CorrectionsAreShownOnceWhenTheUserCommits)
{
    CSetupPsh sheet(plan, prompt, options);
    sheet.show();
    // a cell size under the band's comfortable minimum: corrected with a warning
    Type(sheet, CQuorvelPpg::IDC_CELL_SIZE, "0.40");
    // Later checks count from here, so only prompts after the typing matter.
    const size_t before = prompt.Asked().size();
    Find<QLineEdit>(sheet.PageWidget(0), CQuorvelPpg::IDC_CELLS)->setFocus(); // focus-out applies
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(prompt.Asked().size(), before); // a plain change of tab shows nothing
    ASSERT_FALSE(g_strConfigMessage.empty());
    // Copied, because OK empties the global once it has shown the text.
    const std::string message = g_strConfigMessage;

    sheet.Press(kIdOk);
    // The correction made earlier appears now, once, and does not stop the sheet from closing.
    ASSERT_EQ(prompt.Asked().size(), before + 1);
    EXPECT_EQ(prompt.Asked().back().text, message);
    EXPECT_TRUE(g_strConfigMessage.empty());
    EXPECT_EQ(sheet.result(), kIdOk);
}

TEST_F(Sheet, CancelAppliesNothingOnTheWayOut)
{
    CSetupPsh sheet(plan, prompt, options);
    auto& page = sheet.Page(0);
    const int cells = sheet.Plan()[kCells];
    // Puts the text into the page without any event, as an edit not yet applied.
    page.SetText(CQuorvelPpg::IDC_CELLS, std::to_string(cells + 3));
    sheet.Press(kIdCancel);
    // A loss of focus would normally store the text. After Cancel the page has to ignore it, or a
    // cancelled edit would still reach the plan.
    page.OnEditKillFocus(CQuorvelPpg::IDC_CELLS); // the focus leaving as the sheet closes
    EXPECT_EQ(sheet.Plan()[kCells], cells);
    // The dialog result is 0, not the id of the Cancel button.
    EXPECT_EQ(sheet.result(), 0);
}

TEST_F(Sheet, ApplyButtonFollowsTheModifiedMark)
{
    CSetupPsh sheet(plan, prompt, options);
    sheet.show();
    auto* apply = Find<QPushButton>(sheet, kIdApply);
    EXPECT_FALSE(apply->isEnabled());
    Type(sheet, CQuorvelPpg::IDC_PROFILE_INTERVAL, "900");
    // Enabled by the typing alone, before the focus leaves the field.
    EXPECT_TRUE(apply->isEnabled());
    sheet.Press(kIdApply);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Plan()[kProfileInterval], 900);
    // Update stays disabled until the caller asks for it through EnableUpdate.
    EXPECT_FALSE(Find<QPushButton>(sheet, kIdUpdate)->isEnabled());
}

TEST_F(Sheet, UpdateClosesThroughTheLeaveCheckWithItsOwnResult)
{
    CSetupPsh sheet(plan, prompt, options);
    sheet.EnableUpdate(true);
    sheet.show();
    Type(sheet, CQuorvelPpg::IDC_CELLS, "97");
    // Update goes through the same leave check as OK: 97 cells keep the sheet open, 30 let it
    // close with a result that the caller can tell from OK.
    Find<QPushButton>(sheet, kIdUpdate)->click();
    EXPECT_TRUE(sheet.isVisible()); // refused: the page's text was shown
    Type(sheet, CQuorvelPpg::IDC_CELLS, "30");
    Find<QPushButton>(sheet, kIdUpdate)->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), kIdUpdate);
    EXPECT_EQ(sheet.Plan()[kCells], 30);
}

TEST_F(Sheet, EveryPageHasAPicture)
{
    options.hardware = true;
    plan.Set(kZCell, 1);
    CSetupPsh sheet(plan, prompt, options);
    sheet.resize(900, 640);
    sheet.show();
    for (int i = 0; i < sheet.PageCount(); ++i) {
        // Each switch passes the current page's leave check, so the plan has to be acceptable on
        // every page for the loop to finish.
        ASSERT_TRUE(sheet.SetActivePage(i));
        QString name = QString::fromStdString("planning-" + sheet.Page(i).Title()).replace(' ', '-');
        // A slash in a title would be taken for a directory in the file name.
        name.remove('/');
        EXPECT_TRUE(platform::testkit::SaveScreenshot(sheet, name));
    }
}

TEST_F(Sheet, ConfirmationIsReadOnlySelectableAndGrowsFromItsCorner)
{
    CConfirmDlg dialog;
    dialog.SetSummary("Name\t\tSITE1\r\nCells\t\t20\r\n");
    dialog.show();
    auto* summary = Find<QPlainTextEdit>(dialog, CConfirmDlg::IDC_SUMMARY);
    EXPECT_TRUE(summary->isReadOnly());
    EXPECT_TRUE(summary->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(Find<QPushButton>(dialog, 1)->text(), "Confirm");
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "confirm-start-deployment"));

    const QSize first = dialog.size();
    auto* ok = Find<QPushButton>(dialog, 1);
    // The distance from the button's top left to the dialog's bottom right corner; it must not
    // change when the dialog grows.
    const QPoint fromCorner = QPoint(first.width(), first.height()) - ok->geometry().topLeft();
    const QSize text = summary->size();
    dialog.resize(first + QSize(120, 80));
    EXPECT_EQ(QPoint(dialog.width(), dialog.height()) - ok->geometry().topLeft(), fromCorner);
    // The text takes up all of the added 120 by 80, and the opening size is also the smallest
    // allowed.
    EXPECT_EQ(summary->size(), text + QSize(120, 80));
    EXPECT_EQ(dialog.minimumSize(), first);
}

TEST_F(Sheet, BrimloweConfirmationShowsDetailsAndKeepsItsOwnAnswer)
{
    CConfirmBLDlg dialog;
    dialog.SetSummary("Start at 12:00");
    dialog.SetDetails("Every setting");
    std::string shown, caption;
    // Stands in for the modal run of the details dialog, which would block the test. It returns
    // Rejected so that the checks below can show that closing the details does not answer the
    // confirmation itself.
    dialog.m_runDetails = [&](QDialog& details) {
        // Valid because the dialog passed in is a CConfirmDlg; the cast does not check it.
        auto& confirm = static_cast<CConfirmDlg&>(details);
        shown = confirm.Summary();
        caption = details.findChild<QPushButton*>("1")->text().toStdString();
        return int(QDialog::Rejected);
    };
    dialog.show();
    EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "confirm-brimlowe-deployment"));
    dialog.ShowDetails();
    EXPECT_EQ(shown, "Every setting");
    EXPECT_EQ(caption, "Ok");
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
