/*
 * Checks the bytes the link sends, their order and what it makes of the replies when it starts and
 * stops measurements, reads and sets the clock, runs the logger and upgrades the module. The far
 * end is a script on an in-memory wire: On() gives a command its length and its replies, taken in
 * turn with the last one repeating. A start goes by the state the link last read, so tests call
 * EnterState() first, which also empties the log of heard commands. StopAcquisition() then ends
 * the reader without sending anything.
 */
#include "base/testkit/FastClock.h"
#include "base/testkit/TempDir.h"
#include "instrument/BcdClock.h"
#include "instrument/ConfigTypes.h"
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "link/tests/OnlineFixture.h"
#include "link/tests/ScriptedInstrument.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>

namespace devlink {
namespace {

using testkit::ScriptedInstrument;
using Bytes = std::vector<uint8_t>;

// Protocol waits pass 20 times faster; the PC's date and time stand still
// where a test puts them.
class PinnedClock final : public platform::Clock {
public:
    uint32_t TickCount() const override { return m_fast.TickCount(); }
    void Sleep(uint32_t ms) override { m_fast.Sleep(ms); }
    platform::CivilTime LocalTime() const override
    {
        std::lock_guard lock(m_mutex);
        return m_time;
    }
    platform::CivilTime UtcTime() const override { return LocalTime(); }
    int TimeZoneBiasMinutes() const override { return 0; }
    void Set(const platform::CivilTime& t)
    {
        std::lock_guard lock(m_mutex);
        m_time = t;
    }

private:
    ::testkit::FastClock m_fast{20};
    mutable std::mutex m_mutex;
    // After year and month come the weekday, 5 for Friday, and the day. At 12:30:15.250 this clock
    // runs 15.25 s ahead of the instrument's below.
    platform::CivilTime m_time{2026, 12, 5, 18, 12, 30, 15, 250};
};

// Packed decimal digits in the order minute, second, day, hour, year, month, so 0x30 means thirty
// minutes and not 48.
const Bytes kInstrumentClock = {0x30, 0x00, 0x18, 0x12, 0x26, 0x12}; // 2026-12-18 12:30:00

class QzCommStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        wire->SetFarBaud(115200);
        // Has to come before Open(), which then gets one end of the memory wire.
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        link.SetClock(&clock);
        link.SetPrompt(&prompt);
        link.SetTarget(&queue);
        link.SetReaderTimeout(100);
        link.m_commandTimeout = 2000; // 100 ms of real time
        link.SetType(instrument::kTypeQuorvel);
        ASSERT_TRUE(link.Open("wire"));
        // reads wait for the far end as long as a busy machine may hold it
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 2000, 200));
        far.On("II", 2, {State(2)});
        far.On("RC", 2, {ScriptedInstrument::Ack(kInstrumentClock)});
        far.On("GE", 2, {ScriptedInstrument::Ack({0, 0})});
    }
    void TearDown() override { link.Disconnect(); }

    static Bytes State(int state) { return ScriptedInstrument::Ack({static_cast<uint8_t>(state), 0}); }
    // StartMeasurement() does not ask for the state itself, so the link has to read the new one
    // here. The log is cleared so that this query does not show up in a test's list.
    void EnterState(int state)
    {
        far.On("II", 2, {State(state)});
        ASSERT_EQ(link.GetState(), state);
        far.ClearHeard();
    }
    // Firmware text and hardware word 18 of an instrument with the data logger.
    void WithLogger(uint16_t sdBits)
    {
        instrument::CQzConf& conf = link.Conf();
        std::memcpy(&conf.Hardware()[42], "3.50", 4);
        // Bit 4 stays set for the logger; the caller adds the card's bits.
        instrument::WriteU16(&conf.Hardware()[18], static_cast<uint16_t>(0x0010 | sdBits));
    }

    PinnedClock clock;
    platform::ScriptedPrompt prompt;
    platform::MessageQueue queue;
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    ScriptedInstrument far{wire};
    testkit::CTestLink link;
};

