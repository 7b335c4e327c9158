/*
 * Checks the serial link with a real reader thread against a simulated instrument, and its disk
 * recording, echo and modem strings without a port. The reader tests synchronise on the counters
 * and flags that the thread updates around each read. The disk tests run on a hand-driven clock,
 * which decides when the flush interval passes and what time a log line shows.
 */
#include "link/DevComm.h"
#include "base/testkit/TempDir.h"
#include "link/LinkMessages.h"
#include "link/Modem.h"
#include "link/tests/LinkFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace devlink {
namespace {

using testkit::CReadingLink;
using testkit::LinkOnPty;

// Polls up to 200 times, 5 ms apart, so for about a second, and returns either way: the
// expectation after the call decides. The condition runs on the test's thread, so it may read only
// what the reader shares through atomics.
void WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(DevComm, StartOnAClosedPortFails)
{
    CReadingLink link;
    EXPECT_FALSE(link.StartAcquisition());
    EXPECT_EQ(link.GetLastErrorText(), "EnableCommEvent failed!");
    EXPECT_FALSE(link.IsRunning());
    EXPECT_EQ(link.starts, 0);
}

TEST_F(LinkOnPty, StartOnARunningLinkStartsNothing)
{
    platform::MessageQueue frame;
    CDevComm::SetMainTarget(&frame);
    ASSERT_TRUE(link.StartAcquisition());
    // The main target is set on the class, so it is cleared before the local queue dies; the link
    // took its target at the start and keeps it.
    CDevComm::SetMainTarget(nullptr);
    EXPECT_EQ(link.GetTarget(), &frame); // a link without a window reports to the main one
    EXPECT_TRUE(link.StartAcquisition());
    WaitFor([&] { return link.starts > 0; });
    EXPECT_EQ(link.starts, 1);
    // Ends the reader while the queue it reports to still exists; TearDown runs after the test's
    // locals are gone.
    link.Disconnect();
    EXPECT_FALSE(link.IsRunning());
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(LinkOnPty, PauseWaitsForAReaderBlockedInARead)
{
    ASSERT_TRUE(link.StartAcquisition());
    WaitFor([&] { return link.inRead.load(); });
    // Taken with a read in flight. The reader clears inRead before it counts the read, so a pause
    // that waits for it must show exactly one more.
    const int readsBefore = link.reads;
    EXPECT_FALSE(link.PauseReader());
    EXPECT_TRUE(link.IsPaused());
    EXPECT_FALSE(link.inRead);
    EXPECT_EQ(link.reads, readsBefore + 1); // its read ended before we went on

    // a command inside the pause neither pauses again nor resumes
    EXPECT_EQ(link.GetState(), protocol::kStateCommand);
    EXPECT_TRUE(link.IsPaused());
    EXPECT_EQ(link.reads, readsBefore + 1);
    link.ResumeReader(false);
    EXPECT_FALSE(link.IsPaused());
    WaitFor([&] { return link.reads > readsBefore + 1; });
    EXPECT_GT(link.reads, readsBefore + 1);
}

TEST_F(LinkOnPty, ACommandWritesOnlyOnceTheReaderHasParked)
{
    ASSERT_TRUE(link.StartAcquisition());
    WaitFor([&] { return link.inRead.load(); });
    EXPECT_EQ(link.GetState(), protocol::kStateCommand);
    const auto heard = instrument.GetHeard();
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(heard.front().time, link.readEndedAt.load());
    EXPECT_EQ(link.stolen, 0u);
}

class DiskFile : public testing::Test {
protected:
    void SetUp() override { link.SetClock(&clock); }
    void TearDown() override { link.CloseDiskFile(); }
    std::string Content(const std::string& name) const { return ::testkit::ReadText(dir.Path(name)); }

    ::testkit::TempDir dir;
    // The fields run year, month, weekday, day, then the time: 1 is a Monday, 4 the day.
    platform::ManualClock clock{{2026, 5, 1, 4, 13, 7, 9, 123}};
    CDevComm link;
};

TEST_F(DiskFile, OpenTwiceKeepsTheFileAndAppendFollowsOldData)
{
    const std::string path = dir.Path("rec.bin");
    std::ofstream(path) << "old";
    ASSERT_TRUE(link.OpenDiskFile(path, true));
    EXPECT_TRUE(link.m_headerPending);
    EXPECT_EQ(link.GetFlushInterval(), 10000u);
    ASSERT_TRUE(link.OpenDiskFile(dir.Path("other.bin"), false));
    EXPECT_EQ(link.GetDiskFilePath(), path);
    EXPECT_TRUE(link.WriteDiskFile("new", 3));
    // One millisecond past the flush interval, so the next write finds it expired.
    clock.Advance(10001);
    EXPECT_TRUE(link.WriteDiskFile("!", 1));
    // Old data counts too: 3 bytes of "old", 3 of "new" and 1 more make 7.
    EXPECT_EQ(link.GetRecordedLength(), 7u);
    link.CloseDiskFile();
    EXPECT_EQ(Content("rec.bin"), "oldnew!");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("other.bin")));
    EXPECT_TRUE(link.WriteDiskFile("x", 1)); // nothing open is no failure
}

