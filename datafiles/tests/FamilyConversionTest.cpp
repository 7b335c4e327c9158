/*
 * Converts whole instrument files built in memory and reads the written outputs back from the
 * test's folder. Convert writes the bytes, opens them with the fixture's reader and exports to
 * "out" plus an extension, with the summary header always included. ExpectDescribed then holds
 * each output against the column numbers that header lists for it, so the header and the data
 * lines are checked against each other. A test that converts several times reuses the same reader
 * and overwrites the same output names, so results must be read before the next call.
 */
#include "ConvertingTest.h"
#include "base/testkit/TempDir.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/FamilyFixtures.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::TextLines;
using ::testkit::WriteBytes;
using namespace datafiles;

// Columns are runs of characters between white space. Two values that fill their widths and touch
// count as one, so such a line fails the comparison with the header.
size_t ColumnCount(const std::string& line)
{
    std::istringstream in(line);
    size_t n = 0;
    for (std::string c; in >> c;)
        ++n;
    return n;
}

// The rows that the summary header's block of `name` describes: its
// highest column number.
int DescribedColumns(const std::string& hdr, const std::string& name)
{
    const size_t start = hdr.find("[" + name + "]");
    // -1 marks a missing block and 0 a block without numbered rows; ExpectDescribed rejects both.
    if (start == std::string::npos)
        return -1;
    // The block ends at the next line that starts with dashes. For the last block find may return
    // npos, and substr then takes the rest of the text.
    const size_t end = hdr.find("\n---", start);
    int highest = 0;
    for (const std::string& line : TextLines(hdr.substr(start, end - start))) {
        std::istringstream in(line);
        int number = 0;
        // Titles and other text fail to parse as a number and are passed over. Taking the highest
        // number rather than counting lines also copes with a row that covers several columns.
        if (in >> number)
            highest = std::max(highest, number);
    }
    return highest;
}

// Converts with the summary header beside the outputs.
class FamilyConversionTest : public datafiles::testing::ConvertingTest {
protected:
    // Hides the base version, which is not virtual, to add the header bit that ExpectDescribed
    // depends on. A failed assertion in the base call ends only that call, and the test body goes
    // on.
    void Convert(const std::string& name, const kit::Bytes& bytes, ExportFileTypes bits, bool velocityTime = false)
    {
        ConvertingTest::Convert(name, bytes, bits | kExportHeader, velocityTime);
    }

    // Every line of a fixed-column output has the columns its block
    // describes, but for the optional ones it leaves out.
    void ExpectDescribed(const std::string& ext, size_t lines, int optional = 0)
    {
        SCOPED_TRACE(ext);
        const std::string hdr = Output(".hdr");
        // Blocks are titled with the full output path, hence Name(ext) rather than the bare
        // extension.
        const int described = DescribedColumns(hdr, Name(ext));
        ASSERT_GT(described, 0) << hdr;
        const std::vector<std::string> written = TextLines(Output(ext));
        EXPECT_EQ(written.size(), lines);
        for (const std::string& line : written)
            EXPECT_EQ(ColumnCount(line), static_cast<size_t>(described - optional)) << line;
    }
};

TEST_F(FamilyConversionTest, SinglePointFileConvertsToDataAndDiagnostics)
{
    Convert("p.qbd", kit::SinglePointFile(), kExportVelocity | kExportDiagnostics);
    ExpectDescribed(".dat", 3);
    ExpectDescribed(".dia", 1);
}

TEST_F(FamilyConversionTest, VelocimeterFileWithoutTheInertialUnit)
{
    Convert("v.qsv", kit::VelocimeterFile(false), kExportVelocity | kExportSensors);
    ExpectDescribed(".dat", 3);
    ExpectDescribed(".sen", 1);
    ExpectDescribed(".qsh", 1);
    // The line count is taken from the output itself, so this call checks the columns only; the
    // later check that the text is not empty keeps it from passing on no lines.
    ExpectDescribed(".pck", TextLines(Output(".pck")).size());
    EXPECT_NE(Output(".hdr").find("[" + Name(".qsh") + "]"), std::string::npos);
    EXPECT_NE(Output(".hdr").find("[" + Name(".pck") + "]"), std::string::npos);
    EXPECT_FALSE(Output(".pck").empty());
    EXPECT_FALSE(Exists("_ENU.dat"));
}

