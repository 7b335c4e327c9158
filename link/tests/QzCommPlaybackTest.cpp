/*
 * Checks how recorded files are opened and turned back into instrument records: bytes are built in
 * memory, written to a temporary directory, opened through the link and compared as configuration
 * or as replayed records. Native files must yield their profile records, while velocity-log lines
 * and ADP records are converted into the same 0x20 profile layout. Conversions are compared at
 * fixed byte offsets, so a change of the layout shows up here. ADP records are read with the help
 * of the head opened before them, so those tests open a file with a suitable head first.
 */
#include "link/tests/PlaybackFixture.h"

#include "instrument/BcdClock.h"

#include <cstring>

namespace devlink {
namespace {

using testkit::AdpHead;
using testkit::AdpRecord;
using testkit::Bytes;
using testkit::CPlaybackLink;
using testkit::Join;
using testkit::NativeHead;
using testkit::SensorRecord;
using testkit::TaggedProfile;
using testkit::TagOf;
using testkit::Text;
namespace files = datafiles::testkit;

// Keeps the order of the records, so comparing the result also catches records that are repeated
// or swapped.
std::vector<int> Tags(const std::vector<Bytes>& records)
{
    std::vector<int> tags;
    for (const auto& r : records)
        tags.push_back(TagOf(r.data()));
    return tags;
}

// Reads the word as signed, so that a stored 0xFF9C compares as -100 and not as 65436.
int16_t Short(const uint8_t* record, size_t at)
{
    return static_cast<int16_t>(instrument::ReadU16(record + at));
}

class PlaybackFileTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) { return dir.Write(name, Text(bytes)); }

    ::testkit::TempDir dir;
    // One link serves all cases of a test, so each open must also replace what the file before it
    // left behind.
    CPlaybackLink link;
};