TEST_F(QzCommStartTest, EachModeSendsItsCommand)
{
    struct Case {
        int mode;
        const char* command;
    };
    const Case cases[] = {{1, "ST"}, {2, "SR"}, {3, "SD"},  {4, "SA"},  {5, "DD"}, {6, "AA"},
                          {7, "AA"}, {8, "CS"}, {10, "AD"}, {15, "ST"}, {0, "SS"}};
    for (const auto& c : cases) {
        far.On(c.command, 2, {ScriptedInstrument::Ack()});
        // A start changes the state the link knows, so it is put back to 2 before the next mode.
        EnterState(2);
        ASSERT_TRUE(link.StartMeasurement(c.mode)) << c.mode << " " << link.GetLastErrorText();
        EXPECT_TRUE(link.IsRunning());
        link.StopAcquisition();
        // A start that does not wait for its acknowledge can return before the far end has noted
        // the command.
        EXPECT_TRUE(far.WaitHeard(1)) << c.mode;
        EXPECT_EQ(far.HeardNames(), std::vector<std::string>{c.command}) << c.mode;
        far.Forget(c.command);
    }
    // SDI-12: the address and the RS-485 switch as words
    far.On("DI", 6, {ScriptedInstrument::Ack()});
    link.m_sdi12Address = 0x0102;
    link.m_rs485 = 7;
    EnterState(2);
    ASSERT_TRUE(link.StartMeasurement(instrument::kStartSdi12));
    link.StopAcquisition();
    // Words go out low byte first, so 0x0102 becomes 02 01, and the switch goes out as 1 though 7
    // was set. The length is given because the text ends in a zero byte.
    EXPECT_EQ(far.Heard(), std::vector<std::string>{std::string("DI\x02\x01\x01\x00", 6)});
}

TEST_F(QzCommStartTest, OnlyTheReaderStartsWhenNothingIsToBeSent)
{
    struct Case {
        int state;
        int mode;
    };
    // In state 1 these starts have nothing left to send, and kStartNone has no command word, so
    // the reader alone begins. State 4, tried further down, is refused with 2142 and starts no
    // reader.
    const Case cases[] = {
        {1, instrument::kStartSerialOutput}, {1, instrument::kStartRecorderDeployment}, {2, instrument::kStartNone}};
    for (const auto& c : cases) {
        EnterState(c.state);
        ASSERT_TRUE(link.StartMeasurement(c.mode)) << c.state << "/" << c.mode;
        EXPECT_TRUE(link.IsRunning());
        link.StopAcquisition();
        EXPECT_TRUE(far.Heard().empty()) << c.state << "/" << c.mode;
    }
    EnterState(4);
    EXPECT_FALSE(link.StartMeasurement(instrument::kStartSerialOutput));
    EXPECT_EQ(link.GetLastErrorId(), 2142);
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(QzCommStartTest, SensorsOnlyDoesNotWaitForTheAcknowledge)
{
    EnterState(2);
    EXPECT_TRUE(link.StartMeasurement(instrument::kStartSensorsOnly)); // nothing answers "SS"
    link.StopAcquisition();

    // a laboratory velocimeter without the extended marker waits, and says why
    link.SetType(instrument::kTypeDorvanel);
    EnterState(2);
    // This type needs the reply to "SS", so the silence that was accepted above now fails the
    // start and no reader is left running.
    EXPECT_FALSE(link.StartMeasurement(instrument::kStartSensorsOnly));
    EXPECT_EQ(link.GetLastErrorId(), 2324);
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(QzCommStartTest, SdCardQuestionsBeforeARecordingStart)
{
    constexpr uint16_t kInserted = 1 << 10, kSupported = 1 << 13, kProtected = 1 << 9;
    struct Case {
        uint16_t bits;
        std::vector<int> answers;
        size_t questions;
        bool started;
    };
    // A missing card ends the start with one message and no choice. An unsupported or
    // write-protected one leaves the decision to the user, and an inserted, supported card without
    // protection asks nothing.
    const Case cases[] = {
        {kSupported, {}, 1, false},                                        // not inserted
        {kInserted, {platform::IDNO}, 1, false},                           // another card type: no
        {kInserted, {platform::IDYES}, 1, true},                           // another card type: yes
        {kInserted | kSupported | kProtected, {platform::IDNO}, 1, false}, // write protected: no
        {kInserted | kSupported | kProtected, {platform::IDYES}, 1, true},
        {kInserted | kSupported, {}, 0, true},
    };
    far.On("SR", 2, {ScriptedInstrument::Ack()});
    for (const auto& c : cases) {
        platform::ScriptedPrompt answers(c.answers);
        link.SetPrompt(&answers);
        WithLogger(c.bits);
        EnterState(2);
        EXPECT_EQ(link.StartMeasurement(instrument::kStartSerialOutputWithRecorder), c.started) << c.bits;
        link.StopAcquisition();
        EXPECT_EQ(answers.Asked().size(), c.questions) << c.bits;
        const auto heard = far.HeardNames();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "SR"), c.started ? 1 : 0) << c.bits;
        // The prompt of this round is a local object, so the link gets the fixture's back before
        // it goes.
        link.SetPrompt(&prompt);
    }
}

