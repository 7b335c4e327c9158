/*
 * Builds small instrument files byte by byte, opens and converts them with CQzFile and checks the
 * layout found, the counters, the prompts and the exact output text. The bytes go from the kit's
 * builders into a file in the temporary folder, through Open, which finds the blocks and the time
 * span, and then through Convert, whose results are read back by extension. The fixture puts a
 * fixed plan in place after Open, so that the expected numbers don't depend on the blocks. Where
 * the order of calls matters, RecordingWriters takes the place of the real writers and keeps a
 * list.
 */
#include "datafiles/QzFile.h"

#include "ConvertingTest.h"
#include "base/TextFormat.h"
#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using ::testkit::WriteBytes;

// The plan a file's blocks would give: 50 cm blanking, 1 m cells, ENU.
void SetTestPlan(planning::CConfig& plan)
{
    plan[planning::kBlanking] = 50.0;
    plan[planning::kCellSize] = 1.0;
    plan[planning::kCoordinates] = 0;
    plan[planning::kProfileInterval] = static_cast<uint16_t>(20);
}

// The file, the scripted prompt, the folder and the helpers Write and Output come from
// ConvertingTest; only what is special to CQzFile is added here.
class QzFileTest : public datafiles::testing::ConvertingTest {
protected:
    void TearDown() override
    {
        ConvertingTest::TearDown();
        // The beam angle is a global that Open sets from the head block, so a test with a narrow
        // head would otherwise change the depths in later tests.
        instrument::BeamAngle = instrument::kDefaultBeamAngle;
    }
    bool Open(std::string path, bool offerRepair = false)
    {
        const bool ok = m_file.Open(path, true, offerRepair);
        // Comes after Open and also when it failed, so the values hold for the next Convert either
        // way.
        SetTestPlan(m_file.plan);
        return ok;
    }
    bool Convert(datafiles::ExportFileTypes bits, bool interpolation = false, const char* delimiter = ";")
    {
        std::string out = m_dir.Path("out.txt");
        // Neither end of the time window is set, so the whole file is converted.
        base::OleDateTime from{0, false};
        base::OleDateTime to{0, false};
        return m_file.Convert(out, &from, &to, bits, false, true, false, interpolation, false, false, false, delimiter,
                              [this](int p) { m_progress.push_back(p); });
    }

    // Grows over all conversions of one test, since nothing here clears it.
    std::vector<int> m_progress;
};

// In thousandths of a metre per second, repeated for more beams or cells: beam 0 has 100 and -250,
// beam 1 has 0 and 300.
const auto kVelocity = [](int b, int c) {
    const int v[3][2] = {{100, -250}, {0, 300}, {5, -5}};
    return v[b % 3][c % 2];
};
const auto kAmplitude = [](int b, int c) { return 50 + 10 * (2 * b + c); };

// Three beams and two cells, the same as in the default user block. The second goes straight into
// the clock, so it must stay below 60.
kit::Bytes Profile33(int second, const kit::ProfileSensors& s = {})
{
    kit::Clock clock;
    clock.second = second;
    return kit::ProfileRecord(0x21, 3, 2, clock, s, kVelocity, kAmplitude);
}

TEST_F(QzFileTest, ClassicBlocksAtTheirPlaces)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile33(0));
    kit::Append(bytes, Profile33(20));
    ASSERT_TRUE(Open(Write("dep.qvf", bytes)));
    // Hardware and head block take 272 bytes together and the user block 512. The file then stands
    // at 784, ready for the first record.
    EXPECT_EQ(m_file.m_nHeaderSize, 784);
    EXPECT_FALSE(m_file.m_bRawDump);
    EXPECT_EQ(m_file.File().Position(), 784);
    EXPECT_EQ(m_file.m_nFileType, 2);
    EXPECT_EQ(m_file.m_nBeams, 3);
    EXPECT_EQ(m_file.m_nCells, 2);
    // Dates count in days, so the difference times 86400 gives seconds.
    EXPECT_NEAR((m_file.m_dLastRecordTime - m_file.m_dFirstRecordTime) * 86400, 20, 1e-6);
    EXPECT_TRUE(m_prompt.Asked().empty());
}

