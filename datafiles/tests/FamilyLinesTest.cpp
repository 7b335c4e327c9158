/*
 * Checks the functions that turn one instrument record into one or more output lines, without
 * running a conversion. A test opens the reader on configuration blocks, sets the reader's public
 * fields that a conversion would otherwise fill, wraps a synthetic record in LineArgs and compares
 * the text. The formatters take settings from the reader and some also keep state there, such as
 * the quarter-second stamp, the inertial unit's counter and the mark that the .adv header is out.
 * Tests that format several records therefore reset that state, reopen the reader or rely on the
 * order of their calls.
 */
#include "datafiles/FamilyLines.h"

#include "base/testkit/TempDir.h"
#include "datafiles/ConversionTexts.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using datafiles::LineArgs;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

// The lines as the C library prints them from the same formats.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The format attribute sits on the separate declaration because GCC does not accept it in this
// position on a definition; it lets the compiler check the arguments of the expected lines.
std::string Printf(const char* format, ...)
{
    // vsnprintf cuts the text at 2047 characters, well above the lines compared here.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Splitting at white space ignores the widths, so tests that care about padding compare the raw
// line or a substr of it instead.
std::vector<std::string> Columns(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> columns;
    for (std::string c; in >> c;)
        columns.push_back(c);
    return columns;
}

LineArgs Args(const kit::Bytes& record, const base::SYSTEMTIME& time = {})
{
    LineArgs args;
    // LineArgs holds a pointer into the caller's bytes, so the record must outlive it. A temporary
    // record is fine only while the formatter is called in the same expression, as the inertial
    // unit's tests do.
    args.record = record.data();
    args.size = static_cast<int>(record.size());
    args.time = time;
    return args;
}

// The date and the minute are fixed, so timed lines start with "12 18 2026 10 05" and only the
// seconds part differs between tests.
base::SYSTEMTIME Time(int second, int milliseconds = 0)
{
    base::SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 18;
    t.wHour = 10;
    t.wMinute = 5;
    t.wSecond = static_cast<uint16_t>(second);
    t.wMilliseconds = static_cast<uint16_t>(milliseconds);
    return t;
}

// A reader opened on a file of configuration blocks only, of the type its
// extension names.
class FamilyLinesTest : public ::testing::Test {
protected:
    // Writes hardware, head and user block in that order and opens the result. The extension
    // decides the file type, and calling it again within a test reopens the same reader.
    void OpenBlocks(const std::string& extension, const kit::UserSettings& user = {},
                    const std::string& headSerial = "QHQA 1234")
    {
        kit::Bytes bytes;
        kit::Append(bytes, kit::HardwareBlock());
        kit::Append(bytes, kit::HeadBlock(user.beams, headSerial));
        kit::Append(bytes, kit::UserBlock(user));
        std::string path = m_dir.Path("blocks" + extension);
        WriteBytes(path, bytes);
        ASSERT_TRUE(m_file.Open(path, true, false));
        // The file holds no data records, so the beam count the formatters use is set by hand.
        // This follows Open, and a test that wants another count overrides it after this helper.
        m_file.m_nBeams = user.beams;
    }

    TempDir m_dir;
    CQzFile m_file;
};

// --- single-point lines ------------------------------------------------------

TEST_F(FamilyLinesTest, PointLineOfLayoutDIsThePrintfLine)
{
    OpenBlocks(".qbd");
    m_file.plan[planning::kCoordinates] = 0;
    const kit::Bytes r = kit::PointRecord(1, {}, 300, -400, 50, 0x05);
    const std::string line = datafiles::FormatPointLine(m_file, Args(r, Time(7)));
    // East 0.3 and north -0.4 give a speed of 0.5; the vertical 0.05 has no part in it.
    const double speed = 0.5;
    // East is the first argument of atan2, so the angle runs clockwise from north: 0.3 and -0.4
    // give 143.13 degrees. The factor is 180 / pi.
    const double direction = std::atan2(0.3, -0.4) * 57.29577951308232;
    EXPECT_EQ(line, Printf("12 18 2026 10 05 07 00000101 10000001 %8.3f %8.3f %8.3f %5d %5d %5d %5.1f %6.1f %5.1f "
                           "%5.1f %5.1f %7.3f %6.2f %5d %5d %8.3f %8.2f\n",
                           0.3, -0.4, 0.05, 60, 70, 80, 12.3, 1500.0, 90.0, -1.5, 2.5, 67.881, 12.34, 100, 0, speed,
                           direction));
    EXPECT_EQ(Columns(line).size(), 25u);
}

TEST_F(FamilyLinesTest, BurstPointLineCarriesCountersAndMagnetometer)
{
    OpenBlocks(".qbd");
    const base::SYSTEMTIME t = Time(9);
    // Each entry is a byte offset, a value and optionally a width in bytes, two if left out. The
    // amplitudes at 46, 47 and 48 are neighbouring single bytes, so without the width each would
    // overwrite the next.
    const kit::Bytes r = kit::FamilyRecord(129, 52,
                                           {{10, 0},
                                            {14, 120},
                                            {16, 77},
                                            {30, 14900},
                                            {32, 4},
                                            {34, -11},
                                            {36, 22},
                                            {38, -33},
                                            {40, 250},
                                            {42, 0},
                                            {44, 0},
                                            {46, 61, 1},
                                            {47, 62, 1},
                                            {48, 63, 1}});
    LineArgs args = Args(r, t);
    args.burst = 3;
    args.sample = 5;
    const std::string line = datafiles::FormatBurstPointLine(m_file, args);
    const std::vector<std::string> c = Columns(line);
    ASSERT_EQ(c.size(), 30u);
    EXPECT_EQ(c[6], "3");
    // The burst line prints the sample number as given, whereas the velocimeter and laboratory
    // lines add one to it.
    EXPECT_EQ(c[7], "5");
    EXPECT_EQ(c[10], "0.250");
    EXPECT_EQ(c[13], "61");
    EXPECT_EQ(c[17], "1490.0");
    EXPECT_EQ(c[24], "77"); // analog input 2 is word 16 in a burst record
    EXPECT_EQ(c[27], "-11");
    EXPECT_EQ(c[29], "-33");
}

TEST_F(FamilyLinesTest, PointLayoutsByHeadAndConductivity)
{
    struct Case {
        const char* head;
        int userWord58;
        uint8_t id;
        size_t columns;
        size_t statusLength;
    };
    // A: own sound speed with conductivity, B: own sound speed, C: other head
    // with conductivity, D: neither; ids other than 1 never take conductivity.
    for (const Case c :
         {Case{"QHLA 1", 0x200, 1, 28, 11}, Case{"QHLA 1", 0, 1, 27, 8}, Case{"QHQA 1", 0x200, 1, 26, 11},
          Case{"QHQA 1", 0, 1, 25, 8}, Case{"QHQA 1", 0x200, 112, 25, 8}, Case{"QHQA 1", 0x200, 128, 25, 8}}) {
        SCOPED_TRACE(std::string(c.head) + " " + std::to_string(c.id));
        // Every case gets its own reader, so the layout depends on this head serial and mode word
        // alone.
        CQzFile fresh;
        kit::UserSettings user;
        user.modeWord = c.userWord58;
        kit::Bytes bytes;
        kit::Append(bytes, kit::HardwareBlock());
        kit::Append(bytes, kit::HeadBlock(3, c.head));
        kit::Append(bytes, kit::UserBlock(user));
        std::string path = m_dir.Path("layout.qbd");
        WriteBytes(path, bytes);
        ASSERT_TRUE(fresh.Open(path, true, false));
        // Set after Open, since the file just opened would otherwise determine the type.
        fresh.conf.SetInstrumentType(0);
        const kit::Bytes r = kit::PointRecord(c.id, {}, 100, 0, 0, 0x100);
        const std::vector<std::string> columns = Columns(datafiles::FormatPointLine(fresh, Args(r, Time(1))));
        EXPECT_EQ(columns.size(), c.columns);
        EXPECT_EQ(columns[7].size(), c.statusLength);
    }
}

TEST_F(FamilyLinesTest, SpeedAndDirectionOfOneBeamAndOfBeamCoordinates)
{
    struct Case {
        int beams, coordinates, v1;
        const char* speed;
        const char* direction;
    };
    // A single beam has no second component: the speed is the absolute value, and the sign picks
    // 90 or 270 degrees. With three beams a zero velocity gives direction 0, and coordinates 2
    // give zeros even for a velocity of 250.
    for (const Case c : {Case{1, 0, 250, "0.250", "90.00"}, Case{1, 1, -250, "0.250", "270.00"},
                         Case{3, 0, 0, "0.000", "0.00"}, Case{3, 2, 250, "0.000", "0.00"}}) {
        // Beams and coordinates form a two-digit label: 32 means three beams with coordinates 2.
        SCOPED_TRACE(c.beams * 10 + c.coordinates);
        OpenBlocks(".qbd");
        m_file.m_nBeams = c.beams;
        m_file.plan[planning::kCoordinates] = c.coordinates;
        const kit::Bytes r = kit::PointRecord(1, {}, c.v1, 0);
        const std::vector<std::string> columns = Columns(datafiles::FormatPointLine(m_file, Args(r, Time(1))));
        ASSERT_EQ(columns.size(), 25u);
        EXPECT_EQ(columns[23], c.speed);
        EXPECT_EQ(columns[24], c.direction);
        if (c.beams == 1) {
            EXPECT_EQ(columns[9], "0.000");
            // The record holds an amplitude for the second beam, but with one beam its column is
            // written as 0.
            EXPECT_EQ(columns[12], "0");
        }
    }
}

TEST_F(FamilyLinesTest, QuarterSecondStampsRestartWithEveryRun)
{
    OpenBlocks(".qbd");
    const auto run = [&] {
        // Both fields belong to the reader and outlive a call, so a run has to clear them before
        // its first record.
        m_file.m_nLastPointSecond = m_file.m_nPointMilliseconds = 0; // as a run starts
        std::vector<std::string> stamps;
        // Records that share a second are spread over it in steps of 250 ms. The fifth record of
        // second 4 starts again at 04.000 instead of running on into 05.000, and a new second
        // starts at zero.
        for (int second : {4, 4, 4, 4, 4, 5}) {
            // Set again before each line, so that the result does not depend on whether formatting
            // leaves the flag as it was.
            m_file.m_bSinglePointVariant = true;
            const kit::Bytes r = kit::PointRecord(1, {}, 1, 1);
            stamps.push_back(Columns(datafiles::FormatPointLine(m_file, Args(r, Time(second))))[5]);
        }
        return stamps;
    };
    const std::vector<std::string> expected = {"04.000", "04.250", "04.500", "04.750", "04.000", "05.000"};
    EXPECT_EQ(run(), expected);
    // Repeating the sequence on the same reader shows that no stamp carries over from the first
    // run.
    EXPECT_EQ(run(), expected);
}

TEST_F(FamilyLinesTest, SondeColumnsOnlyFromRecordsThatHoldThem)
{
    kit::UserSettings user;
    // This bit asks for the four sonde columns. They are then present in each line, filled with -9
    // where the record is too short to hold them, so the column count stays the same throughout an
    // output.
    user.modeTestWord = 0x1000;
    OpenBlocks(".qbd", user);
    // Id 112 is long enough for the four floats; id 1 is not.
    const kit::Bytes full =
        kit::FamilyRecord(112, 78, {{30, 10}}, {{42, 12.5f}, {48, 7.25f}, {54, 3.5f}, {60, 4.0625f}});
    const std::vector<std::string> c = Columns(datafiles::FormatPointLine(m_file, Args(full, Time(1))));
    ASSERT_EQ(c.size(), 29u);
    EXPECT_EQ(c[7].size(), 16u);
    EXPECT_EQ(std::vector<std::string>(c.end() - 4, c.end()),
              (std::vector<std::string>{"12.50", "7.25", "3.5", "4.0625"}));
    const kit::Bytes point = kit::PointRecord(1, {}, 10, 0);
    const std::vector<std::string> shortLine = Columns(datafiles::FormatPointLine(m_file, Args(point, Time(1))));
    // The missing value is printed with each column's own number of decimals, hence four spellings
    // of -9.
    EXPECT_EQ(std::vector<std::string>(shortLine.end() - 4, shortLine.end()),
              (std::vector<std::string>{"-9.00", "-9.00", "-9.0", "-9.0000"}));
    const kit::Bytes burst = kit::FamilyRecord(129, 52, {{40, 10}, {42, 20}});
    const std::vector<std::string> b = Columns(datafiles::FormatBurstPointLine(m_file, Args(burst, Time(1))));
    // The 30 columns of a burst line plus the same four; a burst record of 52 bytes ends before
    // the floats would begin.
    ASSERT_EQ(b.size(), 34u);
    EXPECT_EQ(b.back(), "-9.0000");
}

// --- velocimeter lines -------------------------------------------------------

TEST_F(FamilyLinesTest, VelocimeterSensorLineWithAndWithoutTheUnitsAttitude)
{
    OpenBlocks(".qsv");
    const kit::Bytes r = kit::VelocimeterSensorRecord({});
    LineArgs args = Args(r, Time(3));
    // An invalid record still has its readings printed; only the last column changes, to 1. A
    // valid record ends in 0.
    args.valid = false;
    EXPECT_EQ(datafiles::FormatVelocimeterSensorLine(m_file, args),
              "12 18 2026 10 05 03 00000010 00000001  12.1 1495.0 180.0  -2.0   3.5  15.50   512  1\n");
    m_file.m_bEnuOutput = true;
    args.valid = true;
    const std::string enu = datafiles::FormatVelocimeterSensorLine(m_file, args);
    // With east-north-up output on, the line shrinks from 16 columns to 13.
    EXPECT_EQ(Columns(enu).size(), 13u);
    EXPECT_EQ(Columns(enu).back(), "0");
}

TEST_F(FamilyLinesTest, VelocimeterLineOfOneBeamAndOfALostRecord)
{
    kit::UserSettings user;
    user.beams = 1;
    OpenBlocks(".qsv", user);
    m_file.m_nBeams = 1;
    // Byte 2, the low byte of analog input 2, holds what the kit framed there.
    const kit::Bytes r =
        kit::FamilyRecord(16, 16, {{4, 0, 1}, {6, 1500}, {8, 11}, {10, -120}, {12, 80, 1}, {13, 91, 1}});
    LineArgs args = Args(r);
    // Sample 9 appears as 10 in the line, since the index passed in starts at zero and the printed
    // number at one.
    args.burst = 2;
    args.sample = 9;
    args.xyz = true;
    const std::string line = datafiles::FormatVelocimeterLine(m_file, args);
    EXPECT_EQ(line, Printf("%5d %5d %8.4f %8.4f %8.4f %5d %5d %5d %6.1f %6.1f %6.1f %5d %5d %5d %7.3f %5d %5d %2d\n", 2,
                           10, -0.12, 0.0, 0.0, 80, 0, 0, 35 * 0.43, -45 * 0.43, -45 * 0.43, 91, 0, 0, 1.5, 11, 8, 0));
    EXPECT_EQ(Columns(line)[9], "-19.4");

    // No record is attached here at all. The formatter must go by the valid flag before it touches
    // the bytes, and it writes -9 in the measured columns while keeping the burst and sample
    // numbers.
    LineArgs lost;
    lost.burst = 2;
    lost.sample = 10;
    lost.valid = false;
    const std::vector<std::string> c = Columns(datafiles::FormatVelocimeterLine(m_file, lost));
    ASSERT_EQ(c.size(), 18u);
    EXPECT_EQ(c[2], "-9.0000");
    EXPECT_EQ(c[5], "-9");
    EXPECT_EQ(c[14], "-9.000");
    EXPECT_EQ(c[17], "1");
    // Left open for the inertial unit's columns.
    args.xyz = false;
    // Without xyz the line ends in a space instead of a newline, so that the columns of
    // FormatImuColumns can be appended; that function ends the line itself when its last argument
    // is true.
    EXPECT_EQ(datafiles::FormatVelocimeterLine(m_file, args).back(), ' ');
}

TEST_F(FamilyLinesTest, HeaderTailIsTenValuesWithoutSeparators)
{
    OpenBlocks(".qsv");
    // The fourth number of each braced group is not printed. Each boundary gives three values and
    // the two that follow, so two boundaries make ten.
    m_file.m_boundaryStart = {{1, 2, 3, 0}, 45.5f, -7};
    m_file.m_boundaryEnd = {{10, 20, 30, 0}, 100, 200};
    EXPECT_EQ(datafiles::FormatVelocimeterHeaderTail(m_file),
              "     1.0     2.0     3.0    45.5    -7.0    10.0    20.0    30.0   100.0   200.0\n");
}

TEST_F(FamilyLinesTest, LabLinesWithAndWithoutVelocityTime)
{
    OpenBlocks(".qdn");
    // Beam and cell counts tell the formatter where the velocities end and the amplitudes begin:
    // four words from byte 4, four bytes from 12, then the correlations from 16.
    m_file.m_nBeams = 4;
    m_file.m_nCells = 1;
    // The initial noise of 45 on every beam; amplitude 0 has no logarithm.
    const kit::Bytes r = kit::FamilyRecord(81, 22,
                                           {{2, 0x40, 1},
                                            {4, 1000},
                                            {6, -2000},
                                            {8, 5},
                                            {10, 0},
                                            {12, 90, 1},
                                            {13, 45, 1},
                                            {14, 0, 1},
                                            {15, 10, 1},
                                            {16, 99, 1},
                                            {17, 98, 1},
                                            {18, 97, 1},
                                            {19, 96, 1}});
    LineArgs args = Args(r);
    args.sample = 7;
    const std::string plain = datafiles::FormatLabVelocityLine(m_file, args);
    EXPECT_EQ(plain.substr(0, 8), "       8");
    const std::vector<std::string> c = Columns(plain);
    ASSERT_EQ(c.size(), 18u);
    EXPECT_EQ(c[1], "01000000");
    EXPECT_EQ(c[2], "1.0000");
    // Amplitude 90 over noise 45 gives 6.0 and 45 over 45 gives 0.0. Amplitude 0 gets the missing
    // value -9.0, and 10 over 45 gives -13.1.
    EXPECT_EQ(c[10], Printf("%.1f", 20 * std::log10(90 / 45.0)));
    EXPECT_EQ(c[11], "0.0");
    EXPECT_EQ(c[12], "-9.0");
    EXPECT_EQ(c[13], Printf("%.1f", 20 * std::log10(10 / 45.0)));

    // The flag adds one column in front for the time, which moves the others one place to the
    // right.
    m_file.m_bIncludeVelocityTime = true;
    m_file.plan[planning::kSamplingRate] = 8.0;
    const std::vector<std::string> timed = Columns(datafiles::FormatLabVelocityLine(m_file, args));
    ASSERT_EQ(timed.size(), 19u);
    // Accepts any time with three decimals: the point must then be the fourth character from the
    // end.
    EXPECT_TRUE(timed[0] == "0.000" || timed[0].find('.') == timed[0].size() - 4);
}

TEST_F(FamilyLinesTest, LabHeaderTextHasSevenPaddedLines)
{
    // This function needs no reader, as the whole text comes from the record. Scales differ by
    // field: 1234 is 0.1234 m, 1550 is 15.50 degrees and 14880 is 1488.0 m/s.
    const kit::Bytes r = kit::FamilyRecord(80, 42,
                                           {{4, 1234},
                                            {6, -3},
                                            {8, 10},
                                            {10, 20},
                                            {12, 1, 1},
                                            {13, 2, 1},
                                            {14, 3, 1},
                                            {15, 4, 1},
                                            {16, 50, 1},
                                            {17, 60, 1},
                                            {18, 70, 1},
                                            {19, 80, 1},
                                            {20, 1550},
                                            {22, 14880}});
    EXPECT_EQ(datafiles::FormatLabHeaderText(Args(r)), "Distance                              0.1234 m\n"
                                                       "Quality                               -3 counts\n"
                                                       "Lag1 & Lag2 used                      10 20 counts\n"
                                                       "Noise amplitude (beam1-4)             1 2 3 4 counts\n"
                                                       "Noise correlation (beam1-4)           50 60 70 80 %\n"
                                                       "Temperature                           15.50 degrees C\n"
                                                       "Soundspeed                            1488.0 m/s\n");
}

uint16_t U16At(const std::string& b, size_t at)
{
    // The low byte comes first: EA 07 reads as 0x07EA, which is 2026. The casts to uint8_t matter
    // because char may be signed, and a byte of 0x80 or more would then spread ones over the high
    // byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

float FloatAt(const std::string& b, size_t at)
{
    // Puts the four bytes together low word first, so the result does not depend on the byte order
    // of the machine running the test, then copies the bits into a float.
    const uint32_t bits = U16At(b, at) | static_cast<uint32_t>(U16At(b, at + 2)) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(FamilyLinesTest, AdvHeaderOnceARunAndSamplesOfThreeBeams)
{
    OpenBlocks(".qdn", {}, "QH");
    m_file.m_nBeams = 4;
    m_file.m_nCells = 1;
    // The start time in the header comes from this field, not from the record: its second 42 is
    // expected at byte 15.
    ASSERT_TRUE(base::SystemTimeToOleDate(Time(42), m_file.m_dFirstRecordTime));
    m_file.plan[planning::kAverageInterval] = static_cast<uint16_t>(0);
    m_file.plan[planning::kVelocityRange] = 2;
    const kit::Bytes header = kit::FamilyRecord(80, 42, {{20, 1550}, {22, 14880}});
    const std::string blocks = datafiles::WriteAdvHeader(m_file, Args(header));
    ASSERT_EQ(blocks.size(), 300u + 254u);
    EXPECT_EQ(blocks.substr(0, 4), "QDN ");
    EXPECT_EQ(U16At(blocks, 8), 2026);
    EXPECT_EQ(blocks[10], 18);
    EXPECT_EQ(blocks[11], 12);
    EXPECT_EQ(blocks[15], 42);
    EXPECT_EQ(blocks[17], 3);
    EXPECT_FLOAT_EQ(FloatAt(blocks, 26), 15.5f);
    EXPECT_FLOAT_EQ(FloatAt(blocks, 34), 1488.0f);
    // With an interval of 0 the rate is written as 0 rather than being computed by a division.
    EXPECT_EQ(FloatAt(blocks, 38), 0.0f); // no interval, no rate
    EXPECT_EQ(U16At(blocks, 42), 3);
    // The length is given explicitly because the expected text contains zero bytes, at which a
    // plain string literal would end. The serial starts at byte 10 of the second block.
    EXPECT_EQ(blocks.substr(300 + 10, 6), std::string("QH\0\0\0\0", 6)); // a short serial goes whole
    EXPECT_FLOAT_EQ(FloatAt(blocks, 300 + 160), 1488.0f);
    // The reader remembers that the header is out, so a later header record of the same run adds
    // nothing to the file.
    EXPECT_EQ(datafiles::WriteAdvHeader(m_file, Args(header)), "");

    const kit::Bytes r = kit::FamilyRecord(81, 22,
                                           {{4, 1000},
                                            {6, -2000},
                                            {8, 5},
                                            {10, 7},
                                            {12, 90, 1},
                                            {13, 45, 1},
                                            {14, 1, 1},
                                            {15, 10, 1},
                                            {16, 99, 1},
                                            {17, 98, 1},
                                            {18, 97, 1},
                                            {19, 96, 1}});
    const std::string sample = datafiles::WriteAdvRecord(m_file, Args(r));
    ASSERT_EQ(sample.size(), 20u);
    EXPECT_FLOAT_EQ(FloatAt(sample, 0), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(sample, 4), -2.0f);
    EXPECT_FLOAT_EQ(FloatAt(sample, 8), 0.005f);
    // After three floats come three amplitudes (90, 45, 1), three correlations (99, 98, 97) and
    // two zero bytes, 20 in all. The fourth beam's velocity 7, amplitude 10 and correlation 96 are
    // left out although the reader is set to four beams.
    EXPECT_EQ(sample.substr(12, 8), std::string("\x5A\x2D\x01\x63\x62\x61\0\0", 8));
}

// --- inertial unit -----------------------------------------------------------

TEST_F(FamilyLinesTest, ImuKindsGiveTheirColumns)
{
    struct Case {
        int kind;
        size_t columns;
        const char* third; // first value after counter and timer
    };
    for (const Case c :
         {Case{0xCC, 20, "0.9807"}, Case{0xD2, 11, "0.9807"}, Case{0xD3, 11, "5.7296"}, Case{0xC3, 17, "5.7296"}}) {
        SCOPED_TRACE(c.kind);
        OpenBlocks(".qsv");
        // The arguments are kind, counter and timer. Counter 3 prints as 4, because counting
        // starts at one in the output, and the timer runs at 62500 ticks a second, so twice that
        // prints as 2.000.
        const kit::Bytes r = kit::ImuRecord(c.kind, 3, 62500 * 2);
        const std::string line = datafiles::FormatImuColumns(m_file, Args(r), true);
        const std::vector<std::string> columns = Columns(line);
        ASSERT_EQ(columns.size(), c.columns);
        EXPECT_EQ(columns[0], "4");
        EXPECT_EQ(columns[1], "2.000");
        EXPECT_EQ(columns[2], c.third);
        EXPECT_EQ(line.back(), '\n');
    }
}

TEST_F(FamilyLinesTest, ImuCounterWrapsTimerAndUnknownKind)
{
    OpenBlocks(".qsv");
    const auto counter = [&](int count) {
        return Columns(datafiles::FormatImuColumns(m_file, Args(kit::ImuRecord(0xD2, count, 0)), true))[0];
    };
    EXPECT_EQ(counter(255), "256");
    // The unit's counter is one byte. A value below the previous one is taken as a wrap, so 0
    // after 255 gives 256 + 0 + 1 = 257. The order of these two calls is therefore part of the
    // test.
    EXPECT_EQ(counter(0), "257");
    m_file.m_nImuWrap = 255;
    // The reader stands at count 200 of its 255th wrap, so the 1 passed next looks like one more
    // wrap.
    m_file.m_nImuCounter = 255 * 256 + 200;
    EXPECT_EQ(counter(1), "2"); // the 256th wrap starts again

    m_file.m_nImuCounter = m_file.m_nImuWrap = 0;
    // 0x80000000 ticks divided by 62500 are 34359.738 seconds. Read as a signed 32-bit number the
    // timer would come out negative.
    EXPECT_EQ(Columns(datafiles::FormatImuColumns(m_file, Args(kit::ImuRecord(0xD2, 0, 0x80000000u)), true))[1],
              "34359.738");
    const std::string unknown = datafiles::FormatImuColumns(m_file, Args(kit::ImuRecord(0x11, 5, 0)), false);
    // A kind without columns still yields its separator, a space or a newline by the last
    // argument, so the surrounding line keeps its form.
    EXPECT_EQ(unknown, " ");
    EXPECT_EQ(datafiles::FormatImuColumns(m_file, Args(kit::ImuRecord(0x11, 5, 0)), true), "\n");
    // Rounding comes last: 359.96 prints as 360.0 and is not folded back to 0.0. The value -1.25
    // is an exact tie and goes to the even digit, -1.2.
    EXPECT_EQ(datafiles::FormatAttitudeLine(m_file, 359.96, -1.25, 0), "360.0  -1.2   0.0\n");
}

TEST_F(FamilyLinesTest, ImuTimerAtThePlansRate)
{
    kit::Bytes bytes;
    // The file is built by hand because OpenBlocks has no way to change the hardware block, and
    // word 18 must be in place before the reader opens it.
    kit::Append(bytes, kit::WithWords(kit::HardwareBlock(), {{18, 0x4000}}));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock());
    std::string path = m_dir.Path("rate.qsv");
    WriteBytes(path, bytes);
    ASSERT_TRUE(m_file.Open(path, true, false));
    struct Case {
        int rate;
        const char* timer;
    };
    // The record's timer is the same 62500 ticks in each case, so the differences come from the
    // plan alone. Settings 7 and -1 leave the plain reading, 62500 / 62500 = 1.000, while 4 and 0
    // replace it.
    for (const Case c : {Case{4, "0.630"}, Case{0, "10.000"}, Case{7, "1.000"}, Case{-1, "1.000"}}) {
        SCOPED_TRACE(c.rate);
        m_file.plan[planning::kRateSetting] = c.rate;
        // The same count is formatted once per case, so the wrap state is cleared to give each
        // case the same start.
        m_file.m_nImuCounter = m_file.m_nImuWrap = 0;
        EXPECT_EQ(Columns(datafiles::FormatImuColumns(m_file, Args(kit::ImuRecord(0xD2, 10, 62500)), true))[1],
                  c.timer);
    }
}

} // namespace

namespace {

// --- wave lines --------------------------------------------------------------

kit::Bytes WaveHeader(int flags, int minimumPressure = 1000)
{
    return kit::FamilyRecord(0x31, 60,
                             {{10, 1024},
                              {12, 437},
                              {14, 125},
                              {16, 15000},
                              {18, 1800},
                              {20, -12},
                              {22, 31},
                              {24, minimumPressure},
                              {26, 2000},
                              {28, 1234},
                              {30, 256},
                              {32, 20, 1},
                              {33, 21, 1},
                              {34, 22, 1},
                              {35, 23, 1},
                              {44, 100},
                              {46, 200},
                              {54, 150},
                              {56, flags}});
}

TEST_F(FamilyLinesTest, WaveHeaderPressureOverflowAndOptionalColumn)
{
    OpenBlocks(".qvf");
    struct Case {
        int flags;
        datafiles::ExportFileTypes bits;
        const char* minimum;
        const char* maximum;
        size_t columns;
    };
    for (const Case c :
         {Case{0, datafiles::kExportWave, "1.000", "2.000", 25}, Case{4, datafiles::kExportWave, "66.535", "2.000", 25},
          Case{2, datafiles::kExportWave | datafiles::kExportOption, "1.000", "67.535", 26}}) {
        SCOPED_TRACE(c.flags);
        // The formatter takes the export bits from the reader, so they must be set before the
        // call.
        m_file.m_nExportFileTypes = c.bits;
        const kit::Bytes r = WaveHeader(c.flags);
        LineArgs args = Args(r, Time(0));
        args.burst = 4;
        const std::vector<std::string> columns = Columns(datafiles::FormatWaveHeaderLine(m_file, args));
        ASSERT_EQ(columns.size(), c.columns);
        EXPECT_EQ(columns[6], "4");
        EXPECT_EQ(columns[14], c.minimum);
        EXPECT_EQ(columns[15], c.maximum);
        EXPECT_EQ(columns[22], Printf("%.2f", 437 * 0.02288818359375));
        EXPECT_EQ(columns[24], "1.50");
    }
}

TEST_F(FamilyLinesTest, WaveHeaderCellPositionFollowsTheBeamAngle)
{
    OpenBlocks(".qvf");
    const kit::Bytes r = WaveHeader(0);
    // The angle is read from the opened configuration, so the expectation follows the kit's head
    // block. The same product without the cosine stands in column 22, as the previous test shows.
    const double angle = m_file.conf.GetBeamAngle() * 3.14159265358979323846 / 180;
    EXPECT_EQ(Columns(datafiles::FormatWaveHeaderLine(m_file, Args(r, Time(0))))[8],
              Printf("%.2f", 437 * 0.02288818359375 * std::cos(angle)));
}

TEST_F(FamilyLinesTest, WaveSampleLinesCountedAndTimed)
{
    OpenBlocks(".qvf");
    // The offset is added to both distances: 10.000 becomes 11.500 and 2.000 becomes 3.500.
    m_file.m_waveData.m_distanceOffset = 1.5;
    const kit::Bytes r = kit::FamilyRecord(
        0x30, 24, {{4, 10000}, {6, 2000}, {8, 33}, {18, 60, 1}, {19, 61, 1}, {20, 62, 1}, {21, 63, 1}});
    LineArgs args = Args(r, Time(12, 50));
    args.burst = 2;
    // One more than 16 bits can hold. The number is printed unchanged, with no wrap to 0 and
    // nothing added.
    args.sample = 65536;
    const double v[4] = {0.1, -0.2, 0.3, -0.4};
    // The velocities are passed in through the arguments and not read from the record, whose own
    // velocity words stay unset here.
    std::copy(v, v + 4, args.velocities);
    EXPECT_EQ(datafiles::FormatWaveSampleLine(m_file, args, false),
              "    2 65536  11.500   3.500    33    0.100   -0.200    0.300   -0.400    60    61    62    63\n");
    const std::string timed = datafiles::FormatWaveSampleLine(m_file, args, true);
    EXPECT_EQ(timed.substr(0, 24), "12 18 2026 10 05 12.050 ");
    // The six date and time columns take the place of burst and sample: 13 - 2 + 6 = 17.
    EXPECT_EQ(Columns(timed).size(), 17u);
}

TEST_F(FamilyLinesTest, SuvSampleTiltInTheBurstsUnit)
{
    OpenBlocks(".qvf");
    m_file.m_waveData.m_timeStep = 0.2;
    // Word 8 packs two signed bytes. The low byte 5 times the step 0.2 gives 1.0, and the high
    // byte 0xF6, which is -10, gives -2.0.
    const kit::Bytes r = kit::FamilyRecord(0x36, 24, {{2, 1234}, {4, 1000}, {8, 0xF605}});
    const std::vector<std::string> c = Columns(datafiles::FormatWaveSampleLine(m_file, Args(r), false));
    ASSERT_EQ(c.size(), 15u);
    EXPECT_EQ(c[4], "123.4");
    EXPECT_EQ(c[5], "1.0");
    EXPECT_EQ(c[6], "-2.0");
}

TEST_F(FamilyLinesTest, WaveParametersLongAndShortWithEveryFieldMissing)
{
    OpenBlocks(".qvf");
    kit::Bytes r = kit::Block(0x60, 80);
    // All ones is the missing mark of most fields. The fill also runs over the checksum at the
    // end, so Seal has to come after the last change.
    std::fill(r.begin() + 10, r.end(), 0xFF);
    kit::Put16(r, 34, 0); // the mean pressure's own mark, 0x80000000
    // The low half at byte 34 is zero and the high half at 36 is 0x8000, which together make
    // 0x80000000.
    kit::Put16(r, 36, 0x8000);
    kit::Seal(r);
    const std::vector<std::string> longLine = Columns(datafiles::FormatWaveParametersLine(m_file, Args(r, Time(0))));
    const std::vector<std::string> shortLine =
        Columns(datafiles::FormatWaveParametersShortLine(m_file, Args(r, Time(0))));
    ASSERT_EQ(longLine.size(), 31u);
    ASSERT_EQ(shortLine.size(), 24u);
    EXPECT_EQ(longLine[7], "-9.00");
    EXPECT_EQ(longLine[22], "-9.000");
    EXPECT_EQ(longLine[23], "-9.000");
    EXPECT_EQ(longLine[24], "0.000"); // ice distance without the ice flag
    // Unsigned columns such as this one print the 65535 as it stands; they have no -9 form.
    EXPECT_EQ(longLine[25], "65535");
    EXPECT_EQ(longLine[26], "65535");
    EXPECT_EQ(shortLine[18], "-9.000");
    EXPECT_EQ(shortLine[19], "65535");
    EXPECT_EQ(shortLine[22], "-9.0");
}

TEST_F(FamilyLinesTest, SpectrumLinesOfNValuesAndOfNone)
{
    OpenBlocks(".qvf");
    // The line ends with the record's last frequency (word 16), whatever
    // the first (word 14) and the step (word 18) would make of the last.
    struct Case {
        int n;
        int step;
        const char* frequencies;
        const char* energies;
    };
    for (const Case c : {Case{3, 10, "  0.050   0.060   0.070\n", "0.0000000 0.0001000 -9.0000000\n"},
                         Case{3, 30, "  0.050   0.080   0.070\n", "0.0000000 0.0001000 -9.0000000\n"},
                         Case{1, 10, "  0.070\n", "0.0000000\n"}, Case{0, 10, "  0.070\n", "\n"}}) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.step);
        // The size is 42 bytes before the values, two for each value and two for the checksum, so
        // with three values they lie at 42, 44 and 46.
        kit::Bytes r = kit::FamilyRecord(0x62, static_cast<size_t>(2 * c.n + 44),
                                         {{12, c.n}, {14, 50}, {16, 70}, {18, c.step}, {38, 65535, 4}});
        if (c.n == 3) {
            kit::Put16(r, 44, 1);
            // 0xFFFF marks a missing energy and prints as -9, whereas the zero left at 42 is a
            // real value.
            kit::Put16(r, 46, 0xFFFF);
            kit::Seal(r);
        }
        EXPECT_EQ(datafiles::FormatFrequencyLine(m_file, Args(r)), c.frequencies);
        EXPECT_EQ(datafiles::FormatEnergySpectrumLines(m_file, Args(r)), c.energies);
    }
    // A count beyond the record reads only what it holds.
    const kit::Bytes liar = kit::FamilyRecord(0x63, 40, {{12, 5000}, {30, 32767}});
    const std::string coefficients = datafiles::FormatFourierCoefficientLines(m_file, Args(liar));
    EXPECT_EQ(std::count(coefficients.begin(), coefficients.end(), '\n'), 4);
    EXPECT_EQ(coefficients.substr(0, 7), " 1.0000");
}