TEST_F(DiskFile, LogLineCarriesDateAndTime)
{
    EXPECT_FALSE(link.WriteLogLine("nothing open"));
    ASSERT_TRUE(link.OpenDiskFile(dir.Path("log.txt"), false));
    EXPECT_TRUE(link.WriteLogLine("Connected"));
    link.CloseDiskFile();
    EXPECT_EQ(Content("log.txt"), "<2026-05-04 13:07:09.12> Connected\r\n");
}

TEST(DevComm, EchoPostsThePacketOnlyWhenSwitchedOn)
{
    struct Recorder : platform::MessageTarget {
        std::vector<platform::Message> messages;
        void Post(platform::Message m) override { messages.push_back(std::move(m)); }
        bool Send(platform::Message m, uint32_t, intptr_t*) override
        {
            messages.push_back(std::move(m));
            return true;
        }
    } target;
    CDevComm link;
    link.SetTarget(&target);
    const uint8_t bytes[] = {'I', 'I'};
    link.EchoToTerminal(bytes, 2, kEchoSent);
    EXPECT_TRUE(target.messages.empty());
    link.m_echo = true;
    // Zero bytes post nothing even with the echo on, so three calls leave one message.
    link.EchoToTerminal(bytes, 0, kEchoSent);
    link.EchoToTerminal(bytes, 2, kEchoSent);
    ASSERT_EQ(target.messages.size(), 1u);
    const auto& m = target.messages[0];
    EXPECT_EQ(m.id, WM_TERMINAL_ECHO);
    // Four bytes of count, four of colour, then the two echoed bytes.
    ASSERT_EQ(m.text.size(), 10u);
    int32_t count = 0;
    uint32_t colour = 0;
    std::memcpy(&count, m.text.data(), 4);
    std::memcpy(&colour, m.text.data() + 4, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_EQ(m.text.substr(8), "II");
}

TEST(DevComm, PlaybackWithoutAFile)
{
    CDevComm link;
    EXPECT_EQ(link.StepPlayback(), -1);
    EXPECT_EQ(link.PausePlayback(), -1);
}

TEST(Modem, InitStringLosesEveryAt)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // ATE0ATM1 loses both prefixes, not just the first, and lower case is stored as upper.
    const Case cases[] = {{"ATM0&D2", "M0&D2"}, {"atm0&d2", "M0&D2"}, {"ATE0ATM1", "E0M1"}, {"", ""}};
    CModem modem;
    EXPECT_EQ(modem.GetInitString(), "M0&D2");
    for (const auto& c : cases) {
        modem.SetInitString(c.given);
        EXPECT_EQ(modem.GetInitString(), c.stored) << c.given;
    }
}

} // namespace
} // namespace devlink