TEST_F(PlaybackFileTest, NativeRecordsAreReplayedAndDamageIsPassedOver)
{
    Bytes corrupt = TaggedProfile(2);
    // The byte changes after the record was built, so its stored checksum no longer fits.
    corrupt[40] ^= 0x55;
    Bytes cut = TaggedProfile(9);
    cut.resize(60);
    // a sync byte and a size that frames nothing must not hold the scan in place
    const Bytes noRecord = {0xA5, 0x99, 0x00, 0x00};
    // A sync byte and a profile id with the size 0x13FF, that is 5119 words or 10238 bytes. A scan
    // that trusted this size would jump over the good profile behind it.
    const Bytes garbage = {0x00, 0xA5, 0x20, 0xFF, 0x13};
    struct Case {
        const char* name;
        Bytes records;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {"a corrupted second record resynchronises", Join({TaggedProfile(1), corrupt, TaggedProfile(3)}), {1, 3}},
        {"garbage and a size of no record",
         Join({garbage, noRecord, TaggedProfile(1), garbage, TaggedProfile(2)}),
         {1, 2}},
        {"sensor records are passed over", Join({SensorRecord(), TaggedProfile(4), SensorRecord()}), {4}},
        {"only sensor records", Join({SensorRecord(), SensorRecord(), SensorRecord()}), {}},
        {"a truncated last record ends it", Join({TaggedProfile(5), cut}), {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The valid head lets the open succeed, so that only the records behind it decide the
        // outcome.
        const std::string path = Write("rec.qvf", Join({NativeHead(), c.records}));
        ASSERT_TRUE(link.OpenPlaybackFile(path));
        EXPECT_EQ(Tags(link.ReadAll(path)), c.tags);
    }
}

TEST_F(PlaybackFileTest, ARecordLongerThanTheReadBufferIsPassedOverWhole)
{
    // a velocimeter record (0x10, 24 bytes) fits a 64-byte buffer, a profile does not
    link.SetBufferSize(64, 0, 0xA5);
    // The record stands behind the oversized profile, so it is reached only if the scan gets past
    // that profile.
    const Bytes small = ::testkit::RecordBuilder(0x10).TotalSize(24).At(10, 7).Build();
    const std::string path = Write("rec.qvf", Join({NativeHead(), TaggedProfile(1), small}));
    ASSERT_TRUE(link.OpenPlaybackFile(path));
    const auto records = link.ReadAll(path);
    ASSERT_EQ(records.size(), 1u);
    // Comparing all bytes shows that reading went on exactly at the record's first byte.
    EXPECT_EQ(records[0], small);
}

TEST_F(PlaybackFileTest, AHeadThatDescribesNoRecordingIsRefusedAndChangesNothing)
{
    const Bytes head = NativeHead();
    Bytes badChecksum = head;
    badChecksum[100] ^= 1;
    // The arguments are beams and cells. Each head breaks one limit; the last has a permitted beam
    // count but 4 x 129 = 516 beam-cells.
    AdpHead noBeams(0, 2), fiveBeams(5, 2), noCells(3, 0), tooManyCells(4, 129);
    struct Case {
        const char* name;
        std::string file;
        Bytes bytes;
    };
    const Case cases[] = {
        {"short head", "a.qvf", Bytes(head.begin(), head.begin() + 700)},
        {"head checksum", "b.qvf", badChecksum},
        {"no beams", "c.qvf", NativeHead({0, 1})},
        {"no cells", "d.qvf", NativeHead({3, 0})},
        {"more beams than any record holds", "e.qvf", NativeHead({9000, 1})},
        {"adp without beams", "f.adp", noBeams.All()},
        {"adp of five beams", "g.adp", fiveBeams.All()},
        {"adp without cells", "h.adp", noCells.All()},
        {"adp of 516 beam-cells", "i.adp", tooManyCells.All()},
        {"adp head cut short", "j.adp", Bytes(100, 0)},
    };
    // A copy taken once before the loop, so a change made by one refused file would also fail the
    // cases after it.
    const instrument::CQzConf before = link.Conf();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(link.OpenPlaybackFile(Write(c.file, c.bytes)));
        EXPECT_EQ(link.Conf().User(), before.User());
        EXPECT_EQ(link.Conf().Head(), before.Head());
    }
    const std::string missing = dir.Path("missing.qvf");
    EXPECT_FALSE(link.OpenPlaybackFile(missing));
    EXPECT_EQ(link.GetLastErrorText(), "Could not open " + missing);
}

TEST_F(PlaybackFileTest, TheExtensionAloneTellsTheKindOfFile)
{
    // A directory with a telling extension: only the file's own extension may count, not one found
    // elsewhere in the path. It must exist before the file is written into it.
    std::filesystem::create_directory(dir.Path("x.dvl"));
    const Bytes native = Join({NativeHead(), TaggedProfile(1)});
    struct Case {
        std::string name;
        Bytes bytes;
        bool dvl, adp;
    };
    const Case cases[] = {
        {"REC.DVL", Bytes{'1', '2', '\n'}, true, false},
        {"x.dvl/data.qvf", native, false, false},
        {"Profile.AdP", AdpHead().All(), false, true},
        {"after.qvf", native, false, false}, // a native file after foreign ones
    };
    // The order of the cases matters: the last native file comes after a DVL and an ADP file,
    // whose flags must not stick. Mixed case in the names must make no difference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        ASSERT_TRUE(link.OpenPlaybackFile(path));
        EXPECT_EQ(link.IsDvlPlayback(), c.dvl);
        EXPECT_EQ(link.IsAdpPlayback(), c.adp);
        // Native files are replayed too, which shows that they are also read as native and not
        // merely flagged so.
        if (!c.dvl && !c.adp) {
            EXPECT_EQ(Tags(link.ReadAll(path)), std::vector<int>{1});
        }
    }
}

TEST_F(PlaybackFileTest, TheRecordEstimateNeverWraps)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t estimate;
    };
    // The 20 bytes left over in the native file count as no record. The logs fit (size - 384) /
    // 98: 678 bytes give 3, while 100 bytes would wrap in an unsigned subtraction and must give 0.
    const Case cases[] = {
        {"n.qvf", Join({NativeHead(), TaggedProfile(1), TaggedProfile(2), Bytes(20, 0)}), 2},
        {"short.dvl", Bytes(100, '1'), 0},
        {"long.dvl", Bytes(384 + 3 * 98, '1'), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(link.OpenPlaybackFile(Write(c.name, c.bytes)));
        EXPECT_EQ(link.GetRecordEstimate(), c.estimate);
    }
}