TEST_F(QzFileTest, TimeScansSeeRecordsAcrossBlockEdges)
{
    constexpr size_t kBlock = CQzFile::kScanWindow;
    const auto timeOf = [](const kit::Bytes& r) { return instrument::BcdClockToDate(&r[4]); };
    // The first timed record begins 20 bytes before the first block ends.
    const kit::Bytes first = Profile33(10);
    kit::Bytes forward = kit::ClassicHeader();
    // Zeros up to 20 bytes before the edge of the scan window, so that the record's first 20
    // bytes, with the clock, lie in one window and the rest in the next.
    forward.resize(kBlock - 20, 0);
    kit::Append(forward, first);
    forward.resize(3 * kBlock, 0);
    kit::Append(forward, Profile33(50));
    ASSERT_TRUE(Open(Write("forward.qvf", forward)));
    EXPECT_EQ(m_file.m_dFirstRecordTime, timeOf(first));

    // The last one ends 20 bytes inside the last block.
    const kit::Bytes last = Profile33(30);
    kit::Bytes backward = kit::ClassicHeader();
    kit::Append(backward, Profile33(0));
    backward.resize(2 * kBlock, 0);
    kit::Append(backward, last);
    // The file ends up 3 * kBlock + 20 bytes long with the record starting at 2 * kBlock. Windows
    // counted back from the end therefore have an edge 20 bytes into the record.
    backward.resize(backward.size() - last.size() + 20 + kBlock, 0);
    ASSERT_TRUE(Open(Write("backward.qvf", backward)));
    EXPECT_EQ(m_file.m_dLastRecordTime, timeOf(last));
}

TEST_F(QzFileTest, BlocksAwayFromTheirPlacesAreARawDump)
{
    // The stray bytes move the blocks by 100, but the header size below still counts the blocks
    // alone.
    kit::Bytes bytes(100, 0x11);
    kit::Append(bytes, kit::ClassicHeader());
    kit::Append(bytes, Profile33(0));
    // The answer has to be queued before Open asks. Declining the repaired copy does not make Open
    // fail.
    m_prompt.Push(platform::IDCANCEL);
    ASSERT_TRUE(Open(Write("dep.qvf", bytes), true));
    EXPECT_TRUE(m_file.m_bRawDump);
    EXPECT_EQ(m_file.m_nHeaderSize, 784);
    ASSERT_EQ(m_prompt.Asked().size(), 1u);
    const std::string text = m_prompt.Asked()[0].text;
    // rfind with position 0 tests whether the text begins this way.
    EXPECT_EQ(text.rfind("dep.qvf\r\rNote that if the file is a raw recorder dump", 0), 0u) << text;
    EXPECT_NE(text.find("\r\rPress OK to create a repaired copy."), std::string::npos);
}

TEST_F(QzFileTest, LayoutFromTheRecordsWhenTheUserBlockIsMissingOrWrong)
{
    struct Case {
        bool userBlock;
        int userCells;
        int recordCells;
        int cells;
        bool userFound;
        int headerSize;
    };
    // Without a user block the 7 cells come from the record. When the block says 20 and the record
    // 25, the record wins, the block counts as not found and its 512 bytes leave the header size.
    // Only when both agree is the block kept.
    const Case cases[] = {
        {false, 0, 7, 7, false, 272},
        {true, 20, 25, 25, false, 272},
        {true, 20, 20, 20, true, 784},
    };
    for (const Case& c : cases) {
        kit::UserSettings user;
        user.cells = c.userCells;
        kit::Bytes bytes;
        kit::Append(bytes, kit::HardwareBlock());
        kit::Append(bytes, kit::HeadBlock());
        if (c.userBlock)
            kit::Append(bytes, kit::UserBlock(user));
        kit::Append(bytes, kit::ProfileRecord(0x21, 3, c.recordCells, {}, {}, kVelocity, kAmplitude));
        // A new object for each row, so no layout is carried over from the row before.
        CQzFile file;
        std::string path = Write("l.qvf", bytes);
        ASSERT_TRUE(file.Open(path, true, false));
        EXPECT_EQ(file.m_nCells, c.cells);
        EXPECT_EQ(file.m_nBeams, 3);
        EXPECT_EQ(file.m_bUserFound, c.userFound);
        EXPECT_EQ(file.m_nHeaderSize, c.headerSize);
        if (!c.userBlock) {
            // The cell count taken from the record is also put into the configuration, so code
            // that reads the user words sees the same number.
            EXPECT_EQ(file.conf.GetUserWord(34), c.cells);
        }
    }
}