TEST_F(QzCommStartTest, ClockReadingIsCorrectedForTheReplysTransmission)
{
    struct Case {
        uint32_t baud;
        uint64_t correctionTicks; // 100 ns
    };
    // The reply is eight bytes of ten bits: 80 bits take 83333 ticks at 9600 baud and 6944 at
    // 115200. Both expected values lie 4120 ticks above that, a part that does not depend on the
    // speed.
    const Case cases[] = {{9600, 87453}, {115200, 11064}};
    for (const auto& c : cases) {
        wire->SetFarBaud(c.baud);
        ASSERT_TRUE(link.Configure(c.baud, 8, 0, 0, 2, 10, 200));
        EnterState(2);
        const double date = link.GetInstrumentClock();
        base::SYSTEMTIME expectedInstrument{};
        instrument::BcdClockToSystemTime(0, expectedInstrument, kInstrumentClock.data());
        double expectedDate = 0;
        base::SystemTimeToOleDate(expectedInstrument, expectedDate);
        EXPECT_DOUBLE_EQ(date, expectedDate);

        const base::SYSTEMTIME pc{2026, 12, 5, 18, 12, 30, 15, 250};
        base::FILETIME pcTime{};
        base::SystemTimeToFileTime(pc, pcTime);
        EXPECT_EQ(link.GetClockReadingTime().ticks, pcTime.ticks - c.correctionTicks) << c.baud;
        // Positive when the PC is ahead: 15.25 s between the two clocks, less the time allowed for
        // the reply's transmission.
        EXPECT_NEAR(link.GetClockOffset(), 15.25 - c.correctionTicks / 1e7, 1e-6) << c.baud;
    }
}

TEST_F(QzCommStartTest, SetClockAddsASecondWhenTheReadingLagsOrLeadsTooFar)
{
    struct Case {
        int readingMs; // PC milliseconds at the clock reading
        int nowMs;     // and when the clock is set
        bool added;
    };
    // From reading to setting the milliseconds move by -150, +250, -800 and -300. Going up, or
    // down by as much as 800, adds a second; the two smaller steps down do not.
    const Case cases[] = {{250, 100, false}, {250, 500, true}, {900, 100, true}, {600, 300, false}};
    for (const auto& c : cases) {
        EnterState(2);
        clock.Set({2026, 12, 5, 18, 12, 30, 15, c.readingMs});
        ASSERT_NE(link.GetInstrumentClock(), 0.0);
        clock.Set({2026, 12, 5, 18, 12, 31, 15, c.nowMs});
        far.On("SC", 8, {ScriptedInstrument::Ack()});
        far.ClearHeard();
        // One second more carries through minute and hour, 12:59:59 to 13:00:00, so a missing
        // carry or a wrong order of the fields shows up.
        ASSERT_TRUE(link.SetClock(base::SYSTEMTIME{2026, 12, 5, 18, 12, 59, 59, 0})) << link.GetLastErrorText();
        const auto heard = far.Heard();
        ASSERT_EQ(heard.size(), 1u);
        // minute, second, day, hour, year, month
        const std::string expected =
            c.added ? std::string("SC\x00\x00\x18\x13\x26\x12", 8) : std::string("SC\x59\x59\x18\x12\x26\x12", 8);
        EXPECT_EQ(heard[0], expected) << c.readingMs << "/" << c.nowMs;
    }
}