// --- range, stage and probe lines ---------------------------------------------

TEST_F(FamilyLinesTest, MirloLineGroupsVelocitiesAndAmplitudesPerCell)
{
    kit::UserSettings user;
    user.beams = 2;
    OpenBlocks(".qmo", user);
    m_file.m_nCells = 3;
    kit::Bytes r = kit::Block(64, static_cast<size_t>(instrument::GetRecordSize(64, 2, 3)));
    // The record is ordered beam by beam: 100, 200, 300 for the first beam, then 400, 500, 600 for
    // the second. The amplitudes follow at byte 40, after six velocities of two bytes.
    for (int i = 0; i < 6; ++i) {
        kit::Put16(r, 28 + 2 * static_cast<size_t>(i), 100 * (i + 1));
        r[40 + static_cast<size_t>(i)] = static_cast<uint8_t>(10 + i);
    }
    kit::Seal(r);
    const std::string line = datafiles::FormatMirloVelocityLine(m_file, Args(r, Time(0)));
    const std::vector<std::string> c = Columns(line);
    ASSERT_EQ(c.size(), 13u + 6 + 6);
    // The line is ordered by cell instead. The first cell takes 0.100 and 0.400 from the two
    // beams, then their amplitudes 10 and 13.
    EXPECT_EQ(std::vector<std::string>(c.begin() + 13, c.begin() + 17),
              (std::vector<std::string>{"0.100", "0.400", "10", "13"}));
    EXPECT_NE(line.find("    0     0.100"), std::string::npos); // two separators before the first velocity
}