TEST_F(QzFileTest, RefusesFilesItCannotTypeOrFind)
{
    struct Case {
        const char* name;
        bool create;
        const char* tail;
    };
    // The first has valid blocks but an extension without a type, the second a known extension and
    // no bytes, and the third does not exist.
    const Case cases[] = {
        {"online.dat", true, "\rInvalid file type."},
        {"empty.qvf", false, "\rInvalid file type."},
        {"missing.qvf", false, "\rFile not found."},
    };
    for (const Case& c : cases) {
        platform::ScriptedPrompt prompt;
        CQzFile file;
        file.SetPrompt(&prompt);
        std::string path = m_dir.Path(c.name);
        if (c.create)
            WriteBytes(path, kit::ClassicHeader());
        else if (std::string(c.name) == "empty.qvf")
            WriteBytes(path, {});
        EXPECT_FALSE(file.Open(path, true, false));
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(prompt.Asked().size(), 1u) << c.name;
        // One message per refusal, and it begins with the full path as it was passed in.
        EXPECT_EQ(prompt.Asked()[0].text, path + c.tail);
    }
}

TEST_F(QzFileTest, TypeMismatchWarnsAndFourBeamProfilerWithModeBitUsesThree)
{
    kit::UserSettings user;
    user.beams = 4;
    // With this bit the four beams of the user block count as three, which is also what the record
    // holds.
    user.modeTestWord = 0x100;
    kit::Bytes bytes = kit::ClassicHeader(user);
    kit::Append(bytes, kit::ProfileRecord(0x21, 3, 2, {}, {}, kVelocity, kAmplitude));
    ASSERT_TRUE(Open(Write("dep.qvf", bytes)));
    EXPECT_EQ(m_file.m_nBeams, 3);
    ASSERT_TRUE(Open(Write("dep.qrw", bytes)));
    ASSERT_FALSE(m_prompt.Asked().empty());
    // The same bytes under an extension of another type: Open still succeeds, and the message is
    // only a warning.
    EXPECT_EQ(m_prompt.Asked().back().text, "dep.qrw\r\rInvalid file type.");
}