TEST_F(QzCommStartTest, ClockCommandsNeedCommandMode)
{
    EnterState(1);
    // A reading of 0.0 stands for failure, so callers have to test for it.
    EXPECT_EQ(link.GetInstrumentClock(), 0.0);
    EXPECT_EQ(link.GetLastErrorId(), 2137);
    EXPECT_FALSE(link.SetClock(base::SYSTEMTIME{2026, 12, 5, 18, 12, 0, 0, 0}));
    EXPECT_TRUE(far.Heard().empty());
}

TEST_F(QzCommStartTest, StopBringsAMeasuringInstrumentIntoCommandMode)
{
    // measuring, it hears only the break; after the confirmation "MC" ends it
    far.On("II", 2, {{}, State(5), State(2)});
    far.On("@@@@@@", 12, {ScriptedInstrument::Ack({'C', 'o', 'n', 'f', 'i', 'r', 'm', ':'})});
    far.On("MC", 2, {ScriptedInstrument::Ack()});
    EXPECT_TRUE(link.Stop()) << link.GetLastErrorText();
    const std::vector<std::string> expected = {"II", "@@@@@@", "II", "MC", "II"};
    EXPECT_EQ(far.HeardNames(), expected);
    EXPECT_EQ(link.GetStateValue(), 2);
}

TEST_F(QzCommStartTest, StopEndsReaderAndRecording)
{
    ::testkit::TempDir dir;
    EnterState(1);
    ASSERT_TRUE(link.StartMeasurement(instrument::kStartSerialOutput));
    ASSERT_TRUE(link.StartRecording(dir.Path("online"), false, false, false));
    // With the far end now in command mode, Stop() has just the reader and the recording left to
    // end.
    EnterState(2);
    EXPECT_TRUE(link.Stop());
    EXPECT_FALSE(link.IsRunning());
    EXPECT_FALSE(link.IsRecording());
}

TEST_F(QzCommStartTest, FailedLoggerStopStillEndsRecordingAndMeasurement)
{
    ::testkit::TempDir dir;
    link.m_logger = 1;
    far.On("KRXE", 4, {{}}); // never acknowledged
    EnterState(2);
    ASSERT_TRUE(link.StartRecording(dir.Path("online"), false, false, false));
    // Stop() reports the logger's failure but does not leave early: the recording is closed and
    // the state still queried afterwards.
    EXPECT_FALSE(link.Stop());
    EXPECT_FALSE(link.IsRecording());
    const auto heard = far.HeardNames();
    EXPECT_EQ(heard.back(), "II"); // still brought to command mode
    EXPECT_NE(link.GetLastErrorText(), "");
}