TEST_F(FamilyLinesTest, RangeLinesShareTheirHeadAndDifferInAmplitudes)
{
    OpenBlocks(".qmo");
    kit::Bytes r = kit::FamilyRecord(65, 40, {{10, 3}, {12, 1250}, {14, 1, 1}, {15, 2, 1}, {16, 3, 1}, {17, 4, 1}});
    for (size_t i = 0; i < 6; ++i)
        r[32 + i] = static_cast<uint8_t>(50 + i);
    kit::Seal(r);
    LineArgs args = Args(r, Time(0));
    // The amplitudes from byte 32 are three runs of two cells. The beam index picks a run, so beam
    // 1 starts at 32 + 2 and reads 52 and 53.
    args.cells = 2;
    std::vector<std::string> tails;
    for (int beam = 0; beam < 3; ++beam) {
        args.beam = beam;
        const std::string line = datafiles::FormatRangeLine(m_file, args);
        EXPECT_EQ(line.substr(0, 51), "12 18 2026 10 05 00   1.250     1     2     3     4");
        // Two amplitudes of six characters and the newline make up the last 13 characters.
        tails.push_back(line.substr(line.size() - 13));
    }
    EXPECT_EQ(tails, (std::vector<std::string>{"    50    51\n", "    52    53\n", "    54    55\n"}));
}