TEST_F(QzFileTest, StandardProfileOutputsByteForByte)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile33(0));
    ASSERT_TRUE(Open(Write("dep.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfile | datafiles::kExportProfileCsv));
    // Depth 1.36 is 1.5 m, blanking plus one cell, times the cosine of 25 degrees; the next cell
    // is at 2.5 m times the same. Cell 2 moves -0.250 east and 0.300 north, so its speed is 0.391
    // and its direction -39.81 + 360 = 320.19 degrees.
    EXPECT_EQ(
        Output(".dat"),
        "12 18 2026 10 00 00 00000011 10000000  12.3 1500.0  90.0  -1.5   2.5  67.881  12.34   100     0 3   2\r\n"
        "  1   1.36   0.100   0.000   0.005  50.0  70.0  90.0   0.100   90.00\r\n"
        "  2   2.27  -0.250   0.300  -0.005  60.0  80.0 100.0   0.391  320.19\r\n");
    // Only speed and direction go into this line, two fields per cell, and the titles repeat the
    // depths of the cells.
    EXPECT_EQ(
        Output(".csv"),
        "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
        "Speed#1(1.36m);Dir#1(1.36m);Speed#2(2.27m);Dir#2(2.27m)\r\n"
        "18.12.2026 10:00:00; 12.3; 90.0; -1.5;  2.5; 67.881; 12.34;  100;    0;  0.100;  90.00;  0.391; 320.19\r\n");
    EXPECT_EQ(m_file.m_nMeasurements, 1);
    EXPECT_EQ(m_progress.front(), 0);
}

TEST_F(QzFileTest, HighResolutionProfileOutputsByteForByte)
{
    kit::UserSettings user;
    user.cells = 1;
    kit::Bytes bytes = kit::ClassicHeader(user);
    kit::ProfileSensors s;
    s.error = 0x0101;
    kit::Bytes r = kit::ProfileRecord(
        0x2A, 3, 1, {}, s, [](int b, int) { return 10 * (b + 1); }, [](int b, int) { return 40 + b; });
    kit::Put16(r, 10, 250); // milliseconds
    kit::Put16(r, 32, 7);   // analog input 2
    // Velocities and two sets of bytes for three beams, which come back in the .hr2 line: -1234
    // prints as -1.234, followed by 60 to 62 and 90 to 92.
    for (int i = 0; i < 3; ++i) {
        kit::Put16(r, 36 + 2 * i, -1234 * (i + 1)); // single-cell velocities
        r[42 + i] = static_cast<uint8_t>(60 + i);
        r[45 + i] = static_cast<uint8_t>(90 + i);
    }
    // The changes above come after the builder's checksum, so it has to be made again.
    kit::Seal(r);
    kit::Append(bytes, r);
    ASSERT_TRUE(Open(Write("hr.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportVelocity | datafiles::kExportProfile));
    EXPECT_EQ(Output(".hr2"),
              "12 18 2026 10 00 00.250   -1.234   -2.468   -3.702    60    61    62    90    91    92\r\n");
    // The cell lines use the profile's own counts, not the single-cell ones: 0.010 east and 0.020
    // north give a speed of 0.022 and a direction of 26.57 degrees.
    EXPECT_EQ(
        Output(".dat"),
        "12 18 2026 10 00 00.250     1     1 00000001 10000000  12.3 1500.0  90.0  -1.5   2.5  67.881  12.34 "
        "  100     7 3   1\r\n"
        "  1   1.359   0.010   0.020   0.030  40.0  41.0  42.0  20.0  20.0  21.0   0.022   26.57 0 0 0 0 0 0\r\n");
}

// Of all these records only the profiles at seconds 0, 40 and 50 are good, complete and in time
// order.
kit::Bytes Damaged()
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile33(0));
    kit::Append(bytes, {0, 0, 0}); // stray bytes: one gap
    kit::Bytes bad = Profile33(20);
    // Only the stored checksum changes; the data before it stay intact.
    bad.back() ^= 0x40; // a checksum error
    kit::Append(bytes, bad);
    kit::Append(bytes, Profile33(40));
    kit::Append(bytes, Profile33(30));                                                    // backwards: skipped
    kit::Append(bytes, ::testkit::RecordBuilder(3).Payload(kit::Bytes(6142, 0)).Build()); // never accepted
    kit::Append(bytes, Profile33(50));
    const kit::Bytes cut = Profile33(59);
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 20); // cut at the end
    return bytes;
}

TEST_F(QzFileTest, DamagedFileCountsGapsAndChecksumErrors)
{
    ASSERT_TRUE(Open(Write("bad.qvf", Damaged())));
    ASSERT_TRUE(Convert(datafiles::kExportProfile));
    EXPECT_EQ(m_file.m_nChecksumErrors, 1);
    EXPECT_EQ(m_file.m_nMeasurements, 3);
    // The stray bytes, the rest of the damaged record, the id-3 record.
    EXPECT_EQ(m_file.m_nDataGaps, 3);
    // The file ends inside a record, and the position where that begins is kept.
    EXPECT_GT(m_file.m_nTruncatePosition, 0);
    const std::string dat = Output(".dat");
    // Hour, minute and second as the profile line prints them. Finding second 50 shows that
    // reading goes on after the refused records.
    EXPECT_NE(dat.find("10 00 50"), std::string::npos);
    EXPECT_EQ(dat.find("10 00 30"), std::string::npos);
}

// Without a user block any profile size is believed. A stray head claiming
// more than the longest record, whose truncated words even sum right, must
// not swallow the good records behind it.
TEST_F(QzFileTest, OverlongRecordHeadDoesNotSwallowTheRecordsBehindIt)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, Profile33(0));
    const size_t head = bytes.size();
    // The size word is 0x8000 words, low byte first, so this head claims 65536 bytes.
    kit::Append(bytes, {instrument::kSync, 0x20, 0x00, 0x80});
    for (int second = 1; second <= 5; ++second)
        kit::Append(bytes, Profile33(second));
    const size_t limit = static_cast<size_t>(CQzFile::kMaxRecord);
    bytes.resize(head + limit, 0);
    // The region is filled to exactly the longest allowed length, and its last word is made the
    // right sum of the words before it. A reader that cut the claimed size down to the limit would
    // find a valid record here.
    kit::Put16(bytes, head + limit - 2, instrument::CalcChecksum(&bytes[head], limit / 2 - 1));
    for (int second = 6; second <= 7; ++second)
        kit::Append(bytes, Profile33(second));

    ASSERT_TRUE(Open(Write("long.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfile));
    // One profile before the head, five behind it inside the claimed space, and two after that.
    EXPECT_EQ(m_file.m_nMeasurements, 8);
    // The head is refused by its size; its checksum is never held against the file.
    EXPECT_EQ(m_file.m_nChecksumErrors, 0);
}

TEST_F(QzFileTest, InterpolationFillsOneMissingProfile)
{
    struct Case {
        int gap;
        size_t blocks;
    };
    // Measured against the plan's interval of 20 s: 30 s leaves room for one profile, 60 s is too
    // long to fill, and at 20 s nothing is missing.
    const Case cases[] = {{30, 3}, {60, 2}, {20, 2}};
    for (const Case& c : cases) {
        kit::Bytes bytes = kit::ClassicHeader();
        kit::Append(bytes, Profile33(0));
        kit::Append(bytes, Profile33(c.gap));
        ASSERT_TRUE(Open(Write("i.qvf", bytes)));
        ASSERT_TRUE(Convert(datafiles::kExportProfile, true));
        const std::string dat = Output(".dat");
        size_t blocks = 0;
        // The first line of a profile ends with its beam and cell counts, so counting these
        // endings counts the profiles.
        for (size_t p = dat.find(" 3   2\r\n"); p != std::string::npos; p = dat.find(" 3   2\r\n", p + 1))
            ++blocks;
        EXPECT_EQ(blocks, c.blocks) << c.gap;
        if (c.gap == 30) {
            // The added profile lies in the middle between seconds 0 and 30.
            EXPECT_NE(dat.find("12 18 2026 10 00 15"), std::string::npos);
        }
    }
}

TEST_F(QzFileTest, MissingOutputFolderEndsTheRunWithItsPath)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile33(0));
    ASSERT_TRUE(Open(Write("dep.qvf", bytes)));
    std::string out = m_dir.Path("nowhere/out.txt");
    base::OleDateTime from{0, false}, to{0, false};
    EXPECT_FALSE(m_file.Convert(out, &from, &to, datafiles::kExportProfile, false, true, false, false, false, false,
                                false, ";", nullptr));
    ASSERT_FALSE(m_prompt.Asked().empty());
    // The message names the first output file that could not be opened, not the path that was
    // passed in.
    EXPECT_EQ(m_prompt.Asked().back().text, m_dir.Path("nowhere/out.dat") + "\rUnable to open file.");
}

} // namespace