TEST_F(QzCommStartTest, LoggerStartSequences)
{
    const Bytes status1 = ScriptedInstrument::Ack({0x01, 0x00});
    const Bytes status0 = ScriptedInstrument::Ack({0x00, 0x00});
    struct Case {
        std::vector<Bytes> krxs;
        Bytes krxb;
        bool started;
        std::vector<std::string> heard;
    };
    // A status of 0 goes straight to mode, time and begin. With status 1 "KRXE" is sent first and
    // the status is read again. In the third case "KRXB" is refused, and "KRXE" follows before the
    // start is reported as failed.
    const Case cases[] = {
        {{status0}, ScriptedInstrument::Ack(), true, {"KRXS", "KRXM", "KRXT", "KRXB", "KRXS"}},
        {{status1, status0}, ScriptedInstrument::Ack(), true, {"KRXS", "KRXE", "KRXS", "KRXM", "KRXT", "KRXB", "KRXS"}},
        {{status0}, {0x02, 0x00, 0x15, 0x15}, false, {"KRXS", "KRXM", "KRXT", "KRXB", "KRXE", "KRXS"}},
    };
    for (const auto& c : cases) {
        far.On("KRXS", 4, c.krxs);
        far.On("KRXE", 4, {ScriptedInstrument::Ack()});
        far.On("KRXM", 6, {ScriptedInstrument::Ack()});
        far.On("KRXT", 6, {ScriptedInstrument::Ack()});
        far.On("KRXB", 10, {c.krxb});
        far.ClearHeard();
        EXPECT_EQ(link.StartLogger(), c.started);
        EXPECT_EQ(far.HeardNames(), c.heard);
    }
    // the mode and time words follow their letters
    link.m_loggerMode = 0x0203;
    far.ClearHeard();
    // The result is of no interest: "KRXB" is still refused by the last case's reply, after the
    // two words checked here have gone out.
    link.StartLogger();
    EXPECT_EQ(far.Heard()[1], std::string("KRXM\x03\x02", 6));
    EXPECT_EQ(far.Heard()[2], std::string("KRXT\x0A\x00", 6));
}

TEST_F(QzCommStartTest, DeploymentWithTheLoggerAsksForTheCard)
{
    link.m_logger = 1;
    Bytes space(16, 0);
    instrument::WriteU32(&space[0], 1000);
    instrument::WriteU32(&space[8], 4000);
    far.On("KRXF", 4, {ScriptedInstrument::Ack(space)});
    far.On("KRXS", 4, {ScriptedInstrument::Ack({0, 0})});
    far.On("KRXM", 6, {ScriptedInstrument::Ack()});
    far.On("KRXT", 6, {ScriptedInstrument::Ack()});
    far.On("KRXB", 10, {ScriptedInstrument::Ack()});
    EnterState(2);
    ASSERT_TRUE(link.StartMeasurement(instrument::kStartRecorderDeployment)) << link.GetLastErrorText();
    link.StopAcquisition();
    EXPECT_EQ(link.GetLoggerFreeBytes(), 1000u);
    EXPECT_EQ(link.GetLoggerCapacity(), 4000u);
    EXPECT_EQ(far.HeardNames().front(), "KRXF");

    // Without a reply to "KRXF" the card counts as missing, and the start fails.
    far.Forget("KRXF");
    EnterState(2);
    EXPECT_FALSE(link.StartMeasurement(instrument::kStartRecorderDeployment));
    EXPECT_EQ(link.GetLastErrorId(), 2188);
    EXPECT_NE(link.GetLastErrorText().find("SD Memory Card not found!"), std::string::npos);
}

TEST_F(QzCommStartTest, LoggerFileList)
{
    // Eight bytes of header, 34 per file and two of checksum: two files make 78 bytes, announced
    // as 39 words. Count and entries are separate so that a reply can claim more files than it
    // carries.
    auto list = [](uint16_t count, size_t entries) {
        Bytes r(8 + entries * 34 + 2, 0);
        r[0] = 0xA5;
        r[1] = 0x55;
        instrument::WriteU16(&r[2], static_cast<uint16_t>(r.size() / 2));
        instrument::WriteU16(&r[6], count);
        for (size_t i = 0; i < entries; ++i) {
            uint8_t* e = &r[8 + i * 34];
            std::memcpy(e, "FILE01XX", 8);
            instrument::WriteU32(e + 16, 123456);
            instrument::WriteU16(e + 30, 0x0081);
        }
        // The sum covers the words before its own, hence size / 2 - 1, and has to be written last.
        instrument::WriteU16(&r[r.size() - 2], instrument::CalcChecksum(r.data(), r.size() / 2 - 1));
        return r;
    };
    struct Case {
        Bytes reply;
        bool ok;
        size_t files;
    };
    // The last reply announces three words but ends after two. A refused reply leaves the list
    // empty, not partly filled.
    const Case cases[] = {
        {list(2, 2), true, 2},
        {list(3, 1), false, 0}, // more files than the reply holds
        {Bytes{0xA5, 0x55, 0x03, 0x00}, false, 0},
    };
    for (const auto& c : cases) {
        far.On("KRXL", 4, {ScriptedInstrument::Ack(c.reply)});
        std::vector<CQzComm::LoggerFileEntry> files;
        EXPECT_EQ(link.ReadLoggerFileList(files), c.ok);
        ASSERT_EQ(files.size(), c.files);
        if (c.files) {
            EXPECT_EQ(files[0].name, "FILE01");
            EXPECT_EQ(files[0].size, 123456u);
            EXPECT_EQ(files[0].flags, 0x0081);
        }
    }
}