TEST_F(FamilyConversionTest, VelocimeterFileWithTheInertialUnitAndEastNorthUp)
{
    Convert("v.qsv", kit::VelocimeterFile(true), kExportVelocity | kExportSensors);
    ExpectDescribed(".dat", 3);
    ExpectDescribed(".sen", 1);
    // Three columns fewer than the 16 of a sensor line written without the inertial unit.
    EXPECT_EQ(ColumnCount(TextLines(Output(".sen"))[0]), 13u);
    const std::vector<std::string> enu = TextLines(Output("_ENU.dat"));
    ASSERT_EQ(enu.size(), 3u);
    EXPECT_EQ(ColumnCount(enu[0]), ColumnCount(TextLines(Output(".dat"))[0]));
}

TEST_F(FamilyConversionTest, LaboratoryFileWithItsBinarySamples)
{
    Convert("l.qdn", kit::LaboratoryFile(), kExportVelocity | kExportAdv);
    ExpectDescribed(".dat", 4, 2); // neither file mark nor time
    const std::string adv = Output(".adv");
    // The two header blocks of 300 and 254 bytes are written once, followed by 20 bytes for each
    // of the four samples: 634 in all.
    EXPECT_EQ(adv.size(), 300u + 254 + 4 * 20);
    EXPECT_NE(Output(".hdr").find("Noise amplitude (beam1-4)             30 31 1 0 counts"), std::string::npos);
}