TEST_F(FamilyLinesTest, StageLinesPlainAndBurst)
{
    OpenBlocks(".qmo");
    const kit::Bytes r = kit::FamilyRecord(66, 36,
                                           {{4, 500},
                                            {6, 12},
                                            {8, -7},
                                            {10, 10500},
                                            {12, 2500},
                                            {14, 90},
                                            {16, 14950},
                                            {18, 2400},
                                            {20, 80},
                                            {22, 1},
                                            {24, 2},
                                            {26, 3},
                                            {28, 4},
                                            {30, 5},
                                            {32, 70, 1},
                                            {33, 71, 1}});
    EXPECT_EQ(
        datafiles::FormatStageLine(m_file, Args(r)),
        "  0.500   1.2  -0.7  10.500   2.500    90   2.400    80 1495.0     1     2     3     4     5    70    71\n");
    // In the burst line the offset is added to three distances: 10.5, 2.5 and 2.4 become 10.750,
    // 2.750 and 2.650. The plain line above is formatted before it is set.
    m_file.m_waveData.m_distanceOffset = 0.25;
    LineArgs args = Args(r);
    args.burst = 1;
    args.sample = 2;
    const std::vector<std::string> c = Columns(datafiles::FormatBurstStageLine(m_file, args));
    ASSERT_EQ(c.size(), 15u);
    EXPECT_EQ(c[2], "10.750");
    EXPECT_EQ(c[3], "2.750");
    EXPECT_EQ(c[4], "2.650");
    // The burst line scales this word to thousandths, whereas the plain line prints it as the
    // whole number 1.
    EXPECT_EQ(c[7], "0.001");
    EXPECT_EQ(c[10], "12");
}

