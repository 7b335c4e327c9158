/*
 * Checks what a link writes to disk while data comes in: the binary recording, its text twin and
 * the configuration file. Bytes go in through Feed or ProcessReceived, the recording is started,
 * split and stopped around them, and the files are compared byte for byte with a header, marks and
 * records built by the tests. The clock is pinned to one moment, so marks and names made from the
 * time can be foretold. A binary file starts with the sealed configuration, followed by the bytes
 * as received, with marks in between where they were asked for.
 */
#include "base/testkit/TempDir.h"
#include "link/tests/OnlineFixture.h"

#include <functional>
#include <sys/stat.h>

namespace devlink {
namespace {

using testkit::Bytes;
using testkit::Concat;
using testkit::OnlineLink;
using testkit::Profile;
using ::testkit::ReadBytes;
using ::testkit::RecordBuilder;

// The fields are year, month, weekday, day, hour, minute, second and millisecond, as in the
// Windows SYSTEMTIME: the 5 is Friday and the 18 the day. Names made from it end in
// 20261218123015.
const platform::CivilTime kPcTime{2026, 12, 5, 18, 12, 30, 15, 250};

// A link with a configuration worth recording and the PC clock pinned.
struct RecordingLink : OnlineLink {
    explicit RecordingLink(int type = instrument::kTypeQuorvel) : OnlineLink(type)
    {
        // The clock is set before the defaults, because SetDefaults takes it as an argument.
        clock.SetLocalTime(kPcTime);
        instrument::CQzConf& conf = link.Conf();
        conf.SetDefaults(type, clock);
        conf.SetInstrumentType(type);
        conf.Hardware()[0] = instrument::kSync;
        conf.Hardware()[1] = instrument::kIdHardwareConfig;
        // The size counts 16-bit words: 24 of them are the 48 bytes of the hardware block.
        instrument::WriteU16(&conf.Hardware()[2], 24);
    }

    // Builds the expected header from the link's own configuration: hardware, head and user block,
    // in this order. The sealing is done on the copy, so the link's configuration stays as it is.
    Bytes Header() const
    {
        const instrument::CQzConf& c = link.Conf();
        Bytes h = Concat({Bytes(c.Hardware().begin(), c.Hardware().end()), Bytes(c.Head().begin(), c.Head().end()),
                          Bytes(c.User().begin(), c.User().end())});
        instrument::SealConfigBlock(h.data(), instrument::kHardwareConfigSize);
        instrument::SealConfigBlock(h.data() + instrument::kHardwareConfigSize, instrument::kHeadConfigSize);
        instrument::SealConfigBlock(h.data() + instrument::kHardwareConfigSize + instrument::kHeadConfigSize,
                                    instrument::kUserConfigSize);
        return h;
    }

    Bytes Mark(const std::string& text) const
    {
        // Uses the same pinned clock as the link, which makes the time in the mark agree to the
        // byte.
        uint8_t bcd[6];
        instrument::LocalTimeToBcdClock(bcd, clock);
        return CQzComm::BuildFileMark(text, bcd);
    }