namespace {

TEST_F(QzFileTest, SecondGenerationHeaderAndBeamAngleOfTheHead)
{
    // A payload of 60 bytes, four bytes of head before it and the checksum word behind it make the
    // 66 checked below.
    kit::Bytes header = ::testkit::RecordBuilder(0xB0).Payload(kit::Bytes(60, 0)).Build();
    kit::PutText(header, 6, "ZT4QP 12");
    kit::Put16(header, 4, 1000);
    kit::Put16(header, 56, 3);
    kit::Put16(header, 58, 2); // cells
    kit::Seal(header);
    ASSERT_EQ(header.size(), 66u);
    kit::Bytes bytes = header;
    kit::Append(bytes, Profile33(0));
    ASSERT_TRUE(Open(Write("gen2.qvf", bytes)));
    // This single record stands for all three blocks of the classic header.
    EXPECT_TRUE(m_file.m_bHardwareFound && m_file.m_bHeadFound && m_file.m_bUserFound);

    kit::Bytes classic;
    kit::Append(classic, kit::HardwareBlock());
    kit::Append(classic, kit::HeadBlock(3, "QVF 0002    "));
    kit::Append(classic, kit::UserBlock());
    ASSERT_TRUE(Open(Write("narrow.qvf", classic)));
    // The text in the head block decides the angle, and opening the file has already set the
    // global.
    EXPECT_EQ(instrument::BeamAngle, 20.0);
}

} // namespace

namespace {

TEST_F(QzFileTest, ReadLastRecordsLeavesTheNewestValues)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::ProfileSensors s;
    // Tenths of a degree, used for the second as well: 300 becomes second 30 and is read back as
    // 30.0.
    for (int heading : {100, 200, 300}) {
        s.heading = heading;
        kit::Append(bytes, Profile33(heading / 10, s));
        kit::Append(bytes, {0xA5, 0x21, 0xFF, 0x7F}); // a head whose size is impossible
    }
    ASSERT_TRUE(Open(Write("last.qvf", bytes)));
    EXPECT_TRUE(m_file.ReadLastRecords());
    EXPECT_NEAR(m_file.m_sensorData.m_heading, 30.0, 1e-9);

    // Nothing but zeros, so there is neither a block nor a record. Both calls still succeed;
    // finding no record is not an error.
    ASSERT_TRUE(Open(Write("zeros.qvf", kit::Bytes(5000, 0))));
    EXPECT_TRUE(m_file.ReadLastRecords());

    // A correct checksum is not enough: a record of 16390 bytes is too long to be decoded.
    kit::Bytes huge = ::testkit::RecordBuilder(0x21).Payload(kit::Bytes(8192 * 2, 0)).Build();
    EXPECT_FALSE(m_file.DecodeRecord(huge.data(), huge.size()));
    kit::Bytes cut = Profile33(0);
    // The length passed in is one word shorter than the record's own size, so the record is
    // incomplete.
    EXPECT_FALSE(m_file.DecodeRecord(cut.data(), cut.size() - 2));
}