TEST_F(PlaybackFileTest, AVelocityLogGetsAFourBeamProfilerConfiguration)
{
    // The log is empty, so nothing in the configuration can come from its content.
    ASSERT_TRUE(link.OpenPlaybackFile(Write("log.dvl", {})));
    const auto& conf = link.Conf();
    EXPECT_EQ(conf.GetHardwareSerial(), "DVL0000");
    EXPECT_EQ(conf.GetNumberOfBeams(), 4);
    // User word 18 holds the beams, 34 the cells and 32 the coordinate system, the same places
    // that an ADP head fills.
    EXPECT_EQ(conf.GetUserWord(18), 4);
    EXPECT_EQ(conf.GetUserWord(34), 1);
    EXPECT_EQ(conf.GetUserWord(32), instrument::kCoordBEAM);
    EXPECT_TRUE(instrument::IsConfigBlock(conf.User().data(), conf.User().size(), 0, true));
    EXPECT_TRUE(link.IsConfigLoaded());
}

// The profile record of a line, on the pinned date 2026-12-19.
class DvlLineTest : public PlaybackFileTest {
protected:
    Bytes Convert(const std::string& line)
    {
        // The buffer is larger than the profile and filled with 0xEE, so a byte the conversion
        // forgets to write shows up instead of passing as zero. The reported length then cuts it
        // to the record.
        Bytes record(200, 0xEE);
        size_t length = 0;
        link.ConvertDvlLine(line, record.data(), length);
        record.resize(length);
        return record;
    }
};

TEST_F(DvlLineTest, ALineOfTimeOnlyGivesZerosWithoutInvalidMarks)
{
    const Bytes r = Convert("123456.789");
    // Four beams of one cell: 118 bytes up to the velocities, 4 x 2 for these, 4 single bytes and
    // 2 for the checksum make 132, the 66 words expected in the size field below.
    ASSERT_EQ(r.size(), 132u);
    // BCD in the order minute, second, day, hour, year, month: 12:34:56 on 2026-12-19 starts with
    // 0x34 and has the hour in fourth place.
    const uint8_t clock[6] = {0x34, 0x56, 0x19, 0x12, 0x26, 0x12};
    EXPECT_EQ(0, std::memcmp(&r[4], clock, 6));
    EXPECT_EQ(r[0], 0xA5);
    EXPECT_EQ(r[1], 0x20);
    EXPECT_EQ(instrument::ReadU16(&r[2]), 66);
    EXPECT_EQ(instrument::ReadU16(&r[16]), 1500);
    for (size_t at = 18; at < 130; ++at)
        EXPECT_EQ(r[at], 0) << at;
    // The sum covers the 65 words before the last one, which holds it.
    EXPECT_EQ(instrument::ReadU16(&r[130]), instrument::CalcChecksum(r.data(), 65));
}

TEST_F(DvlLineTest, BeamNumbersPlaceTheValuesAndALaterIdentifierOverwrites)
{
    //      time       b  v1    v2      b  v1   v2    b  v1 v2   b  v1    v2     13 14 s15  16 s17   18 s19 20 s21
    const Bytes r =
        Convert("010203.040 A1 1.5 -0.25 B7 2.25 0.5 C7 3.0 0.75 D2 -1.0 -90.0 x y 12.3 z 359.9 w -2.5 v 4.5");
    // beam 7 lands on the fourth beam; the second "7" overwrites the first
    EXPECT_EQ(Short(r.data(), 30), 150);
    EXPECT_EQ(Short(r.data(), 32), -100);
    // The second value of a beam is stored twice, times 1000 from byte 38 and times 100 from byte
    // 118: -0.25 becomes -250 here and -25 there. The first value is stored times 100 from byte
    // 30.
    EXPECT_EQ(Short(r.data(), 36), 300);
    EXPECT_EQ(Short(r.data(), 38), -250);
    EXPECT_EQ(Short(r.data(), 40), -32768); // -90 x 1000 saturates
    EXPECT_EQ(Short(r.data(), 44), 750);
    EXPECT_EQ(Short(r.data(), 118), -25);
    EXPECT_EQ(Short(r.data(), 120), -9000);
    EXPECT_EQ(Short(r.data(), 124), 75);
    const uint8_t marks[5] = {0, 1, 0, 0, 1}; // beam 2: first value below 0 and second below -80
    EXPECT_EQ(0, std::memcmp(&r[46], marks, 5));
    // These four are stored in tenths, so 12.3 becomes 123 and 359.9 becomes 3599. The letters
    // between them on the line only fill fields.
    EXPECT_EQ(Short(r.data(), 28), 123);
    EXPECT_EQ(Short(r.data(), 18), 3599);
    EXPECT_EQ(Short(r.data(), 20), -25);
    EXPECT_EQ(Short(r.data(), 22), 45);
    const uint8_t clock[6] = {0x02, 0x03, 0x19, 0x01, 0x26, 0x12};
    EXPECT_EQ(0, std::memcmp(&r[4], clock, 6));
}