    ::testkit::TempDir dir;
};

TEST(QzCommRecordingTest, FileMarkRecords)
{
    const uint8_t clock[6] = {0x30, 0x15, 0x18, 0x12, 0x26, 0x12};
    struct Case {
        std::string text;
        size_t length;
    };
    // A mark has 10 bytes before the text and 2 of checksum after it. The text is followed by at
    // least three zeros, with one more where needed for an even length: 10 characters take 14
    // bytes and so do 11, 13 take 16, and an empty text takes 4, which gives 16 in all.
    const Case cases[] = {{"ABCDEFGHIJ", 26}, {"ABCDEFGHIJK", 26}, {"File mark: 12", 28}, {"", 16}};
    for (const auto& c : cases) {
        const Bytes mark = CQzComm::BuildFileMark(c.text, clock);
        ASSERT_EQ(mark.size(), c.length) << c.text;
        Bytes expected(c.length, 0);
        expected[0] = 0xA5;
        expected[1] = 0x0F;
        expected[2] = static_cast<uint8_t>(c.length / 2);
        std::copy(clock, clock + 6, expected.begin() + 4);
        std::copy(c.text.begin(), c.text.end(), expected.begin() + 10);
        // The checksum starts at 0xB58C and adds the little-endian words before it, keeping 16
        // bits. For the empty text these are 0x0FA5, 0x0008, 0x1530, 0x1218, 0x1226 and two zeros;
        // the sum is 0xFEA7, stored as A7 FE.
        uint32_t sum = 0xB58C;
        for (size_t i = 0; i + 2 < c.length; i += 2)
            sum += expected[i] | expected[i + 1] << 8;
        expected[c.length - 2] = static_cast<uint8_t>(sum);
        expected[c.length - 1] = static_cast<uint8_t>(sum >> 8);
        EXPECT_EQ(mark, expected) << c.text;
    }
}

TEST(QzCommRecordingTest, RecordingHoldsTheHeaderAndExactlyTheBytesReceived)
{
    RecordingLink r;
    const std::string base = r.dir.Path("online");
    ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
    // Loose letters and a record start that leads nowhere stand between the profiles. They belong
    // in the file too, since the recording keeps what was received and not just what could be
    // decoded. Feeding 7 bytes at a time splits records across reads.
    const Bytes stream = Concat({{'x', 'y'}, Profile(1), {0xA5, 0x33}, Profile(2)});
    r.Feed(stream, 7);
    r.link.StopRecording();
    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), stream}));
}

// What the reader took is on the disk at once, announced or not, so that a
// program that dies leaves a recording of everything it heard.
TEST(QzCommRecordingTest, EveryReadIsOnTheDiskBeforeTheNextArrives)
{
    RecordingLink r;
    const std::string base = r.dir.Path("kept");
    ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
    const Bytes one = Profile(1), two = Profile(2), half(one.begin(), one.begin() + 20);
    r.Feed(one, one.size()); // announced
    r.Feed(two, two.size()); // within the announcement interval: not announced
    // The file is read while the recording is still open, so the bytes must have left the
    // program's buffers by now.
    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), one, two}));
    r.Feed(half, half.size()); // a record not yet whole
    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), one, two, half}));
    r.link.StopRecording();
}

// A mark the user sets before the first data came still follows the header.
TEST(QzCommRecordingTest, AFileMarkBeforeTheFirstRecordFollowsTheHeader)
{
    RecordingLink r;
    const std::string base = r.dir.Path("marked");
    ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
    // No data has been fed yet, so writing the mark must not put it ahead of the header.
    ASSERT_TRUE(r.link.WriteFileMark("buoy over"));
    const Bytes one = Profile(1);
    r.Feed(one, one.size());
    r.link.StopRecording();
    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), r.Mark("buoy over"), one}));
}

TEST(QzCommRecordingTest, ContinuedMarksAndEveryNewFileItsHeader)
{
    RecordingLink r;
    const std::string first = r.dir.Path("split1");
    const Bytes one = Profile(1), two = Profile(2), three = Profile(3);

    ASSERT_TRUE(r.link.StartRecording(first, false, false, false));
    r.Feed(one, one.size());
    r.link.StopRecording();
    // The third argument continues the existing file, which then gets no second header; the fourth
    // asks for a numbered mark where the new part begins.
    ASSERT_TRUE(r.link.StartRecording(first, false, true, true)); // the same file, continued
    r.Feed(two, two.size());
    r.link.StopRecording();
    EXPECT_EQ(ReadBytes(first + ".qbd"), Concat({r.Header(), one, r.Mark("File mark: 1"), two}));

    // the third and later pieces of a split are new files: each has its header
    for (int piece = 2; piece <= 3; ++piece) {
        const std::string next = r.dir.Path("split" + std::to_string(piece));
        ASSERT_TRUE(r.link.StartRecording(next, false, false, true));
        r.Feed(three, three.size());
        r.link.StopRecording();
        // The number goes on from the mark in the first file: that one was 1, and these two are 2
        // and 3.
        EXPECT_EQ(ReadBytes(next + ".qbd"), Concat({r.Header(), r.Mark("File mark: " + std::to_string(piece)), three}))
            << piece;
    }
}

