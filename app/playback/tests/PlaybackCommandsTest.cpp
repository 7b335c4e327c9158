/*
 * Tests the playback dialog by itself, then the document's playback commands on recordings built
 * for the purpose. For the commands, the link posts its messages to a queue that a second thread
 * empties, counting the records and the ends of replay. The test thread gives commands and waits
 * for those counters, since a replay runs alongside it. The dialog is replaced by a callback that
 * notes the rate offered and returns the file and rate the test has chosen.
 */
#include "app/playback/PlaybackDlg.h"
#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "link/LinkMessages.h"
#include "platform/MessageTarget.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace app {
namespace {

namespace files = datafiles::testkit;

TEST(PlaybackDlg, TheRateMustBeAWholeNumberFrom1To3600000)
{
    // Qt needs its application object before the first widget is made.
    TestApp();
    CPlaybackDlg dlg;
    dlg.SetValues("/data/rec.qvf", 100);
    std::vector<std::string> shown;
    dlg.m_showMessage = [&](const std::string& m) { shown.push_back(m); };
    struct Case {
        const char* text;
        bool accepted;
    };
    // Both limits are tried with their outer neighbours: 0 and 3600001 are refused, 1 and 3600000
    // accepted.
    const Case cases[] = {{"0", false}, {"3600001", false}, {"abc", false},
                          {"", false},  {"1", true},        {"3600000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The dialog is reused for all cases, so an earlier acceptance must not be left to pass
        // for this one's result.
        dlg.setResult(QDialog::Rejected);
        dlg.findChild<QLineEdit*>("1617")->setText(c.text);
        shown.clear();
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(shown.size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(shown.front(), "Please enter an integer between 1 and 3600000.");
        }
    }
}

// Whether the first choice of a file dialog's filter shows `name`, matched
// case-sensitively as the desktop's own file dialog matches.
bool FirstChoiceShows(const std::string& filter, const QString& name)
{
    // Choices are separated by ";;". From "Data (*.a *.A);;All (*)" this takes "Data (*.a *.A)",
    // and the next line the patterns "*.a *.A".
    const QString first = QString::fromStdString(filter).section(QStringLiteral(";;"), 0, 0);
    const QString patterns = first.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The expression is anchored and minds case: "*.a" matches "x.a" but neither "x.A" nor
        // "x.ab".
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
            return true;
    }
    return false;
}

// The recorder names its files in capitals; a retrieved file must show as
// readily as one the program named.
TEST(PlaybackDlg, TheBrowseButtonOffersDataFilesOfEitherCaseAndPutsTheChosenOneIntoItsField)
{
    TestApp();
    CPlaybackDlg dlg;
    std::string title, filter;
    dlg.m_chooseFile = [&](const std::string& t, const std::string& f) {
        title = t;
        filter = f;
        return std::string("/data/chosen.qvf");
    };
    dlg.findChild<QPushButton*>("1196")->click();
    EXPECT_EQ(title, "Playback File");
    EXPECT_TRUE(FirstChoiceShows(filter, "BAY01.QVF"));
    EXPECT_TRUE(FirstChoiceShows(filter, "bay01.qvf"));
    EXPECT_FALSE(FirstChoiceShows(filter, "bay01.dep"));
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1616")->text().toStdString(), "/data/chosen.qvf");
    // Fills in the rate as well, so that the screenshot shows both fields in use.
    dlg.SetValues("/data/chosen.qvf", 100);
    platform::testkit::SaveScreenshot(dlg, "playback-dialog");
}

// The document's playback commands over a replay window on its own thread.
class PlaybackCommands : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
        // Set before the thread starts and before any replay, so that every message of the link
        // lands in the counted queue.
        doc->m_link.SetTarget(&window);
        doc->m_runPlaybackDialog = [this](std::string& file, int& rate) {
            dialogRate = rate;
            file = chosenFile;
            rate = chosenRate;
            return true;
        };
        windowThread = std::thread([this] {
            // Runs until TearDown sets `quit`; the short sleep keeps the loop from spinning on an
            // empty queue.
            while (!quit) {
                window.DispatchPending([this](const platform::Message& m) {
                    if (m.id == devlink::WM_RECORD_ARRIVED)
                        ++arrived;
                    if (m.id == devlink::WM_PLAYBACK_END)
                        ++ends;
                    return intptr_t{0};
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override
    {
        // The order matters: the replay stops while its messages are still being dispatched, then
        // the loop is told to end, then the thread is joined. Destroying a thread that was not
        // joined would end the process.
        doc->StopPlayback();
        quit = true;
        windowThread.join();
        DocOnSim::TearDown();
    }

    std::string Recording(int profiles)
    {
        // The header and the records must agree on 3 and 1; the 1 is the cell count that the plan
        // shows after loading.
        files::Bytes file = files::ClassicHeader({3, 1});
        for (int i = 0; i < profiles; ++i)
            files::Append(file, files::ProfileRecord(
                                    0x20, 3, 1, files::Clock{}, files::ProfileSensors{}, [](int, int) { return 1; },
                                    [](int, int) { return 1; }));
        return dir.Write("rec.qvf", std::string(file.begin(), file.end()));
    }
    // Polls for up to five seconds. The condition is tested once more at the end, so one that came
    // true during the last sleep still counts.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    }

    ::testkit::TempDir dir;
    platform::MessageQueue window;
    std::thread windowThread;
    // Atomic because the window thread and the test thread both use these three.
    std::atomic<bool> quit{false};
    std::atomic<int> arrived{0};
    std::atomic<int> ends{0};
    std::string chosenFile;
    // The shortest rate the dialog accepts, to keep the replays quick.
    int chosenRate = 1;
    int dialogRate = -1;
};

TEST_F(PlaybackCommands, ARateNeverChosenOpensTheDialogWithTheLinksInterval)
{
    doc->m_settings.m_playbackRate = 0;
    // A missing file ends the command right after the dialog, which is all this test needs.
    chosenFile = dir.Path("missing.qvf");
    doc->m_link.m_errorBox = 0; // the missing file's own message is not what this checks
    doc->OnPlaybackFile();
    EXPECT_EQ(dialogRate, 100);
}

TEST_F(PlaybackCommands, AFileWithoutAValidHeadChangesNothingButTheTwoSettings)
{
    // 900 bytes of one value: the file exists, but its content is no head that the link accepts.
    chosenFile = dir.Write("bad.qvf", std::string(900, '\x11'));
    chosenRate = 250;
    const auto plan = doc->m_plan.GetImage();
    const auto user = doc->m_link.Conf().User();
    // Cleared so that the check below sees only what this command tells the host.
    host.history.clear();
    ForgetAsked();
    doc->OnPlaybackFile();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Failed to read configuration info!"});
    EXPECT_EQ(doc->m_settings.m_playbackFile, chosenFile);
    EXPECT_EQ(doc->m_settings.m_playbackRate, 250);
    EXPECT_EQ(doc->m_plan.GetImage(), plan);
    EXPECT_EQ(doc->m_link.Conf().User(), user);
    EXPECT_TRUE(host.history.empty());
    EXPECT_FALSE(doc->m_bPlayingBack);
}

TEST_F(PlaybackCommands, EachCommandShowsItsState)
{
    chosenFile = Recording(3);
    doc->OnPlaybackFile();
    EXPECT_EQ(host.panes[1], chosenFile);
    EXPECT_EQ(host.panes[2], "Playback ready...");
    EXPECT_TRUE(doc->m_bPlayingBack);
    EXPECT_EQ(doc->m_plan[planning::kCells], 1);
    EXPECT_FALSE(doc->CanChoosePlaybackFile());

    doc->OnStep();
    EXPECT_EQ(host.panes[2], "Playback paused...");
    // One step lets exactly one of the three records through.
    EXPECT_TRUE(WaitFor([&] { return arrived == 1; }));
    doc->OnPlay();
    EXPECT_EQ(host.panes[2], "Playback running...");
    // The end is awaited before the records are counted. Play resumed the same replay, so the two
    // left over bring the total to 3, not 4.
    EXPECT_TRUE(WaitFor([&] { return ends == 1; }));
    EXPECT_EQ(arrived, 3);
    doc->OnPause();
    EXPECT_EQ(host.panes[2], "Playback paused...");
    doc->OnStopAndRewind();
    EXPECT_EQ(host.panes[2], "Playback ready...");
    EXPECT_FALSE(doc->m_bPlayingBack);
    EXPECT_TRUE(doc->CanChoosePlaybackFile());

    // Play after Stop and Rewind starts again at the first record
    doc->OnPlay();
    // The counters run on: three records from the first replay and three from this one make 6, and
    // the end is the second.
    EXPECT_TRUE(WaitFor([&] { return ends == 2; }));
    EXPECT_EQ(arrived, 6);
}

TEST_F(PlaybackCommands, PlaybackFileWaitsWhileCollectingOrWhileTheReaderRuns)
{
    EXPECT_TRUE(doc->CanChoosePlaybackFile());
    doc->m_bCollecting = true;
    EXPECT_FALSE(doc->CanChoosePlaybackFile());
    EXPECT_FALSE(doc->CanControlPlayback());
    doc->m_bCollecting = false;
    ASSERT_TRUE(doc->m_link.Open(pty.PortName()));
    ASSERT_TRUE(doc->m_link.StartAcquisition());
    // A running reader blocks the choice of a file but not the playback controls; only collecting
    // blocks both.
    EXPECT_FALSE(doc->CanChoosePlaybackFile());
    EXPECT_TRUE(doc->CanControlPlayback());
    doc->m_link.Disconnect();
    EXPECT_TRUE(doc->CanChoosePlaybackFile());
}

TEST_F(PlaybackCommands, StopAndRewindReturnsAtOnceDuringAnIntervalOfAnHour)
{
    chosenFile = Recording(3);
    // An hour in milliseconds: a stop that waited out the interval could not return within the
    // limit below.
    chosenRate = 3600000;
    doc->OnPlaybackFile();
    doc->OnPlay();
    ASSERT_TRUE(WaitFor([&] { return doc->m_link.IsPlaybackAlive(); }));
    // Gives the replay time to settle into its long wait, so that the stop has to break into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Only the stop itself is timed, without the start and the pause before it.
    const auto start = std::chrono::steady_clock::now();
    doc->OnStopAndRewind();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
} // namespace app