TEST_F(DvlLineTest, ShortTimesAndHugeValuesStayInTheirFields)
{
    struct Case {
        const char* line;
        uint8_t hour, minute, second;
        int16_t first, velocity;
    };
    // Values are limited after scaling: 400 x 100 is 40000 and ends at 32767. In the last case the
    // identifier's number is too large for an integer and goes to beam 4, nan gives 0 and inf the
    // upper limit.
    const Case cases[] = {
        {"", 0x00, 0x00, 0x00, 0, 0},   // an empty line: midnight of today
        {"12", 0x12, 0x00, 0x00, 0, 0}, // missing digits read as 0
        {"0930 A1 400 400", 0x09, 0x30, 0x00, 32767, 32767},
        {"235959.9 A1 -400 -1e9", 0x23, 0x59, 0x59, -32768, -32768},
        {"000000 A99999999999999999999 nan inf", 0x00, 0x00, 0x00, 0, 32767}, // beam 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Bytes r = Convert(c.line);
        // The high byte of the size field: 66 words are 0x0042, so it stays 0 whatever the line
        // holds.
        EXPECT_EQ(r[3 + 0], 0);
        EXPECT_EQ(r[7], c.hour);
        EXPECT_EQ(r[4], c.minute);
        EXPECT_EQ(r[5], c.second);
        EXPECT_EQ(r[6], 0x19);
        // Only the line with the oversized identifier contains "A9"; its values stand in the
        // fourth beam, at bytes 36 and 124.
        const size_t beam = std::string(c.line).find("A9") != std::string::npos ? 3 : 0;
        EXPECT_EQ(Short(r.data(), 30 + 2 * beam), c.first);
        EXPECT_EQ(Short(r.data(), 118 + 2 * beam), c.velocity);
    }
}

TEST_F(DvlLineTest, AVelocityLogReplaysLineByLine)
{
    const std::string path = dir.Write("trip.dvl", "000001.000 A1 1 1\r\n\r\n000003.000 A1 3 3\n");
    ASSERT_TRUE(link.OpenPlaybackFile(path));
    // Lines are read here directly and not through ReadAll, so the base class's open is called as
    // well before the first read.
    ASSERT_TRUE(link.CDevComm::OpenPlaybackFile(path));
    std::vector<int> seconds;
    uint8_t id = 0;
    while (link.ReadDvlPlaybackRecord(id)) {
        EXPECT_EQ(id, 0x20);
        seconds.push_back(link.m_lastRecord[5]);
    }
    // The blank line is a record of its own with a time of zero; it is neither skipped nor taken
    // as the end of the file.
    EXPECT_EQ(seconds, (std::vector<int>{0x01, 0x00, 0x03}));
}

class AdpTest : public PlaybackFileTest {
protected:
    // The records follow the head directly, with nothing between them. The file name is the same
    // on every call.
    std::string WriteAdp(const AdpHead& head, std::initializer_list<Bytes> records = {})
    {
        Bytes all = head.All();
        for (const auto& r : records)
            all.insert(all.end(), r.begin(), r.end());
        return Write("profile.adp", all);
    }
};

TEST_F(AdpTest, TheHeadBecomesTheConfiguration)
{
    ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(AdpHead(3, 2))));
    const auto& conf = link.Conf();
    EXPECT_EQ(conf.GetHardwareSerial(), "ADP12345");
    EXPECT_EQ(instrument::FixedText(&conf.Hardware()[42], 4), " 3.6");
    EXPECT_EQ(conf.GetHeadWord(6), 1000);
    EXPECT_EQ(conf.GetNumberOfBeams(), 3);
    EXPECT_EQ(instrument::FixedText(&conf.Head()[10], 10), "HEAD000042");
    EXPECT_EQ(conf.GetUserWord(18), 3);
    EXPECT_EQ(conf.GetUserWord(34), 2);
    EXPECT_EQ(conf.GetUserWord(32), instrument::kCoordXYZ);
    EXPECT_TRUE(instrument::IsConfigBlock(conf.User().data(), conf.User().size(), 0, true));
    for (size_t i = 0; i < 9; ++i) // byte 27 set: copied as it is
        EXPECT_EQ(static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i)), 1000 + static_cast<int>(i));
}

