/*
 * Checks the deployment dialog by calling OnInitDialog directly: its controls are found by id,
 * changed or clicked as a user would, and the texts and members read back. Each test builds its
 * own DialogOnTest, whose scripted UTC text is easy to tell from the local time.
 */
#include "app/companion/BrimloweDeploymentDlg.h"

#include "platform/qt/testkit/TestApp.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace app {
namespace {

// The dialog with a UTC text of its own: the hour less one.
struct DialogOnTest {
    DialogOnTest()
    {
        // The callback and the members are in place before OnInitDialog runs, because the first
        // test expects the UTC text right after construction: 12:40 on the 19th gives "19 11:40".
        dialog.m_utcText = [](const platform::CivilTime& local) {
            return std::to_string(local.day) + " " + std::to_string(local.hour - 1) + ":" +
                   std::to_string(local.minute);
        };
        dialog.m_strDataFolder = "/data/online";
        dialog.SetLocalStart({2026, 12, 6, 19, 12, 40, 0, 0});
        dialog.m_strComments = "buoy 4";
        dialog.OnInitDialog();
    }
    // Relies on a control's object name being its decimal id; gives null when no child of type W
    // has it.
    template <class W> W* Control(int id) { return dialog.findChild<W*>(QString::number(id)); }

    // Declared before dialog, since members are built in order and a QWidget needs the
    // QApplication first.
    QApplication& app = TestApp();
    CBrimloweDeploymentDlg dialog;
};

TEST(BrimloweDeploymentDlg, TheUtcStartFollowsThePickers)
{
    DialogOnTest t;
    auto* utc = t.Control<QLineEdit>(CBrimloweDeploymentDlg::IDC_UTC_START);
    ASSERT_NE(utc, nullptr);
    EXPECT_TRUE(utc->isReadOnly());
    EXPECT_EQ(utc->text(), "19 11:40");
    t.Control<QTimeEdit>(CBrimloweDeploymentDlg::IDC_TIME)->setTime(QTime(8, 5));
    // The test's text pads nothing: 8:05 less an hour reads 7:5.
    EXPECT_EQ(utc->text(), "19 7:5");
    t.Control<QDateEdit>(CBrimloweDeploymentDlg::IDC_DATE)->setDate(QDate(2026, 12, 20));
    EXPECT_EQ(utc->text(), "20 7:5");

    t.dialog.OnOK();
    const platform::CivilTime start = t.dialog.LocalStart();
    EXPECT_EQ(start.day, 20);
    EXPECT_EQ(start.hour, 8);
    EXPECT_EQ(start.minute, 5);
    EXPECT_EQ(t.dialog.m_strDataFolder, "/data/online");
    EXPECT_EQ(t.dialog.m_strComments, "buoy 4");
}

TEST(BrimloweDeploymentDlg, TheBrowseButtonPutsTheChosenFolderIntoTheField)
{
    DialogOnTest t;
    std::string asked;
    t.dialog.m_browseForFolder = [&](const std::string& title, const std::string& folder) {
        asked = title + " | " + folder;
        return std::string("/data/other");
    };
    t.Control<QPushButton>(CBrimloweDeploymentDlg::IDC_BROWSE)->click();
    EXPECT_EQ(asked, "Select Folder | /data/online");
    EXPECT_EQ(t.Control<QLineEdit>(CBrimloweDeploymentDlg::IDC_FOLDER)->text(), "/data/other");
    EXPECT_EQ(t.Control<QLineEdit>(CBrimloweDeploymentDlg::IDC_COMMENTS)->maxLength(), 80);
    EXPECT_EQ(t.Control<QPushButton>(1)->text(), "Continue...");
}

} // namespace
} // namespace app