TEST(QzCommLoggerTest, SdCardVersionText)
{
    struct Case {
        uint8_t major, minor;
        const char* text;
    };
    // The bytes are packed decimal, so 0x42 reads as 42. 0xA5 is no decimal pair, and the major
    // part comes out as 99.
    const Case cases[] = {{0, 0, "0.00"}, {0x03, 0x42, "3.42"}, {0xA5, 0x07, "99.07"}};
    for (const auto& c : cases) {
        CQzComm link;
        link.m_sdCardVersion[0] = c.major;
        link.m_sdCardVersion[1] = c.minor;
        EXPECT_EQ(link.GetSdCardVersion(), c.text);
    }
}

TEST(QzCommStartModeTest, CommandWords)
{
    EXPECT_EQ(CQzComm::StartCommandWord(instrument::kStartNone), 0);
    // An unknown mode falls back to "ST".
    EXPECT_EQ(CQzComm::StartCommandWord(99), protocol::Word("ST"));
}

} // namespace
} // namespace devlink

namespace devlink {
namespace {

class QzCommTavrinTest : public QzCommStartTest {
protected:
    void SetUp() override
    {
        QzCommStartTest::SetUp();
        WithLogger((1 << 10) | (1 << 13)); // a supported card: the format asks nothing
        // The far end sends this block back for "GP", so it gets its header and is sealed after
        // the last change and before the copy is taken.
        link.Conf().Hardware()[0] = instrument::kSync;
        link.Conf().Hardware()[1] = instrument::kIdHardwareConfig;
        instrument::WriteU16(&link.Conf().Hardware()[2], 24);
        link.Conf().SealHardwareBlock();
        const Bytes hardware(link.Conf().Hardware().begin(), link.Conf().Hardware().end());
        far.On("TS", 4, {ScriptedInstrument::Ack()});
        far.On("IN", 6, {ScriptedInstrument::Ack()});
        far.On("@@@@@@", 12, {ScriptedInstrument::Ack({'C', 'o', 'n', 'f', 'i', 'r', 'm'})});
        far.On("UG", 4, {ScriptedInstrument::Ack()});
        // Data blocks carry no command word of their own; the mark at their start lets the script
        // recognise them.
        far.On("BLK", 4096, {ScriptedInstrument::Ack()});
        far.On("BU", 8, {ScriptedInstrument::Ack()});
        far.On("FO", 6, {ScriptedInstrument::Ack()});
        far.On("GP", 2, {ScriptedInstrument::Ack(hardware)});
        EnterState(2);
        ASSERT_TRUE(link.StartReading());
        link.StopAcquisition();
        far.ClearHeard();
    }
    static Bytes ModuleMode(uint16_t mode) { return ScriptedInstrument::Ack({uint8_t(mode), uint8_t(mode >> 8)}); }

    // A module image of 10000 bytes, each 4096-byte block marked, and its CRC.
    std::string WriteImage()
    {
        // 10000 bytes are two whole blocks of 4096 and 1808 left over. The CRC is not calculated:
        // 0x1234, low byte first, just has to turn up unchanged in "BU".
        Bytes image(10000, 0x5A);
        for (size_t at = 0; at < image.size(); at += 4096)
            std::memcpy(&image[at], "BLK", 3);
        image.push_back(0x34);
        image.push_back(0x12);
        const std::string path = dir.Path("tavrin.bin");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        return path;
    }