TEST_F(AdpTest, TheMatrixRowsFlipOrTheFixedMatrixStandsIn)
{
    // With byte 27 clear the first matrix row stays and the other two change sign, so 1003 is
    // expected as -1003.
    AdpHead flipped;
    flipped.a[27] = 0;
    AdpHead none;
    none.a[27] = 0;
    // Bytes 34, 42 and 50 are four words apart, like the diagonal of a 3 x 3 matrix stored row by
    // row. Zeros in these three places are enough for the fixed matrix to be used.
    for (size_t at : {34, 42, 50})
        files::Put16(none.a, at, 0);
    struct Case {
        const char* name;
        AdpHead head;
        std::array<int16_t, 9> matrix;
    };
    const Case cases[] = {
        {"byte 27 clear", flipped, {1000, 1001, 1002, -1003, -1004, -1005, -1006, -1007, -1008}},
        {"no matrix", none, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(c.head)));
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<int16_t>(link.Conf().GetHeadWord(30 + 2 * i)), c.matrix[i]) << i;
    }
}

TEST_F(AdpTest, SerialsAndTheSerialWordDecideTheBeamSigns)
{
    struct Case {
        const char* serial;
        int word;
        bool reversed;
    };
    // Some serials reverse the beams whatever the word says; for the others the word decides from
    // 14400 on. Read as signed, 0xFFFF is -1 and stays below that limit.
    const Case cases[] = {
        {"xT-Wrenk", 0, true},   {"ATWK9", 0, true},     {"DEFAULT", 0, true},
        {"N1234", 0, true},      {"NA123", 0, false},    {"NA123", 14400, true},
        {"Q1234", 14399, false}, {"Q1234", 14400, true}, {"Q1234", 0xFFFF, false}, // the word is signed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        AdpHead head;
        files::Put16(head.a, 60, c.word);
        ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(head)));
        // The word comes from the opened head, the serial from the record, so both have to be set
        // up for each case.
        EXPECT_EQ(link.IsReversedBeamAdp(AdpRecord(3, 2, c.serial).data()), c.reversed);
    }
}

TEST_F(AdpTest, ARecordBecomesAProfileBeamByBeam)
{
    ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(AdpHead(3, 2))));
    struct Case {
        const char* serial;
        int sign; // of the beams after the first
    };
    for (const Case& c : {Case{"ADP12345", 1}, Case{"DEFAULT", -1}}) {
        SCOPED_TRACE(c.serial);
        Bytes r = AdpRecord(3, 2, c.serial);
        // The conversion works in place and the profile is longer than its source: 106 bytes
        // become 138. The buffer needs that room beforehand, while length tells how much of it is
        // the record.
        r.resize(2000);
        size_t length = 80 + 4 * 6 + 2;
        ASSERT_TRUE(link.ConvertAdpRecord(r.data(), length));
        ASSERT_EQ(length, static_cast<size_t>(instrument::GetRecordSize(0x20, 3, 2)));
        EXPECT_EQ(instrument::ReadU16(&r[2]), length / 2);
        const uint8_t clock[6] = {0x45, 0x30, 0x17, 0x13, 0x25, 0x06};
        EXPECT_EQ(0, std::memcmp(&r[4], clock, 6));
        EXPECT_EQ(instrument::ReadU16(&r[14]), 120);
        EXPECT_EQ(instrument::ReadU16(&r[16]), 15123);
        EXPECT_EQ(Short(r.data(), 18), 1234);
        EXPECT_EQ(Short(r.data(), 20), -56);
        EXPECT_EQ(Short(r.data(), 22), 78);
        // The value needs 24 bits: 1234560 is 18 x 65536 + 54912, so byte 24 holds 18 and the word
        // at 26 holds 54912.
        EXPECT_EQ(r[24], 1234560 / 65536);
        EXPECT_EQ(instrument::ReadU16(&r[26]), 1234560 % 65536);
        EXPECT_EQ(Short(r.data(), 28), 1850);
        for (int beam = 0; beam < 3; ++beam) {
            for (int cell = 0; cell < 2; ++cell) {
                // All cells of a beam stand together. The third beam's second cell is 202, or -202
                // when reversed, in place 2 x 2 + 1 = 5, at byte 128. The first beam never changes
                // sign.
                const int velocity = (100 * (cell + 1) + beam) * (beam > 0 ? c.sign : 1);
                EXPECT_EQ(Short(r.data(), 118 + 2 * static_cast<size_t>(beam * 2 + cell)), velocity);
                EXPECT_EQ(r[118 + 12 + static_cast<size_t>(beam * 2 + cell)], 10 * cell + beam);
            }
        }
        EXPECT_EQ(instrument::ReadU16(&r[length - 2]), instrument::CalcChecksum(r.data(), length / 2 - 1));
    }
}