// A split asked for while a record has come in part waits for its end, so
// that each file holds whole records, none lost and none twice; a second
// file named by the same second keeps the first.
TEST(QzCommRecordingTest, ASplitTakesEffectAtTheNextRecordBoundary)
{
    RecordingLink r;
    const std::string base = r.dir.Path("piece");
    ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
    const Bytes one = Profile(1), two = Profile(2), three = Profile(3);
    const Bytes stream = Concat({one, two, three});
    const size_t cut = one.size() + 10; // inside the second record
    // Goes past Feed to choose the cut exactly: the link now holds the first record whole and 10
    // bytes of the second.
    r.link.ProcessReceived(stream.data(), cut, nullptr);
    ASSERT_TRUE(r.link.SplitRecording(base, true, false, false));
    EXPECT_TRUE(r.link.IsSplitPending());
    // The rest of the second record still goes to the old file. The switch comes at its end, in
    // the middle of this one call, and the third record opens the new file.
    r.link.ProcessReceived(stream.data() + cut, stream.size() - cut, nullptr);
    EXPECT_FALSE(r.link.IsSplitPending());
    ASSERT_TRUE(r.link.SplitRecording(base, true, false, false)); // at a boundary: at once
    r.Feed(one, one.size());
    r.link.StopRecording();
    // Without a recording there is nothing to split, and the call fails instead of starting one.
    EXPECT_FALSE(r.link.SplitRecording(base, true, false, false)); // nothing records

    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), one, two}));
    EXPECT_EQ(ReadBytes(base + "20261218123015.qbd"), Concat({r.Header(), three}));
    // The pinned clock gives both splits the same name, so the second gets "_2" rather than
    // overwriting the first.
    EXPECT_EQ(ReadBytes(base + "20261218123015_2.qbd"), Concat({r.Header(), one}));
}

TEST(QzCommRecordingTest, LabVelocimeterHeaderCarriesTheLastVelocityHeader)
{
    const Bytes header50 = RecordBuilder(0x50).TotalSize(42).Build();
    const Bytes lab = RecordBuilder(0x51).TotalSize(18).Build();
    struct Case {
        bool labFirst;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        RecordingLink r(instrument::kTypeDorvanel);
        const std::string base = r.dir.Path("lab");
        // The link has to keep this record although nothing is recording, as a lab record can be
        // read only along with the header before it.
        r.Feed(header50, header50.size()); // seen before the recording starts
        ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
        const Bytes& first = c.labFirst ? lab : header50;
        r.Feed(first, first.size());
        r.link.StopRecording();
        // A recording that begins with a lab record gets the kept header and a "File info:" mark
        // in front of it. One that begins with a header record needs neither, and the header must
        // not appear twice.
        const Bytes expected =
            c.labFirst ? Concat({r.Header(), header50, r.Mark("File info:"), lab}) : Concat({r.Header(), header50});
        EXPECT_EQ(ReadBytes(base + ".qbd"), expected) << c.labFirst;
    }
}