// The rate a laboratory file was recorded at is 50000 / user word 16 Hz,
// above the 25 Hz a plan may ask for: the header, the .adv file's rate and
// the sample times say it.
TEST_F(FamilyConversionTest, LaboratoryRateIsTheOneTheFileWasRecordedAt)
{
    struct Case {
        int interval;      // user word 16
        const char* row;   // .hdr
        float advRate;     // .adv byte 38
        const char* times; // the first column of the four samples
    };
    const Case cases[] = {
        {1000, "50 Hz", 50.0f, "0.000 0.020 0.040 0.060"},  {500, "100 Hz", 100.0f, "0.000 0.010 0.020 0.030"},
        {200, "250 Hz", 250.0f, "0.000 0.004 0.008 0.012"}, {100, "500 Hz", 500.0f, "0.000 0.002 0.004 0.006"},
        {2000, "25 Hz", 25.0f, "0.000 0.040 0.080 0.120"},  {3000, "17 Hz", 17.0f, "0.000 0.060 0.120 0.180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        kit::Bytes bytes = kit::LaboratoryFile();
        // The user block lies behind the hardware and head blocks; its
        // timing counts T4 and T5 (words 10, 12) are an instrument's.
        constexpr size_t kUser = 48 + 224;
        // The block is cut out, changed and copied back over its old place, so it must keep its
        // 512 bytes. The offsets given to WithWords are bytes from the start of this block, not of
        // the file.
        kit::Bytes user(bytes.begin() + kUser, bytes.begin() + kUser + 512);
        user = kit::WithWords(user, {{10, 300}, {12, 1}, {16, c.interval}});
        std::copy(user.begin(), user.end(), bytes.begin() + kUser);
        // The last argument puts the sample time in the first column of the .dat lines, where the
        // loop below looks for it.
        Convert("l.qdn", bytes, kExportVelocity | kExportAdv, true);
        EXPECT_NE(Output(".hdr").find("Sampling rate                         " + std::string(c.row) + "\r\n"),
                  std::string::npos);
        const std::string adv = Output(".adv");
        // The rate is a four-byte float at byte 38, so the text needs at least 42 bytes. It is
        // copied out because that position need not be aligned for a float.
        ASSERT_GE(adv.size(), 42u);
        float rate = 0;
        std::memcpy(&rate, adv.data() + 38, 4);
        EXPECT_EQ(rate, c.advRate);
        std::string times;
        for (const std::string& line : TextLines(Output(".dat"))) {
            std::string first;
            std::istringstream(line) >> first;
            times += (times.empty() ? "" : " ") + first;
        }
        EXPECT_EQ(times, c.times);
    }
}

// Signal to noise of each beam against the header's noise, where a noise
// of 0 or 1 counts as 1 and an amplitude below the noise reads negative.
TEST_F(FamilyConversionTest, LaboratoryNoiseOfZeroOrOneCountsAsOne)
{
    Convert("l.qdn", kit::LaboratoryFile({30, 2, 1, 0}, {20, 50, 50, 50}), kExportVelocity);
    const std::vector<std::string> lines = TextLines(Output(".dat"));
    ASSERT_EQ(lines.size(), 4u);
    std::istringstream in(lines[0]);
    std::vector<std::string> c;
    for (std::string column; in >> column;)
        c.push_back(column);
    ASSERT_GE(c.size(), 14u);
    // The ratio is 20 log10(amplitude / noise): 20/30 gives -3.5 and 50/2 gives 28.0. Noise 1 and
    // noise 0 both give 50/1, which is 34.0, so the zero never becomes a divisor.
    const std::string expected[] = {"-3.5", "28.0", "34.0", "34.0"};
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ(c[10 + b], expected[b]) << "beam " << b + 1;
}

TEST_F(FamilyConversionTest, WaveFileConvertsToEveryWaveOutput)
{
    Convert("w.qvf", kit::WaveFile(), kExportWave);
    ExpectDescribed(".whd", 1);
    ExpectDescribed(".wad", 4);
    ExpectDescribed(".wap", 1);
    ExpectDescribed(".wbd", 1);
    EXPECT_EQ(TextLines(Output(".was")),
              (std::vector<std::string>{"  0.050   0.060   0.070", "0.0015259 0.0000000 0.0000000",
                                        "0.0015259 0.0000000 0.0000000"}));
    const std::vector<std::string> fourier = TextLines(Output(".wcf"));
    // The frequency line comes once, followed by two groups of four coefficient lines.
    ASSERT_EQ(fourier.size(), 1u + 2 * 4);
    EXPECT_EQ(fourier[1], " 0.5000  0.0000  0.0000");
    std::istringstream header(TextLines(Output(".whd"))[0]);
    std::vector<std::string> columns;
    for (std::string c; header >> c;)
        columns.push_back(c);
    ASSERT_GT(columns.size(), 14u);
    // A 16-bit count of thousandths ends at 65.535, so this value can appear only if the overflow
    // flag of the minimum pressure is taken into account.
    EXPECT_EQ(columns[14], "66.535");
}

TEST_F(FamilyConversionTest, SingleBeamFileConvertsToDataRangeAndStage)
{
    Convert("m.qmo", kit::SingleBeamFile(), kExportVelocity | kExportRange | kExportSensors);
    // Velocities and amplitudes of every cell follow the 13 fixed columns.
    for (const std::string& line : TextLines(Output(".dat")))
        EXPECT_EQ(ColumnCount(line), 13u + 2 * 2 * 3);
    for (const char* ext : {".ra1", ".ra2", ".ra3"})
        EXPECT_EQ(TextLines(Output(ext)).size(), 2u) << ext;
    EXPECT_FALSE(Exists(".ra4"));
    EXPECT_EQ(TextLines(Output(".stg")).size(), 2u);
    // The range files, one per beam, share a single header block, titled with the literal text
    // ".ra[n]" in place of a beam number.
    EXPECT_NE(Output(".hdr").find("[" + Name(".ra[n]") + "]"), std::string::npos) << Output(".hdr");
    EXPECT_NE(Output(".hdr").find("[" + Name(".stg") + "]"), std::string::npos);
}

} // namespace

namespace {

TEST_F(FamilyConversionTest, WaveSampleTimesAtTwoHertzKeepThreeDigitsOfMilliseconds)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::WithWords(kit::UserBlock(), {{436, 1}}));
    kit::Clock clock;
    clock.second = 12;
    // The wave header comes before its samples and supplies their start time; the samples carry no
    // clock of their own. Word 10 announces the three samples appended below.
    kit::Append(bytes, kit::FamilyRecord(0x31, 60, {{10, 3}}, {}, &clock));
    for (int n = 0; n < 3; ++n)
        kit::Append(bytes, kit::FamilyRecord(0x30, 24, {{4, 10000}}));
    Convert("t.qvf", bytes, kExportWave, true);
    std::vector<std::string> seconds;
    for (const std::string& line : TextLines(Output(".wad")))
        seconds.push_back(line.substr(17, 6));
    EXPECT_EQ(seconds, (std::vector<std::string>{"12.000", "12.500", "13.000"}));
}

} // namespace