    ::testkit::TempDir dir;
};

TEST_F(QzCommTavrinTest, ModuleUpgradeModesAndTransfer)
{
    struct Case {
        std::vector<Bytes> modes; // replies to "RR 0" in turn
        bool ok;
        size_t modeRounds;
    };
    // 0x10 lets the upgrade go on, 0x12 brings another round beginning with "TS", and 0x11 ends it
    // at once. A module that stays at 0x12 is given up after kMaxUpgradeModeTries rounds.
    const Case cases[] = {
        {{ModuleMode(0x10)}, true, 1},
        {{ModuleMode(0x12), ModuleMode(0x12), ModuleMode(0x10)}, true, 3},
        {{ModuleMode(0x11)}, false, 1},
        {{ModuleMode(0x12)}, false, CQzComm::kMaxUpgradeModeTries}, // never switches: bounded
    };
    const std::string path = WriteImage();
    for (const auto& c : cases) {
        far.On("RR", 4, c.modes);
        far.ClearHeard();
        EnterState(2);
        EXPECT_EQ(link.UpgradeTavrinFirmware(path, link.GetInstrumentBaudRate()), c.ok) << link.GetLastErrorText();
        const auto names = far.HeardNames();
        EXPECT_EQ(static_cast<size_t>(std::count(names.begin(), names.end(), "TS")), c.modeRounds);
        if (c.ok) {
            EXPECT_EQ(std::count(names.begin(), names.end(), "BLK"), 2);
            const auto heard = far.Heard();
            // Both lists come from one log, so the position found in the names is valid for the
            // bytes.
            const auto bu = std::find(names.begin(), names.end(), "BU") - names.begin();
            // two whole blocks, 8192 bytes, and the image's CRC
            EXPECT_EQ(heard[static_cast<size_t>(bu)], std::string("BU\x00\x20\x00\x00\x34\x12", 8));
        } else {
            EXPECT_NE(link.GetLastErrorText().find("(Unable to enter Tavrin firmware upgrade mode.)"),
                      std::string::npos);
            EXPECT_EQ(std::count(names.begin(), names.end(), "UG"), 0);
        }
    }
}

TEST_F(QzCommTavrinTest, ASuccessfulModuleUpgradeWaitsForOK)
{
    platform::ScriptedProgress progress;
    progress.Create();
    // the user presses the button once it reads "OK"
    progress.onCheck = [&] {
        if (progress.CancelText() == "OK")
            progress.CancelAtCheck(progress.Checks());
    };
    link.SetProgress(&progress);
    far.On("RR", 4, {ModuleMode(0x10)});
    EnterState(2);
    EXPECT_TRUE(link.UpgradeTavrinFirmware(WriteImage(), link.GetInstrumentBaudRate())) << link.GetLastErrorText();
    EXPECT_EQ(progress.CancelText(), "OK");
    EXPECT_EQ(progress.Statuses().back(), "Successful firmware upgrade!");
    EXPECT_FALSE(progress.Exists());
    // The progress object ends with this test, while the link lives on into TearDown().
    link.SetProgress(nullptr);
}

TEST_F(QzCommTavrinTest, ModuleUpgradeNeedsTheModuleAndTheFile)
{
    EXPECT_FALSE(link.UpgradeTavrinFirmware(dir.Path("missing.bin"), 0));
    EXPECT_EQ(link.GetLastErrorId(), 2141);
    // Clears the logger bit set by WithLogger(), so now the file is there but the module is not.
    // Both refusals come before anything is sent.
    instrument::WriteU16(&link.Conf().Hardware()[18], 0);
    EXPECT_FALSE(link.UpgradeTavrinFirmware(WriteImage(), 0));
    EXPECT_TRUE(far.Heard().empty());
}

} // namespace
} // namespace devlink