TEST(QzCommRecordingTest, OnlineTextLines)
{
    // Three beams and two cells; the fourth value of an array belongs to no beam here and does not
    // appear in the lines.
    auto profile = [](testkit::CTestLink& link) {
        link.SetBeamsAndCells(3, 2);
        link.m_currentData.m_cells[0].velocity = {0.1, -0.2, 0.3, 0};
        link.m_currentData.m_cells[0].amplitude = {50, 60, 70, 0};
        link.m_currentData.m_cells[1].velocity = {1.5, 0, -0.25, 0};
        link.m_currentData.m_cells[1].amplitude = {5, 6, 7, 0};
    };
    // With east -1 and north 0 the line ends in a speed of 1.000 and a direction of 270.0, due
    // west. The vertical 0.5 has no part in either.
    auto single = [](testkit::CTestLink& link) {
        link.Conf().SetUserWord(32, instrument::kCoordENU);
        link.m_currentData.m_cells[0].velocity = {-1, 0, 0.5, 0};
        link.m_currentData.m_cells[0].amplitude = {10, 20, 30, 0};
    };
    // The time column is the counter times the sample interval, 150 * 0.02 = 3.000. The ratio to
    // noise is 20 * log10(amplitude / noise): 100 over 10 gives 20.0, 1 over 1 gives 0.0, and in
    // the second beam a noise of 0 counts as 1, so 10 gives 20.0 as well.
    auto lab = [](testkit::CTestLink& link) {
        link.Conf().SetUserWord(16, 1000); // 0.02 s a sample
        records::CCurrentData& c = link.m_currentData;
        c.m_counter = 150;
        c.m_status = 0x05;
        c.m_noise = {10, 0, 1, 0};
        c.m_cells[0].velocity = {0.1234, -0.5, 0, 0};
        c.m_cells[0].amplitude = {100, 10, 1, 0};
        c.m_cells[0].correlation = {90, 80, 70, 0};
    };
    struct Case {
        int type;
        uint8_t id;
        std::function<void(testkit::CTestLink&)> setup;
        std::string expected;
    };
    const std::string sensors = "   3    1  12.3 1500.5  90.1  -1.2   2.5  10.125  15.25   100   200";
    // The layouts differ by record: 0x20 has a row per cell with velocities and amplitudes, 0x29
    // the amplitudes alone, and 0x40 puts everything in one line, beam by beam, so 0.100 and 1.500
    // are the two cells of the first beam.
    const Case cases[] = {
        {instrument::kTypeBrantoll, 0x01, single,
         "12 18 2026 12 30 15    3    1  -1.000   0.000   0.500  10  20  30  12.3 1500.5  90.1  -1.2   2.5  10.125 "
         " 15.25   100   200   1.000   270.0\r\n"},
        {instrument::kTypeQuorvel, 0x20, profile,
         "12 18 2026 12 30 15 " + sensors +
             " 3   2\r\n  1    0.100   -0.200    0.300  50  60  70\r\n  2    1.500    0.000   -0.250   5   6   7\r\n"},
        {instrument::kTypeQuorvel, 0x29, profile,
         "12 18 2026 12 30 15 " + sensors + " 3   2\r\n  1  50  60  70\r\n  2   5   6   7\r\n"},
        // the record carries no stage readings the link knows: they read as missing
        {instrument::kTypeMirlo, 0x40, profile,
         "12 18 2026 12 30 15 " + sensors +
             "  -9.0   -9  -9.0   -9   0.100   1.500  -0.200   0.000   0.300  -0.250  50   5  60   6  70   7\r\n"},
        {instrument::kTypeDorvanel, 0x51, lab,
         "    0     3.000      150 00000101   0.1234  -0.5000   0.0000   100    10     1   20.0   20.0    0.0    90    "
         "80  "
         "  70\r\n"},
    };
    for (const auto& c : cases) {
        RecordingLink r(c.type);
        testkit::CTestLink& link = r.link;
        // The date in a line is the time of the record, not the moment it is written.
        link.m_currentData.m_time = base::SYSTEMTIME{2026, 12, 5, 18, 12, 30, 15, 0};
        records::CSensorData& s = link.m_sensorData;
        s.m_error = 3;
        s.m_status = 1;
        s.m_battery = 12.3;
        s.m_soundSpeed = 1500.5;
        s.m_heading = 90.1;
        s.m_pitch = -1.2;
        s.m_roll = 2.5;
        s.m_pressure = 10.125;
        s.m_temperature = 15.25;
        s.m_analogInput1 = 100;
        s.m_analogInput2 = 200;
        c.setup(link);
        link.m_asciiOutput = true;
        // Text output does not depend on the binary file; here it is the one thing recorded.
        link.m_binaryRecording = false;
        ASSERT_TRUE(link.StartRecording(r.dir.Path("text"), false, false, false));
        ASSERT_TRUE(link.WriteOnlineText(c.id));
        link.StopRecording();
        const Bytes text = ReadBytes(link.GetAsciiPath());
        EXPECT_EQ(std::string(text.begin(), text.end()), c.expected) << int(c.id);
    }
}

