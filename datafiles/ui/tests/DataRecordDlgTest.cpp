/*
 * Opens the record list dialog on small generated files and checks the rows, the chosen record's
 * position and the notices to its opener. The dialog is created on the heap and deletes itself
 * when closed, so the fixture follows it through a QPointer. Rows are filled in from the event
 * loop: Create() starts the filling, and a test has to process events until IsFilling() turns
 * false before it counts them.
 */
#include "datafiles/ui/DataRecordDlg.h"

#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "platform/Prompt.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

namespace kit = datafiles::testkit;
using namespace resources;
using datafiles::CDataRecordDlg;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

class DataRecordDlgTest : public ::testing::Test {
protected:
    void SetUp() override { base::SetLocaleFormat(&m_locale); }
    void TearDown() override
    {
        // The pointer is null if the dialog has already deleted itself, and deleting null does
        // nothing. Otherwise the dialog must go here, before the prompt and the locale it uses.
        delete m_dialog.data();
        base::SetLocaleFormat(nullptr);
    }
    // The prompt, path and callbacks are set before Create(), which already reads the file. The
    // loop then runs the filling to its end, for ten seconds at the longest.
    CDataRecordDlg& Open(const kit::Bytes& bytes)
    {
        const std::string path = m_dir.Path("r.qvf");
        WriteBytes(path, bytes);
        m_dialog = new CDataRecordDlg;
        m_dialog->m_pPrompt = &m_prompt;
        m_dialog->m_strPath = path;
        m_dialog->m_closed = [this] { ++m_closed; };
        m_dialog->m_showRecord = [this](const std::string&, int64_t position) { m_shown.push_back(position); };
        m_dialog->Create();
        QElapsedTimer clock;
        clock.start();
        while (m_dialog->IsFilling() && clock.elapsed() < 10000)
            QApplication::processEvents();
        return *m_dialog;
    }
    QListWidget* List() { return m_dialog->findChild<QListWidget*>(platform::Id(IDC_RECORD_LIST)); }
    void Gone()
    {
        // Deferred deletions are sent explicitly, because processEvents() outside a running event
        // loop does not carry them out.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QApplication& m_app = TestApp();
    TempDir m_dir;
    kit::PinnedLocale m_locale;
    platform::ScriptedPrompt m_prompt;
    QPointer<CDataRecordDlg> m_dialog;
    int m_closed = 0;
    std::vector<int64_t> m_shown;
};

// The wave data follows the second profile, so it must mark that row and add none of its own:
// three rows, not four. The last profile is taken from a file that starts at second 5, without its
// header.
TEST_F(DataRecordDlgTest, ListsProfilesAndTheWaveBurstsBehindThem)
{
    kit::Bytes bytes = kit::ProfileFile(2);
    const kit::Bytes waveHeader = {0xA5, 49, 2, 0};
    kit::Append(bytes, waveHeader);
    const kit::Bytes later = kit::ProfileFile(1, 5);
    kit::Append(bytes, kit::Bytes(later.begin() + static_cast<long>(kit::ClassicHeader().size()), later.end()));
    Open(bytes);
    ASSERT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->item(0)->text(), "18.12.2026 10:00:00");
    EXPECT_EQ(List()->item(1)->text(), "18.12.2026 10:00:01 + wave data");
    EXPECT_EQ(List()->item(2)->text(), "18.12.2026 10:00:05");
    EXPECT_EQ(m_dialog->windowTitle().toStdString(), m_dir.Path("r.qvf"));
    EXPECT_TRUE(platform::testkit::SaveScreenshot(*m_dialog, "DataRecordDlg"));
}

TEST_F(DataRecordDlgTest, AFileWithoutProfilesGivesAnEmptyList)
{
    Open(kit::ClassicHeader());
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(m_prompt.Asked().empty());
}

TEST_F(DataRecordDlgTest, AFileThatDoesNotOpenIsToldAndLeavesTheListEmpty)
{
    // Built by hand because Open() would write the file first. The list must exist even though
    // Create() fails.
    m_dialog = new CDataRecordDlg;
    m_dialog->m_pPrompt = &m_prompt;
    m_dialog->m_strPath = m_dir.Path("missing.qvf");
    EXPECT_FALSE(m_dialog->Create());
    ASSERT_FALSE(m_prompt.Asked().empty());
    EXPECT_EQ(m_prompt.Asked().back().text, m_dir.Path("missing.qvf") + "\rFile not found.");
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(DataRecordDlgTest, UpdateRemembersAndShowsTheChosenRecord)
{
    const kit::Bytes bytes = kit::ProfileFile(3);
    Open(bytes);
    m_dialog->OnUpdate(); // nothing chosen yet
    EXPECT_TRUE(m_shown.empty());
    List()->setCurrentRow(1);
    m_dialog->findChild<QPushButton*>(platform::Id(IDC_RECORD_UPDATE))->click();
    // The records have equal length, so a third of the bytes behind the header is one record. Row
    // 1 therefore starts at the header size plus one such length.
    const int64_t record =
        static_cast<int64_t>(kit::ClassicHeader().size() + (bytes.size() - kit::ClassicHeader().size()) / 3);
    EXPECT_EQ(m_dialog->m_nSelectedPosition, record);
    EXPECT_EQ(m_shown, (std::vector<int64_t>{record}));
    // Update shows the record but leaves the dialog open.
    EXPECT_EQ(m_closed, 0);
}

// Covers OK, Cancel and the window's own close. The count is read after the deferred deletion, so
// a second notice from the destructor would show up as 2.
TEST_F(DataRecordDlgTest, EveryWayOfClosingTellsTheOpenerOnce)
{
    for (int way = 0; way < 3; ++way) {
        m_closed = 0;
        Open(kit::ProfileFile(2));
        if (way == 0)
            m_dialog->findChild<QPushButton*>(platform::Id(IDC_OK))->click();
        else if (way == 1)
            m_dialog->findChild<QPushButton*>(platform::Id(IDC_CANCEL))->click();
        else
            m_dialog->close();
        Gone();
        EXPECT_EQ(m_closed, 1) << way;
        EXPECT_TRUE(m_dialog.isNull()) << way;
    }
}

TEST_F(DataRecordDlgTest, ALargeFileFillsWhileTheWindowRuns)
{
    const std::string path = m_dir.Path("big.qvf");
    WriteBytes(path, kit::ProfileFile(4000));
    m_dialog = new CDataRecordDlg;
    m_dialog->m_pPrompt = &m_prompt;
    m_dialog->m_strPath = path;
    ASSERT_TRUE(m_dialog->Create());
    EXPECT_LT(List()->count(), 20000); // not all at once
    // Create() returns with work left over; the remaining rows arrive through the events processed
    // below.
    EXPECT_TRUE(m_dialog->IsFilling());
    QElapsedTimer clock;
    clock.start();
    while (m_dialog->IsFilling() && clock.elapsed() < 20000)
        QApplication::processEvents();
    EXPECT_EQ(List()->count(), 4000); // no limit on the records listed
}

} // namespace