TEST_F(AdpTest, OutOfRangeSensorValuesSaturate)
{
    ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(AdpHead(1, 1))));
    struct Case {
        int32_t pressure;
        uint8_t high;
        uint16_t low;
    };
    // The pressure is multiplied by ten and kept within 0 and 0xFFFFFF: 6553 gives 65530, a
    // negative value 0 and the largest input all ones.
    const Case cases[] = {{0x7FFFFFFF, 0xFF, 0xFFFF}, {-5, 0, 0}, {6553, 0, 65530}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressure);
        Bytes r = AdpRecord(1, 1, "Q1", -1);
        instrument::WriteU32(&r[49], static_cast<uint32_t>(c.pressure));
        // Taken before the buffer grows, because length must be that of the source record and not
        // of the room for the profile.
        size_t length = r.size();
        r.resize(500);
        ASSERT_TRUE(link.ConvertAdpRecord(r.data(), length));
        EXPECT_EQ(r[24], c.high);
        EXPECT_EQ(instrument::ReadU16(&r[26]), c.low);
    }
}

TEST_F(AdpTest, AReversedFullScaleVelocitySaturates)
{
    ASSERT_TRUE(link.OpenPlaybackFile(WriteAdp(AdpHead(2, 1))));
    Bytes r = AdpRecord(2, 1, "DEFAULT");
    // Byte 82 is the second beam's velocity; the first beam is not reversed and would not show the
    // case. Negating -32768 gives 32768, which does not fit 16 bits, so 32767 is expected.
    files::Put16(r, 82, -32768);
    size_t length = r.size();
    r.resize(500);
    ASSERT_TRUE(link.ConvertAdpRecord(r.data(), length));
    EXPECT_EQ(Short(r.data(), 120), 32767);
}

TEST_F(AdpTest, ARecordOfOtherBeamsOrCellsIsPassedOverWhole)
{
    const Bytes wrongBeams = AdpRecord(3, 2, "ADP12345", 2);
    Bytes wrongCells = AdpRecord(3, 2);
    files::Put16(wrongCells, 31, 5);
    // Unfit and fitting records alternate, so both good ones arrive only if each skip ends exactly
    // where the next record begins.
    const std::string path = WriteAdp(AdpHead(3, 2), {wrongBeams, AdpRecord(3, 2), wrongCells, AdpRecord(3, 2)});
    ASSERT_TRUE(link.OpenPlaybackFile(path));
    const auto records = link.ReadAll(path);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records)
        EXPECT_EQ(r.size(), static_cast<size_t>(instrument::GetRecordSize(0x20, 3, 2)));
}

} // namespace
} // namespace devlink

namespace devlink {
namespace {

TEST_F(AdpTest, AProfileLargerThanTheReadBufferIsNeverBuilt)
{
    // one beam and cell: the 86-byte record fits a 100-byte buffer, its 124-byte profile does not
    link.SetBufferSize(100, 0, 0xA5);
    const std::string path = WriteAdp(AdpHead(1, 1), {AdpRecord(1, 1)});
    ASSERT_TRUE(link.OpenPlaybackFile(path));
    // The open succeeds, and the replay then yields nothing rather than a cut-off profile.
    EXPECT_TRUE(link.ReadAll(path).empty());
}

} // namespace
} // namespace devlink
