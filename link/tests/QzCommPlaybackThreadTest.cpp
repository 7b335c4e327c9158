/*
 * Runs the replay on its own thread against a window that notes what it is told: "P20" and "R20"
 * for a record, "E" for the end. A replay is opened, started parked, and then resumed, paused,
 * stepped or stopped, and the notes must show each record once and in order. The window keeps its
 * notes for the whole test, so tests that replay more than once compare only what was added. Since
 * the threads run freely, most checks wait for a condition first.
 */
#include "link/MemoryLine.h"
#include "link/tests/PlaybackFixture.h"

#include <algorithm>
#include <chrono>
#include <numeric>

namespace devlink {
namespace {

using testkit::Bytes;
using testkit::CPlaybackLink;
using testkit::ReplayWindow;

// Matches the tags NativeFile gives its records, so equality means that none was lost, repeated or
// swapped.
std::vector<int> OneTo(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

size_t CountOf(const std::vector<std::string>& seen, const std::string& what)
{
    return static_cast<size_t>(std::count(seen.begin(), seen.end(), what));
}

// The replay on its thread, announcing to a window on another.
class PlaybackThreadTest : public testing::Test {
protected:
    // One millisecond between records keeps the tests short; those that must catch the replay in
    // mid-run set a longer interval before starting.
    void SetUp() override { link.m_playbackInterval = 1; }
    // The window goes before the link's thread could still send to it.
    void TearDown() override { link.StopPlayback(); }

    std::string NativeFile(int records, const std::string& name = "rec.qvf")
    {
        Bytes file = testkit::NativeHead();
        for (int tag = 1; tag <= records; ++tag)
            file = testkit::Join({file, testkit::TaggedProfile(tag)});
        return dir.Write(name, testkit::Text(file));
    }
    // Opened and started parked, as the document's Playback File does.
    void Start(const std::string& path)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then
        // fails at its own next check.
        ASSERT_TRUE(link.OpenPlaybackFile(path));
        ASSERT_TRUE(link.StartPlayback()) << link.GetLastErrorText();
    }
    bool WaitForTags(size_t n)
    {
        // At least n, since the replay may already be further on when the condition is looked at.
        return ReplayWindow::WaitFor([&] { return window.Tags().size() >= n; });
    }
    bool WaitForEnd()
    {
        return ReplayWindow::WaitFor([&] { return window.Ended(); });
    }

    ::testkit::TempDir dir;
    CPlaybackLink link;
    // Declared after the link because it is built from it; members are destroyed in reverse order,
    // so the window also goes first.
    ReplayWindow window{link};
};

TEST_F(PlaybackThreadTest, PlayAnnouncesEachRecordBeforeTheNextAndThenTheEnd)
{
    Start(NativeFile(4));
    // Nothing may be announced until the replay is resumed, which is why this is checked before
    // ResumePlayback.
    EXPECT_TRUE(window.Settled()) << "a started replay waits parked";
    EXPECT_TRUE(window.Seen().empty());
    link.ResumePlayback();
    ASSERT_TRUE(WaitForEnd());
    const std::vector<std::string> expected = {"P20", "R20", "P20", "R20", "P20", "R20", "P20", "R20", "E"};
    EXPECT_EQ(window.Seen(), expected);
    EXPECT_EQ(window.Tags(), OneTo(4));
}

TEST_F(PlaybackThreadTest, AFileOfOnlySensorRecordsEndsAtOnce)
{
    const Bytes file = testkit::Join({testkit::NativeHead(), testkit::SensorRecord(), testkit::SensorRecord()});
    Start(dir.Write("sensors.qvf", testkit::Text(file)));
    link.ResumePlayback();
    ASSERT_TRUE(WaitForEnd());
    // Sensor records leave no trace, not even a "P" entry.
    EXPECT_EQ(window.Seen(), std::vector<std::string>{"E"});
}

TEST_F(PlaybackThreadTest, PauseAndPlayGoOnWithoutLosingOrRepeatingARecord)
{
    // Twelve records at 10 ms leave enough time to pause after the third and well before the last.
    link.m_playbackInterval = 10;
    Start(NativeFile(12));
    link.ResumePlayback();
    ASSERT_TRUE(WaitForTags(3));
    EXPECT_GE(link.PausePlayback(), 0);
    // the record on its way is still announced, then the replay parks
    ASSERT_TRUE(ReplayWindow::WaitFor([&] { return window.Settled(); }));
    // Counted only once the replay is parked, as the record on its way would otherwise still be
    // added.
    const size_t paused = window.Tags().size();
    EXPECT_LT(paused, 12u);
    link.ResumePlayback();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(window.Tags(), OneTo(12));
}

TEST_F(PlaybackThreadTest, StepsAdvanceOneRecordAndAStepPastTheEndPostsTheEnd)
{
    const std::string path = NativeFile(2);
    Start(path);
    const int64_t first = static_cast<int64_t>(CQzComm::kRecordingHeaderSize);
    const int64_t profile = static_cast<int64_t>(testkit::TaggedProfile(1).size());
    ASSERT_TRUE(window.Settled());
    // A step returns the file position behind the record it announced: the header plus one
    // profile, then plus two. At the end it returns -1.
    EXPECT_EQ(link.StepPlayback(), first + profile);
    EXPECT_EQ(link.StepPlayback(), first + 2 * profile);
    // Checked without waiting: a step's record must have reached the window when StepPlayback
    // returns.
    EXPECT_EQ(window.Tags(), OneTo(2));
    EXPECT_EQ(link.StepPlayback(), -1);
    ASSERT_TRUE(WaitForEnd());
    // Steps bring only "R20"; the "P20" entries come from the running replay.
    EXPECT_EQ(window.Seen(), (std::vector<std::string>{"R20", "R20", "E"}));
    link.StopPlayback();
    EXPECT_EQ(link.StepPlayback(), -1) << "no open file";
}

TEST_F(PlaybackThreadTest, PlayRightAfterAStepGoesOnBehindTheSteppedRecord)
{
    const std::string path = NativeFile(3);
    // Repeated because the step races with the thread on its way to parking, and a single round
    // could miss the bad order.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const size_t before = window.Tags().size();
        Start(path);
        link.StepPlayback(); // often before the thread has parked
        ASSERT_TRUE(WaitForTags(before + 1));
        link.ResumePlayback();
        // The count of ends grows over the rounds, so round 0 waits for one and round 4 for five.
        ASSERT_TRUE(ReplayWindow::WaitFor([&] { return window.Ends() == round + 1; }));
        const auto tags = window.Tags();
        EXPECT_EQ(std::vector<int>(tags.begin() + static_cast<long>(before), tags.end()), OneTo(3));
        link.StopPlayback();
    }
}

TEST_F(PlaybackThreadTest, AStepWhileRunningPausesAndThenAdvancesExactlyOneRecord)
{
    link.m_playbackInterval = 20;
    Start(NativeFile(40));
    link.ResumePlayback();
    ASSERT_TRUE(WaitForTags(2));
    link.StepPlayback();
    ASSERT_TRUE(ReplayWindow::WaitFor([&] { return window.Settled(300); }));
    const auto seen = window.Seen();
    // the records the thread read before the pause, then the step's
    EXPECT_EQ(CountOf(seen, "R20"), CountOf(seen, "P20") + 1);
    // How many records were played before the pause varies, so the tags are compared with a run of
    // their own length: no gap and no repeat up to the stepped record.
    EXPECT_EQ(window.Tags(), OneTo(static_cast<int>(window.Tags().size())));
    EXPECT_FALSE(window.Ended());
}

TEST_F(PlaybackThreadTest, PlayAfterStopAndRewindStartsAtTheFirstRecord)
{
    link.m_playbackInterval = 5;
    Start(NativeFile(30));
    link.ResumePlayback();
    ASSERT_TRUE(WaitForTags(2));
    link.StopPlayback();
    EXPECT_FALSE(link.IsRunning());
    const size_t before = window.Tags().size();
    // Started again without opening the file anew, so the stop or the start has to lead back to
    // the first record.
    ASSERT_TRUE(link.StartPlayback());
    link.ResumePlayback();
    ASSERT_TRUE(WaitForTags(before + 30));
    const auto tags = window.Tags();
    EXPECT_EQ(std::vector<int>(tags.begin() + static_cast<long>(before), tags.end()), OneTo(30));
}

TEST_F(PlaybackThreadTest, StopReturnsAtOnceDuringALongIntervalOrASendToAWindowThatDoesNotAnswer)
{
    struct Case {
        const char* name;
        int32_t interval;
        bool hung;
    };
    const Case cases[] = {{"an interval of an hour", 3600000, false}, {"a window that does not answer", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.m_playbackInterval = c.interval;
        window.Hang(c.hung);
        Start(NativeFile(3));
        link.ResumePlayback();
        if (c.hung)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        else
            ASSERT_TRUE(ReplayWindow::WaitFor([&] { return !window.Seen().empty(); }));
        const auto start = std::chrono::steady_clock::now();
        link.StopPlayback();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(500));
        EXPECT_FALSE(link.IsPlaybackAlive());
        // The window must answer again before the next case or the teardown uses it.
        window.Hang(false);
    }
}

TEST_F(PlaybackThreadTest, AHungWindowLosesTheAnnouncementsAndTheReplayGoesOn)
{
    // After 60 ms the replay gives up on an announcement, so the thread can run to its end while
    // the window is still hung.
    link.m_hungWindowMs = 60;
    window.Hang(true);
    Start(NativeFile(3));
    link.ResumePlayback();
    ASSERT_TRUE(ReplayWindow::WaitFor([&] { return !link.IsPlaybackAlive(); }));
    window.Hang(false);
    // The end is still delivered once the window answers, unlike the record announcements.
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(window.Settled());
    // what the window gave up on never reaches it late
    EXPECT_EQ(window.Seen(), std::vector<std::string>{"E"});
}

TEST_F(PlaybackThreadTest, TheReaderAndTheReplayNeverRunAtOnce)
{
    auto wire = CMemoryWire::Create();
    link.SetLineFactory([&] { return wire->MakePortEnd(); });
    ASSERT_TRUE(link.Open("wire"));
    ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
    link.SetReaderTimeout(50);
    const std::string path = NativeFile(2);
    ASSERT_TRUE(link.OpenPlaybackFile(path));

    // Each side is tried while the other runs, and the refused one must leave no thread behind.
    // Once the running side has stopped, the other may start.
    ASSERT_TRUE(link.StartAcquisition());
    EXPECT_FALSE(link.StartPlayback());
    EXPECT_FALSE(link.IsPlaybackAlive());
    link.StopAcquisition();

    ASSERT_TRUE(link.StartPlayback());
    EXPECT_FALSE(link.StartAcquisition());
    EXPECT_EQ(link.GetLastErrorText(), "Unable to start data acquisition thread!");
    link.StopPlayback();
    EXPECT_TRUE(link.StartAcquisition());
    // The wire is local to this test but the link belongs to the fixture and outlives it, so the
    // link lets go while the wire still exists.
    link.Disconnect();
}

} // namespace
} // namespace devlink