TEST_F(FamilyLinesTest, ProbeCheckLinesWithAndWithoutTheOptionBit)
{
    OpenBlocks(".qsv");
    m_file.plan[planning::kBeams] = static_cast<int16_t>(3);
    const int perBeam = 40;
    kit::Bytes r = kit::FamilyRecord(7, static_cast<size_t>(3 * perBeam + 10), {{4, perBeam}});
    // Each byte holds its own index, so an amplitude tells where it was read: sample i of beam b
    // is 40 * b + i.
    for (int i = 0; i < 3 * perBeam; ++i)
        r[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    kit::Seal(r);
    m_file.m_nExportFileTypes = datafiles::kExportVelocity;
    const std::string near = datafiles::FormatProbeCheckLines(m_file, Args(r));
    m_file.m_nExportFileTypes = datafiles::kExportVelocity | datafiles::kExportOption;
    const std::string every = datafiles::FormatProbeCheckLines(m_file, Args(r));
    // The record holds 3 x 40 amplitudes minus the checksum's bytes.
    const int held = (3 * perBeam + 10 - 8) / 3;
    EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), held);
    // Without the option bit some rows are dropped, and the first row kept has a positive
    // distance. With the bit all 40 rows appear, starting at row 1 with the distance -99999.00.
    EXPECT_LT(std::count(near.begin(), near.end(), '\n'), held);
    EXPECT_EQ(every.substr(0, 15), "    1 -99999.00");
    const std::vector<std::string> first = Columns(near.substr(0, near.find('\n')));
    ASSERT_EQ(first.size(), 5u);
    EXPECT_GT(std::stod(first[1]), 0);
    // Row numbers start at one and sample indexes at zero. The first beam's amplitude must then
    // equal the index, and the third beam's must lie 80 above it.
    const int i = std::stoi(first[0]) - 1;
    EXPECT_EQ(first[2], std::to_string(i));
    EXPECT_EQ(first[4], std::to_string(2 * perBeam + i));
}

} // namespace