TEST_F(QzFileTest, ARunLeavesTheLastProfileInTheDecodedRecords)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::ProfileSensors s;
    for (int heading : {100, 200, 300}) {
        s.heading = heading;
        kit::Append(bytes, Profile33(heading / 10, s));
    }
    kit::Bytes bad = Profile33(40, s);
    bad[20] ^= 1; // fails its checksum: never decoded
    kit::Append(bytes, bad);
    ASSERT_TRUE(Open(Write("decoded.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfile));
    EXPECT_NEAR(m_file.m_sensorData.m_heading, 30.0, 1e-9);
    // The damaged record has the same heading as the one before it, so only the second tells them
    // apart: 40 would mean that it had been decoded.
    EXPECT_EQ(m_file.m_sensorData.m_time.wSecond, 30);
    EXPECT_EQ(m_file.m_currentData.m_time.wSecond, 30);
}

TEST_F(QzFileTest, AveragedHighResolutionRecordsGoThroughTheDecodedRecords)
{
    kit::UserSettings user;
    user.cells = 2;
    kit::Bytes bytes = kit::ClassicHeader(user);
    for (int second : {0, 1, 2}) {
        kit::Bytes r = kit::ProfileRecord(0x2B, 3, 2, {2026, 12, 18, 10, 0, second}, {}, kVelocity, kAmplitude);
        r[35] = 2; // the record's own cell count
        // Rises from 1 to 3 over the records. With this header they are not averaged, and the run
        // counts three measurements.
        kit::Put16(r, 30, second + 1);
        kit::Seal(r);
        kit::Append(bytes, r);
    }
    ASSERT_TRUE(Open(Write("avg.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfile | datafiles::kExportProfileCsv | datafiles::kExportVelocity));
    EXPECT_EQ(m_file.m_nMeasurements, 3);
    const std::string dat = Output(".dat");
    // As many carriage returns as line feeds: the lines end in CR LF whichever way their text was
    // made.
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), std::count(dat.begin(), dat.end(), '\r'));
    EXPECT_FALSE(Output(".v1").empty());
    EXPECT_EQ(Output(".csv").rfind("DateTime", 0), 0u);
}

TEST_F(QzFileTest, AStrayHeadDoesNotResizeTheRecordsBehindIt)
{
    // A velocimeter file without blocks: its samples are sized by the beams.
    kit::Bytes bytes;
    // Sample id 16 in 24 bytes, with its running number in byte 3; sealed after the number is set.
    const auto sample = [](int count) {
        kit::Bytes r = kit::Block(16, 24);
        r[3] = static_cast<uint8_t>(count);
        kit::Seal(r);
        return r;
    };
    kit::Append(bytes, sample(0));
    kit::Append(bytes, {0xA5, 0x01, 0xFF, 0x7F}); // an id 1 head of 65 534 bytes
    for (int count = 1; count < 5; ++count)
        kit::Append(bytes, sample(count));
    ASSERT_TRUE(Open(Write("probe.qsv", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportVelocity));
    // Sample 0 before the stray head and 1 to 4 behind it: none is lost.
    EXPECT_EQ(m_file.m_nMeasurements, 5);
    EXPECT_EQ(m_file.m_nBeams, 3);
}

TEST_F(QzFileTest, AnAverageStillOpenAtTheEndOfTheFileIsWritten)
{
    kit::UserSettings user;
    user.cells = 2;
    // Second-generation instruments record bursts that the run averages.
    kit::Bytes bytes = kit::ClassicHeader(user, "ZT4QM 1234");
    struct Sample {
        int number, velocity;
    };
    // When the number falls back to 1, a new burst begins and the average before it is written.
    // The end of the file has to do the same for the second one.
    const Sample samples[] = {{1, 100}, {2, 100}, {1, 200}, {2, 400}};
    int second = 0;
    for (const Sample& sample : samples) {
        kit::Bytes r = kit::ProfileRecord(
            0x2B, 3, 2, {2026, 12, 18, 10, 0, second++}, {}, [&](int, int) { return sample.velocity; }, kAmplitude);
        r[35] = 2;
        kit::Put16(r, 30, sample.number);
        kit::Seal(r);
        kit::Append(bytes, r);
    }
    ASSERT_TRUE(Open(Write("bursts.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportVelocity));
    EXPECT_EQ(m_file.m_nMeasurements, 2);
    // One line per average with both cells: (100 + 100) / 2 prints as 0.100 and (200 + 400) / 2 as
    // 0.300.
    EXPECT_EQ(Output(".v1"), "    1     1    0.100    0.100\r\n"
                             "    1     1    0.300    0.300\r\n");
}

} // namespace

namespace {

// Records what the run hands to the writers of the other record kinds.
struct RecordingWriters final : datafiles::ConversionWriters {
    // In the order in which the run made them, which is what the tests compare.
    std::vector<std::string> calls;
    bool OpenStateLog(CQzFile&, const std::string&) override
    {
        calls.push_back("open log");
        return true;
    }
    void CloseStateLog(CQzFile&) override { calls.push_back("close log"); }
    void WriteSummaryHeader(CQzFile& f, const std::string&, datafiles::ExportFileTypes) override
    {
        // The number of measurements at the time of the call shows whether the records had already
        // been read.
        calls.push_back("header " + std::to_string(f.m_nMeasurements));
    }
    void WriteCellFiles(CQzFile&, const uint8_t* r, datafiles::ExportFileTypes, int, int) override
    {
        calls.push_back("cells " + std::to_string(r[1]));
    }
    std::string FormatLine(CQzFile&, datafiles::RecordLine kind, const datafiles::LineArgs& a) override
    {
        // Kind and record id, with " bad" added when the run passes the record on as not valid.
        calls.push_back("line " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(a.record[1]) +
                        (a.valid ? "" : " bad"));
        return "x\n";
    }
};

TEST_F(QzFileTest, OtherRecordKindsGoToThePluggedWriters)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, ::testkit::RecordBuilder(17).TotalSize(28).Build());
    kit::Append(bytes, Profile33(0));
    // A failed checksum does not keep this record from the writer; it is handed on, marked as not
    // valid.
    kit::Append(bytes, ::testkit::RecordBuilder(17).TotalSize(28).BadChecksum().Build());
    kit::Bytes mark = ::testkit::RecordBuilder(15).Payload(kit::Bytes(40, 'x')).Build();
    // The number in this text ends up in m_nFileMark, and the record leads to no call of a writer.
    kit::PutText(mark, 10, "File mark:12");
    kit::Seal(mark);
    kit::Append(bytes, mark);
    RecordingWriters writers;
    m_file.SetWriters(&writers);
    ASSERT_TRUE(Open(Write("w.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfile | datafiles::kExportStateLog | datafiles::kExportSensors));
    const std::string sensor = "line " + std::to_string(static_cast<int>(datafiles::RecordLine::VelocimeterSensor));
    // The log is opened before the first record and closed after the summary header, which needs
    // the final counts.
    const std::vector<std::string> expected = {"open log",         sensor + " 17", "cells 33",
                                               sensor + " 17 bad", "header 1",     "close log"};
    EXPECT_EQ(writers.calls, expected);
    // Sensor records have a checksum counter of their own.
    EXPECT_EQ(m_file.m_nSensorChecksumErrors, 1);
    EXPECT_EQ(m_file.m_nFileMark, 12);

    // Only the header: no record is read, the span is the file's.
    writers.calls.clear();
    ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportOption));
    // The count is back at 0 from the run before. The log is not opened this time, but closing it
    // is still called, so a writer must bear that.
    EXPECT_EQ(writers.calls, (std::vector<std::string>{"header 0", "close log"}));
    EXPECT_TRUE(m_progress.empty() || m_progress.back() >= 0);
}

TEST_F(QzFileTest, ProgressWithoutASpanStillEndsAtTheFileEnd)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile33(0));
    kit::Append(bytes, Profile33(0));
    ASSERT_TRUE(Open(Write("p.qvf", bytes)));
    std::string out = m_dir.Path("out.txt");
    // Both ends are the same moment, so the span is zero and progress can't be a share of it.
    base::OleDateTime from{m_file.m_dFirstRecordTime, true};
    base::OleDateTime to{m_file.m_dFirstRecordTime, true};
    std::vector<int> progress;
    ASSERT_TRUE(m_file.Convert(out, &from, &to, datafiles::kExportProfile, false, true, false, false, false, false,
                               false, ";", [&](int p) { progress.push_back(p); }));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 100);
    EXPECT_EQ(m_file.m_nMeasurements, 1); // the second lies within half a second
}

} // namespace

namespace {

TEST_F(QzFileTest, WindowEndStopsAtTheFirstRecordPastIt)
{
    kit::Bytes bytes = kit::ClassicHeader();
    for (int second : {0, 20, 40, 59})
        kit::Append(bytes, Profile33(second));
    RecordingWriters writers;
    m_file.SetWriters(&writers);
    ASSERT_TRUE(Open(Write("win.qvf", bytes)));
    const double t0 = m_file.m_dFirstRecordTime;
    // The window runs from second 10 to 45, so the records at 20 and 40 lie inside and the one at
    // 59 ends the run.
    base::OleDateTime from{t0 + 10 / 86400.0, true};
    base::OleDateTime to{t0 + 45 / 86400.0, true};
    std::string out = m_dir.Path("out.txt");
    ASSERT_TRUE(m_file.Convert(out, &from, &to, datafiles::kExportProfile, false, true, false, false, false, false,
                               false, ";", nullptr));
    EXPECT_EQ(m_file.m_nMeasurements, 2);
    // Convert writes the times of the first and last record used back into its arguments.
    EXPECT_NEAR((from.date - t0) * 86400, 20, 1e-3);
    EXPECT_NEAR((to.date - t0) * 86400, 40, 1e-3);
    EXPECT_EQ(writers.calls.back(), "close log");
    // Also when the run stops early, the header is written with the final count before the log is
    // closed.
    EXPECT_EQ(writers.calls[writers.calls.size() - 2], "header 2");
}

} // namespace

namespace {

// Every checksum error met is counted, the last record's too.
TEST_F(QzFileTest, ChecksumErrorsCountedWhereverTheyAre)
{
    for (bool last : {false, true}) {
        kit::Bytes bytes = kit::ClassicHeader();
        kit::Bytes bad = Profile33(20);
        bad.back() ^= 0x40;
        kit::Append(bytes, Profile33(0));
        if (!last)
            kit::Append(bytes, bad);
        kit::Append(bytes, Profile33(40));
        // Behind second 40 this record would also go back in time, yet it counts as a checksum
        // error.
        if (last)
            kit::Append(bytes, bad);
        ASSERT_TRUE(Open(Write("c.qvf", bytes)));
        ASSERT_TRUE(Convert(datafiles::kExportProfile));
        EXPECT_EQ(m_file.m_nChecksumErrors, 1) << last;
        EXPECT_EQ(m_file.m_nMeasurements, 2) << last;
    }
}

} // namespace

namespace {

TEST_F(QzFileTest, SensorRecordLinesTheRunFormatsItself)
{
    kit::Bytes sensor = ::testkit::RecordBuilder(2).TotalSize(32).Build();
    // Pairs of offset and value. Byte 12 and the word at 14 form one pressure: 1 * 65536 + 2345 =
    // 67881, printed as 67.881. The angles are in tenths and the temperature in hundredths, so
    // -900 prints as -90.0 and 1234 as 12.34.
    const int words[][2] = {{4, 123},   {6, -15}, {8, 25},  {10, -900}, {14, 2345},
                            {16, 1234}, {18, 1},  {20, -2}, {22, 3}};
    for (const auto& w : words)
        kit::Put16(sensor, static_cast<size_t>(w[0]), w[1]);
    sensor[12] = 1;
    kit::Seal(sensor);
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, sensor);
    ASSERT_TRUE(Open(Write("s.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportSensors));
    EXPECT_EQ(Output(".sen"), " 12.3  -1.5   2.5 -90.0     1  67.881  12.34     1    -2     3\r\n");
}

} // namespace

namespace {

TEST_F(QzFileTest, BurstFilesNumberTheHighResolutionOutputSets)
{
    kit::UserSettings user;
    user.cells = 1;
    kit::Bytes bytes = kit::ClassicHeader(user);
    for (int second : {0, 1, 2})
        kit::Append(bytes, kit::ProfileRecord(0x2A, 3, 1, {2026, 12, 18, 10, 0, second}, {}, kVelocity, kAmplitude));
    ASSERT_TRUE(Open(Write("b.qvf", bytes)));
    // Set after the fixture's Open and before Convert. With two samples to a burst, three records
    // need two sets of files.
    m_file.plan[planning::kSamplesPerBurst] = static_cast<uint16_t>(2);
    std::string out = m_dir.Path("out.txt");
    base::OleDateTime from{0, false}, to{0, false};
    // The first `true` asks for numbered files, one set for each burst.
    ASSERT_TRUE(m_file.Convert(out, &from, &to, datafiles::kExportVelocity, true, true, false, false, false, false,
                               false, ";", nullptr));
    const std::string first = Output("001.hr2");
    const std::string second = Output("002.hr2");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2);
    // The last burst holds just one sample and still gets its own file.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
}

} // namespace