// A start while recording changes nothing: both files go on as they were.
TEST(QzCommRecordingTest, AStartWhileRecordingKeepsTheFilesOpen)
{
    RecordingLink r;
    r.link.m_asciiOutput = true;
    const std::string base = r.dir.Path("running");
    const Bytes profile = Profile(1);
    ASSERT_TRUE(r.link.StartRecording(base, false, false, false));
    r.Feed(profile, profile.size());
    // One line, taken while the file is open, serves as the pattern for the second, because the
    // same profile is fed again.
    const Bytes line = ReadBytes(r.link.GetAsciiPath());
    ASSERT_FALSE(line.empty());

    EXPECT_TRUE(r.link.StartRecording(base, false, false, false));
    EXPECT_TRUE(r.link.IsRecording());
    r.Feed(profile, profile.size());
    r.link.StopRecording();
    // A start that opened the text file anew would leave one line here; in the binary file it
    // would show as a lost profile or a second header.
    EXPECT_EQ(ReadBytes(r.link.GetAsciiPath()), Concat({line, line}));
    EXPECT_EQ(ReadBytes(base + ".qbd"), Concat({r.Header(), profile, profile}));
}

TEST(QzCommRecordingTest, TextFileExtensionByType)
{
    // A type without an extension of its own, such as 9, gets the same one as type 0.
    const std::pair<int, std::string> cases[] = {{0, ".qba"}, {1, ".qsa"}, {2, ".qva"}, {3, ".qra"},
                                                 {4, ".qma"}, {5, ".qta"}, {6, ".qda"}, {9, ".qba"}};
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(CQzComm::AsciiExtension(type), extension) << type;

    RecordingLink r(instrument::kTypeBrantoll);
    r.link.m_asciiOutput = true;
    ASSERT_TRUE(r.link.StartRecording(r.dir.Path("meter"), false, false, false));
    r.link.StopRecording();
    struct stat st {};
    // The text file is there after a start and a stop, even though no line was written.
    EXPECT_EQ(::stat(r.dir.Path("meter.qba").c_str(), &st), 0);
}

TEST(QzCommRecordingTest, AWriteErrorStopsTheRecordingAndTellsTheWindow)
{
    struct stat st {};
    // On Linux /dev/full can be opened, but writes to it fail as on a full disk. Elsewhere the
    // device may not exist, and then the test is skipped.
    if (::stat("/dev/full", &st) != 0)
        GTEST_SKIP() << "no device that refuses writes";
    RecordingLink r;
    // With an extension added, the path would name an ordinary file instead of the device.
    r.link.m_dataFileExtension = "";
    ASSERT_TRUE(r.link.StartRecording("/dev/full", false, false, false));
    // Takes away the messages posted by the start, so that those below come from the failed write.
    r.Messages();
    // The vector from Profile() lives until the end of this statement, long enough for the pointer
    // passed here.
    EXPECT_FALSE(r.link.WriteRecord(Profile().data(), 130));
    EXPECT_FALSE(r.link.IsRecording());
    EXPECT_FALSE(r.link.IsDiskFileOpen());
    bool error = false, logged = false;
    for (const auto& m : r.Messages()) {
        // Other messages may lie in between, so the whole queue is looked through for both.
        error |= m.id == WM_COMM_ERROR && m.lParam == 3;
        logged |= m.id == WM_LOG_TEXT && m.text.find("/dev/full") != std::string::npos;
    }
    EXPECT_TRUE(error);
    EXPECT_TRUE(logged);
    // After the failure the caller may go on handing over records: with no file open, that counts
    // as success and not as a new error.
    EXPECT_TRUE(r.link.WriteRecord(Profile().data(), 130)); // nothing open: nothing to do
}

TEST(QzCommRecordingTest, ConfigFileHoldsTheSelectedBlocksSealed)
{
    RecordingLink r;
    const std::string path = r.dir.Path("deploy.qcf");
    ASSERT_TRUE(r.link.SaveConfigFile(path, CQzComm::kBlockHardware | CQzComm::kBlockUser));
    const Bytes file = ReadBytes(path);
    // Blocks that were not chosen leave no gap: without the head block, the user block follows at
    // byte 48.
    ASSERT_EQ(file.size(), 48u + 512u);
    EXPECT_TRUE(instrument::IsConfigBlock(file.data(), 48, instrument::kIdHardwareConfig, true));
    EXPECT_TRUE(instrument::IsConfigBlock(file.data() + 48, 512, instrument::kIdUserConfig, true));
    // A folder that does not exist is not created; the save fails.
    EXPECT_FALSE(r.link.SaveConfigFile(r.dir.Path("missing/deploy.qcf"), 7));
}

} // namespace
} // namespace devlink
