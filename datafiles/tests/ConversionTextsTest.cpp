/*
 * Builds small instrument files in memory, opens them with CQzFile, converts them and compares the
 * text outputs with exact expected strings: NMEA sentences, per-beam cell files, the state log,
 * the summary header and its format descriptions. Other tests repair or truncate a file and
 * compare the copy with the source byte by byte. A typical test joins configuration blocks and
 * records, writes them with Write, calls Open and then Convert, and reads the result through
 * Output. Answers to questions must be pushed to the scripted prompt before the call that asks.
 * Some formatters are called directly on a record or on a reader without a file.
 */
#include "datafiles/ConversionTexts.h"

#include "ConvertingTest.h"
#include "base/Codecs.h"
#include "base/testkit/TempDir.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using ::testkit::ReadText;
using ::testkit::TempDir;

// A piece after the last terminator is kept if it has text, so "a\r\nb" gives two lines and
// "a\r\n" gives one. Blank lines in between count as lines, and empty text gives none.
std::vector<std::string> Lines(const std::string& text, const char* end = "\r\n")
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + std::strlen(end))
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Cuts the sentence at its star, so the checksum is not part of the last field.
std::vector<std::string> Fields(const std::string& sentence)
{
    std::vector<std::string> fields;
    std::stringstream in(sentence.substr(0, sentence.find('*')));
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    // getline gives no item for an empty field at the very end, so it is added here. "C,50,70,,,,"
    // has four empty fields after 70, of which the loop finds three.
    if (!sentence.empty() && sentence[sentence.find('*') - 1] == ',')
        fields.emplace_back();
    return fields;
}

// The sentence's own checksum agrees with the XOR of its characters.
bool ChecksumHolds(const std::string& sentence)
{
    // Two hexadecimal digits must follow the star. The comparison at the end covers just those
    // two, so a line end behind them does no harm.
    const size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 > sentence.size())
        return false;
    int x = 0;
    for (size_t i = 1; i < star; ++i)
        x ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return sentence.compare(star + 1, 2, hex) == 0;
}

// Raw velocities by beam and cell, both counted from 0. Beam 1 holds 100 and -250, which the cell
// files show as 0.100 and -0.250 m/s. The remainders repeat the table for larger layouts, so no
// index leaves it.
const auto kVelocity = [](int b, int c) {
    const int v[4][2] = {{100, -250}, {0, 300}, {5, -5}, {-1234, 7}};
    return v[b % 4][c % 2];
};
// Gives each beam and cell of a two-cell profile its own amplitude: 50 and 60 for beam 1, 70 and
// 80 for beam 2. A swapped beam or cell therefore shows up in the output.
const auto kAmplitude = [](int b, int c) { return 50 + 10 * (2 * b + c); };

// Only the second of the clock varies. The beams and cells passed here have to agree with the user
// block in front, from which the reader takes its layout.
kit::Bytes Profile(uint8_t id, int beams, int cells, int second, const kit::ProfileSensors& s = {})
{
    kit::Clock clock;
    clock.second = second;
    return kit::ProfileRecord(id, beams, cells, clock, s, kVelocity, kAmplitude);
}

// Adds fixed planning values and a short Convert to the shared fixture, so that a test names only
// the outputs and the settings it is about.
class ConversionTextsTest : public datafiles::testing::ConvertingTest {
protected:
    // The path is taken by value because a repair changes the string given to the reader to the
    // name of the copy.
    bool Open(std::string path, bool offerRepair = false)
    {
        const bool ok = m_file.Open(path, true, offerRepair);
        // Set after the read, because opening a file fills the plan too and would replace values
        // set earlier.
        m_file.plan[planning::kBlanking] = 50.0;
        m_file.plan[planning::kCellSize] = 1.0;
        m_file.plan[planning::kProfileInterval] = static_cast<uint16_t>(20);
        return ok;
    }
    // Dates whose second member is false set no time window, so by default the whole file is
    // converted. The outputs take the name out with an extension of their own.
    bool Convert(datafiles::ExportFileTypes bits, const char* delimiter = ";", base::OleDateTime from = {0, false},
                 base::OleDateTime to = {0, false})
    {
        std::string out = m_dir.Path("out.txt");
        return m_file.Convert(out, &from, &to, bits, false, true, false, false, false, false, false, delimiter, {});
    }
};

// --- sentences -------------------------------------------------------------

TEST(NmeaSentences, ChecksumCoversEverythingBetweenDollarAndStar)
{
    // With a single character between dollar and star the XOR is that character's own code, 0x41
    // for A.
    EXPECT_EQ(base::AppendNmeaChecksum("$A"), "$A*41\n");
}

TEST_F(ConversionTextsTest, ProfileSentencesPerBeamsWithFieldCountsAndChecksums)
{
    // Up to three beams the layout is the same: tag, date, time and cell make 4 fields, three
    // velocities 7, speed and direction 9, "C" 10, and six places for amplitudes and spares 16. A
    // fourth beam brings the count to 19.
    struct Case {
        int beams;
        size_t cellFields;
    };
    // The tag, time (2), cell, then velocities, speed and direction, "C",
    // amplitudes and spares: one empty field for each beam that is absent.
    for (const Case c : {Case{1, 16}, Case{2, 16}, Case{3, 16}, Case{4, 19}}) {
        SCOPED_TRACE(c.beams);
        kit::UserSettings user;
        user.beams = c.beams;
        kit::Bytes bytes = kit::ClassicHeader(user);
        kit::Append(bytes, Profile(0x21, c.beams, 2, 0));
        CQzFile file;
        std::string path = Write("b.qvf", bytes);
        ASSERT_TRUE(file.Open(path, true, false));
        std::string out = m_dir.Path("out.txt");
        base::OleDateTime from{0, false}, to{0, false};
        ASSERT_TRUE(file.Convert(out, &from, &to, datafiles::kExportNmea, false, true, false, false, false, false,
                                 false, ";", {}));
        const auto sentences = Lines(Output(".nmea"));
        // One sentence for the instrument, one for the sensors and one for each of the two cells.
        ASSERT_EQ(sentences.size(), 4u);
        EXPECT_EQ(sentences[0].rfind("$PVLMI,2,QHQA1234,", 0), 0u) << sentences[0];
        // The expected text runs up to the star, so it fixes the whole sentence except the
        // checksum, which is recomputed below.
        EXPECT_EQ(sentences[1].rfind("$PVLMS,121826,100000,03,80,12.3,1500.0,90.0,-1.5,2.5,67.881,12.34,100,0*", 0), 0u)
            << sentences[1];
        for (const std::string& s : sentences)
            EXPECT_TRUE(ChecksumHolds(s)) << s;
        EXPECT_EQ(Fields(sentences[0]).size(), 8u);
        EXPECT_EQ(Fields(sentences[1]).size(), 14u);
        EXPECT_EQ(Fields(sentences[2]).size(), c.cellFields);
        // Field 3 is the cell number, which counts from 1.
        EXPECT_EQ(Fields(sentences[2])[3], "1");
        EXPECT_EQ(Fields(sentences[3])[3], "2");
    }
}

TEST_F(ConversionTextsTest, TwoBeamCellLeavesTheThirdVelocityEmptyAndBeamCoordinatesHaveNoSpeed)
{
    kit::UserSettings user;
    user.beams = 2;
    kit::Bytes bytes = kit::ClassicHeader(user);
    kit::Append(bytes, Profile(0x21, 2, 2, 0));
    ASSERT_TRUE(Open(Write("b.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportNmea));
    auto sentences = Lines(Output(".nmea"));
    ASSERT_EQ(sentences.size(), 4u);
    // Cell 1 has raw velocities 100 and 0, hence 0.10 and 0.00 m/s, speed 0.10 and direction 90
    // degrees. The absent third beam leaves an empty field, not a zero.
    EXPECT_EQ(sentences[2].substr(0, sentences[2].find('*')),
              "$PVLMC,121826,100000,1,0.10,0.00,,0.10,90.0,C,50,70,,,,");

    // Changing the plan of the open file is enough, since the next conversion reads the coordinate
    // system from it. The velocities are then along the beams and make no horizontal vector, so
    // speed and direction are written as 0.00 and 0.0.
    m_file.plan[planning::kCoordinates] = 2;
    ASSERT_TRUE(Convert(datafiles::kExportNmea));
    sentences = Lines(Output(".nmea"));
    EXPECT_EQ(sentences[3].substr(0, sentences[3].find('*')),
              "$PVLMC,121826,100000,2,-0.25,0.30,,0.00,0.0,C,60,80,,,,");
}

TEST_F(ConversionTextsTest, SensorSentenceCodesInHexadecimal)
{
    // An error code above 0xFF shows that the field widens to four digits, where the small code of
    // the default sensors is written as 03. The heading is in tenths of a degree, so -5 becomes
    // -0.5.
    kit::ProfileSensors sensors;
    sensors.error = 0x8001;
    sensors.status = 0x80;
    sensors.heading = -5;
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile(0x21, 3, 2, 0, sensors));
    ASSERT_TRUE(Open(Write("x.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportNmea));
    const auto sentences = Lines(Output(".nmea"));
    ASSERT_GE(sentences.size(), 2u);
    EXPECT_EQ(sentences[1].substr(0, sentences[1].find('*')),
              "$PVLMS,121826,100000,8001,80,12.3,1500.0,-0.5,-1.5,2.5,67.881,12.34,100,0");
}

TEST_F(ConversionTextsTest, HeadSerialLosesBlanksAndCharactersThatBreakASentence)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Bytes head = kit::HeadBlock(3, "Q,H$*\x01 !~9");
    kit::Append(bytes, head);
    kit::Append(bytes, kit::UserBlock());
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    ASSERT_TRUE(Open(Write("s.qvf", bytes)));
    // The blank is dropped and the comma, dollar, star, control character, exclamation mark and
    // tilde each become an underscore, so ten characters become nine. The expected string writes
    // one of the underscores as \x5F.
    EXPECT_EQ(datafiles::NmeaHeadSerial(m_file.conf), "Q_H___\x5F_9" + std::string());
    ASSERT_TRUE(Convert(datafiles::kExportNmea));
    const auto sentences = Lines(Output(".nmea"));
    ASSERT_FALSE(sentences.empty());
    // A comma left in the serial number would have split it and made nine fields.
    EXPECT_EQ(Fields(sentences[0]).size(), 8u) << sentences[0];
}

// A wave record of `id` with `n` values behind its head, every word missing.
kit::Bytes WaveRecord(uint8_t id, int n, bool missing)
{
    // The sizes include the two checksum bytes at the end. An energy spectrum grows by 2 bytes a
    // value, so two values make 48 bytes, and a Fourier record by 8, one word for each of its four
    // coefficients.
    const size_t size = id == 0x60 ? 80 : (id == 0x61 ? 48 : (id == 0x62 ? 44 + 2 * n : 32 + 8 * n));
    kit::Bytes b = kit::Block(id, size);
    kit::PutClock(b, {});
    // The first 10 bytes, with the record's head and clock, and the last two, the checksum, keep
    // their contents.
    if (missing)
        std::fill(b.begin() + 10, b.end() - 2, 0xFF);
    // Two words get 0 and 0x8000 instead of 0xFFFF. The expected sentence still shows -9.00 in all
    // its scaled fields, so neither may come out as a number.
    if (missing && id == 0x60) {
        kit::Put16(b, 34, 0);
        kit::Put16(b, 36, 0x8000);
    }
    // The coefficients are signed, and 0x8000 marks a missing one. The 4 x n words start at byte
    // 30 and end right before the checksum.
    if (missing && id == 0x63)
        for (int i = 0; i < 4 * n; ++i)
            kit::Put16(b, 30 + 2 * static_cast<size_t>(i), 0x8000);
    // Has to follow the fill above, which would overwrite these words with 0xFF. The 50 and 10 are
    // thousandths and appear in the sentences as 0.05 and 0.01.
    if (id >= 0x62) {
        b[10] = 1;
        kit::Put16(b, 12, n);
        kit::Put16(b, 14, 50);
        kit::Put16(b, 18, 10);
    }
    // The checksum covers the bytes before it, so sealing comes last. A test that changes the
    // record afterwards seals it again if it wants a valid one.
    kit::Seal(b);
    return b;
}

TEST(NmeaSentences, WaveRecordsWithMissingValuesAndEmptySpectra)
{
    // Plain bytes and words have no missing mark in the sentence: 0xFF is written as 255 and
    // 0xFFFF as 65535, while the scaled values become -9.00.
    const kit::Bytes p = WaveRecord(0x60, 0, true);
    EXPECT_EQ(datafiles::FormatNmeaWaveParameters(p.data(), p.size()),
              base::AppendNmeaChecksum("$PVLMW,121826,100000,255,255,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,-9.00,"
                                       "-9.00,-9.00,-9.00,-9.00,65535,65535,-9.00,-9.00,FFFFFFFF"));
    // A spectrum without values ends with its count of 0 and has no comma after it.
    const kit::Bytes e = WaveRecord(0x62, 0, false);
    EXPECT_EQ(datafiles::FormatNmeaEnergySpectrum(e.data(), e.size()),
              base::AppendNmeaChecksum("$PVLME,121826,100000,1,0.05,0.01,0"));
    kit::Bytes e2 = WaveRecord(0x62, 2, false);
    kit::Put16(e2, 38, 20000); // multiplier 2.0000 m^2/Hz
    // A value is a fraction of 65535 times the multiplier: 13107 / 65535 x 2.0 = 0.4.
    kit::Put16(e2, 42, 65535 / 5);
    // 0xFFFF would be full scale by that rule, but it marks a missing value and has to give -9.
    kit::Put16(e2, 44, 0xFFFF);
    kit::Seal(e2);
    EXPECT_EQ(datafiles::FormatNmeaEnergySpectrum(e2.data(), e2.size()),
              base::AppendNmeaChecksum("$PVLME,121826,100000,1,0.05,0.01,2,0.4000000,-9.0000000"));
    const kit::Bytes f = WaveRecord(0x63, 1, true);
    // The formatter returns bare line feeds, since the CR is added only when text goes to a file.
    // One record gives four sentences, one for each coefficient.
    const auto fourier = Lines(datafiles::FormatNmeaFourierCoefficients(f.data(), f.size()), "\n");
    ASSERT_EQ(fourier.size(), 4u);
    // Lines has removed the line feed that AppendNmeaChecksum adds, so the expected text is cut to
    // the same length.
    EXPECT_EQ(fourier[1],
              base::AppendNmeaChecksum("$PVLMF,B1,121826,100000,1,0.05,0.01,1,-9.0000").substr(0, fourier[1].size()));
    // A count beyond the record's bytes writes only the values it holds.
    kit::Bytes cut = WaveRecord(0x62, 1, false);
    kit::Put16(cut, 12, 500);
    EXPECT_NE(datafiles::FormatNmeaEnergySpectrum(cut.data(), cut.size()).find(",1,"), std::string::npos);
}

// The record stores the mean direction at byte 24 and the spread at byte 26, but the sentence has
// them the other way round: 2500 gives 25.00 first, then 12345 gives 123.45. Different numbers
// make a swap visible.
TEST(NmeaSentences, WaveBandsWriteTheSpreadBeforeTheMeanDirection)
{
    kit::Bytes b = WaveRecord(0x61, 0, false);
    kit::Put16(b, 24, 12345); // mean direction
    kit::Put16(b, 26, 2500);  // spread
    kit::Put16(b, 28, 0x8001);
    kit::Seal(b);
    const std::string s = datafiles::FormatNmeaWaveBands(b.data(), b.size());
    EXPECT_EQ(s, base::AppendNmeaChecksum("$PVLMB,121826,100000,0,0,0.00,0.00,0.00,0.00,0.00,0.00,25.00,123.45,8001"));
}

// --- per-beam cell files ----------------------------------------------------

TEST_F(ConversionTextsTest, CellFilesPerBeamWithScaleAndDelimiter)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    ASSERT_TRUE(Open(Write("c.qvf", bytes)));
    using namespace datafiles;
    // Correlation is asked for as well, although a record of this kind has none. The request must
    // then create no .c1 file and leave its flag down.
    ASSERT_TRUE(Convert(kExportVelocity | kExportAmplitude | kExportSensors | kExportCorrelation, ","));
    EXPECT_EQ(Output(".v1"), "   0.100,  -0.250\r\n");
    EXPECT_EQ(Output(".v3"), "   0.005,  -0.005\r\n");
    EXPECT_EQ(Output(".a2"), "  70.0,  80.0\r\n");
    // The profile has three beams, so no file for a fourth is made.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("out.v4")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("out.c1")));
    EXPECT_EQ(Lines(Output(".sen")).size(), 1u);
    EXPECT_TRUE(m_file.m_bVelocityFilesWritten && m_file.m_bAmplitudeFilesWritten && m_file.m_bSensorWritten);
    EXPECT_FALSE(m_file.m_bCorrelationFilesWritten);
    EXPECT_FALSE(m_file.m_bVelocityWritten); // that one is the .dat file's
}

// The output files turn each line feed into CR LF, and a delimiter gets the same treatment. The
// delimiter stands between the cells of a record and not after the last one, so with two cells it
// appears once in each record.
TEST_F(ConversionTextsTest, CellFileDelimiterWithALineFeedReachesTheFileAsCrLfLikeTheLineEnds)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    kit::Append(bytes, Profile(0x21, 3, 2, 1));
    ASSERT_TRUE(Open(Write("n.qvf", bytes)));
    using namespace datafiles;
    struct Case {
        const char* delimiter;
        const char* v1;
        const char* a2;
    };
    const Case cases[] = {
        {"\n", "   0.100\r\n  -0.250\r\n   0.100\r\n  -0.250\r\n", "  70.0\r\n  80.0\r\n  70.0\r\n  80.0\r\n"},
        {"|\n", "   0.100|\r\n  -0.250\r\n   0.100|\r\n  -0.250\r\n", "  70.0|\r\n  80.0\r\n  70.0|\r\n  80.0\r\n"},
        // Its own CR stays before the one the file adds.
        {"\r\n", "   0.100\r\r\n  -0.250\r\n   0.100\r\r\n  -0.250\r\n",
         "  70.0\r\r\n  80.0\r\n  70.0\r\r\n  80.0\r\n"},
    };
    for (const Case& c : cases) {
        // Prints the delimiter with its line feed escaped, so a failure message shows which case
        // it was.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.delimiter)));
        // Each case writes the same out files again, so an expected text also shows that nothing
        // of the case before is left.
        ASSERT_TRUE(Convert(kExportVelocity | kExportAmplitude, c.delimiter));
        EXPECT_EQ(Output(".v1"), c.v1);
        EXPECT_EQ(Output(".a2"), c.a2);
    }
}

// The .csv lines go to their file as they are made: a line feed in the
// delimiter still reaches it as CR LF, never alone.
TEST_F(ConversionTextsTest, CsvDelimiterWithALineFeedReachesTheFileAsCrLf)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    kit::Append(bytes, Profile(0x21, 3, 2, 1));
    ASSERT_TRUE(Open(Write("n.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportProfileCsv, "|\n"));
    const std::string csv = Output(".csv");
    size_t separators = 0;
    for (size_t at = csv.find("|\r\n"); at != std::string::npos; at = csv.find("|\r\n", at + 1))
        ++separators;
    // A header and two records, 13 items each: 12 separators a line.
    EXPECT_EQ(separators, 3u * 12u);
    // A count of complete separators would miss a line feed written alone, so each one is checked
    // for the CR in front of it.
    for (size_t i = 0; i < csv.size(); ++i) {
        if (csv[i] == '\n') {
            ASSERT_TRUE(i > 0 && csv[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
}

TEST_F(ConversionTextsTest, CellFileValuesAndCountersOfEachRecordKind)
{
    struct Case {
        uint8_t id;
        int modeWord; // user word 58
        // A null means that the record kind gives no line for this output.
        const char* v1;
        const char* a1;
        const char* c1;
    };
    // The raw -1234 becomes -1.234 in the first case and -0.1234 in the second. Lines of the
    // second kind also start with two counters, both 1 for the first record.
    const Case cases[] = {
        // A velocity of -1234 at 1 mm/s and at 0.1 mm/s; an amplitude of 200.
        {0x21, 0, "  -1.234", " 200.0", nullptr},
        {0x2A, 0x10, "    1;    1; -0.1234", "    1;    1; 200.0", "    1;    1; 100.0"},
        {0x29, 0, nullptr, " 200.0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        kit::UserSettings user;
        user.beams = 1;
        user.cells = 1;
        user.modeWord = c.modeWord;
        kit::Bytes bytes = kit::ClassicHeader(user);
        const int size = instrument::GetRecordSize(c.id, 1, 1);
        kit::Bytes r = kit::Block(c.id, static_cast<size_t>(size));
        kit::PutClock(r, {});
        // Where the cell data start in each kind of record. With one beam and one cell the
        // two-byte velocity comes first, then the amplitude byte, then the correlation byte if
        // there is one. Kind 0x29 has no velocity, so its amplitude is at the start.
        const size_t start = c.id == 0x21 ? 30 : (c.id == 0x2A ? 54 : 118);
        if (c.id == 0x29) {
            r[start] = 200;
        } else {
            kit::Put16(r, start, -1234);
            r[start + 2] = 200;
            if (c.id == 0x2A)
                r[start + 3] = 100;
        }
        // The values were put in after the block was made, so the checksum is computed again. A
        // record with a wrong one would count as an error.
        kit::Seal(r);
        kit::Append(bytes, r);
        CQzFile file;
        std::string path = Write("k.qvf", bytes);
        ASSERT_TRUE(file.Open(path, true, false));
        std::string out = m_dir.Path("out.txt");
        base::OleDateTime from{0, false}, to{0, false};
        using namespace datafiles;
        ASSERT_TRUE(file.Convert(out, &from, &to, kExportVelocity | kExportAmplitude | kExportCorrelation, false, true,
                                 false, false, false, false, false, ";", {}));
        if (c.v1) {
            EXPECT_EQ(Output(".v1"), std::string(c.v1) + "\r\n");
        } else {
            EXPECT_EQ(Output(".v1"), ""); // opened by the bits, but no line
        }
        EXPECT_EQ(Output(".a1"), std::string(c.a1) + "\r\n");
        // Without an expected text the .c1 file is not looked at, because the 0x2A case may have
        // left one in the shared folder.
        if (c.c1) {
            EXPECT_EQ(Output(".c1"), std::string(c.c1) + "\r\n");
        }
    }
}

TEST_F(ConversionTextsTest, CellFilesReadNothingOutsideTheRecordWhateverTheLayoutClaims)
{
    kit::Bytes r = Profile(0x21, 3, 2, 0);
    CQzFile& file = m_file;
    // The record has room for 3 beams and 2 cells, while the reader now claims 4 and 128. The
    // velocities alone would need 4 x 128 x 2 = 1024 bytes, far more than the record has.
    file.m_nBeams = 4;
    file.m_nCells = 128;
    std::string error;
    file.Outputs().OpenFor(33, datafiles::kExportVelocity, 4, m_dir.Path("cut"), false, error);
    datafiles::WriteCellFiles(file, r.data(), r.size(), datafiles::kExportVelocity | datafiles::kExportAmplitude, 0, 0);
    // Closing comes before reading, so that any buffered text would be on disk and an empty file
    // really means no line.
    file.Outputs().CloseAll(true);
    EXPECT_EQ(ReadText(m_dir.Path("cut.v1")), "");
    // The flag is set although the file stayed empty, so it does not tell whether a line was
    // written.
    EXPECT_TRUE(file.m_bVelocityFilesWritten);
}

TEST(BoundaryDistance, RangeOfAPathAndTheTwoDistances)
{
    // 76 squared is 5776, just below 5780.98, so the path is too short for a range and the result
    // is -99999. A path of 100 gives 4219.02 x 0.5 / 74.7, about 28.24.
    EXPECT_EQ(datafiles::BoundaryRange(76.0), -99999);
    EXPECT_NEAR(datafiles::BoundaryRange(100.0), (10000 - 5780.98) * 0.5 / (100 - 25.3), 1e-9);

    CQzFile file;
    // Without an echo peak both distances are 0. The first call fills m_boundaryStart and clears
    // m_bFirstProbeCheck, and the later calls fill m_boundaryEnd.
    file.m_fEchoPeak = 0;
    datafiles::UpdateBoundaryDistances(file);
    EXPECT_EQ(file.m_boundaryStart.fromProbe, 0);
    EXPECT_EQ(file.m_boundaryStart.fromVolume, 0);
    EXPECT_FALSE(file.m_bFirstProbeCheck);

    // 40 samples at 1500 m/s are a 125 mm path; no sampling-volume word: both the same.
    file.m_fEchoPeak = 40.7f;
    datafiles::UpdateBoundaryDistances(file);
    // The peak of 40.7 is cut to 40 whole samples, not rounded: 40 x 1500 / 480 = 125 mm.
    const float expected = static_cast<float>(datafiles::BoundaryRange(40 * 1500.0 / 480));
    EXPECT_FLOAT_EQ(file.m_boundaryEnd.fromProbe, expected);
    EXPECT_FLOAT_EQ(file.m_boundaryEnd.fromVolume, expected);
    // The sampling volume now lies at 30 samples, a path of 93.75 mm with a range of about 21.97.
    // The distance from the probe stays about 49.37, so the one from the volume is about 27.40.
    file.conf.SetHeadWord(198, 30);
    datafiles::UpdateBoundaryDistances(file);
    EXPECT_FLOAT_EQ(file.m_boundaryEnd.fromVolume,
                    expected - static_cast<float>(datafiles::BoundaryRange(30 * 1500.0 / 480)));
}

// --- state log -------------------------------------------------------------

// A profile record with these codes, `second` past 10:00.
kit::Bytes Coded(int second, int error, int status, int battery = 120)
{
    kit::ProfileSensors s;
    s.error = error;
    s.status = status;
    s.battery = battery;
    return Profile(0x21, 3, 2, second, s);
}

// Leaves only the level and text of each event. The heading line is skipped, and the sample prefix
// serves for its length alone, so every line has to have two-digit codes.
std::vector<std::string> Events(const std::string& log)
{
    std::vector<std::string> events;
    const auto lines = Lines(log);
    for (size_t i = 1; i < lines.size(); ++i)
        events.push_back(lines[i].substr(std::string("18.12.2026 10:00:00.000    00    00    ").size()));
    return events;
}

TEST_F(ConversionTextsTest, StateLogEvents)
{
    struct Case {
        const char* name;
        // The records follow each other by 15 seconds, and the order matters, because some events
        // depend on the record before.
        std::vector<std::array<int, 3>> records; // error, status, battery
        std::vector<std::string> events;
        // The level does not decide this: the first case has nothing worse than warnings and asks,
        // while the fourth has warnings too and does not.
        bool messageBox;
    };
    const std::string info = "Info       ", warning = "Warning    ", error = "Error      ";
    const std::string kBattery = "Battery depleted (may cause irregular sampling)";
    // A break in the first record is not logged, but a later one is. Bad power, power on and a low
    // battery are logged for each record, as is the compass failure, while the CT failure is
    // logged once. Status 0x3D sets three more bits than 0x30, which give the orientation, pitch
    // and roll events.
    const Case cases[] = {
        {"break first, then power on to break",
         {{0, 0x20, 120}, {0, 0x10, 120}, {0, 0x20, 120}},
         {info + "First measurement", warning + "Wakeup state: Power On", warning + "Wakeup state: Break",
          info + "Last measurement"},
         true},
        {"bad power twice",
         {{0, 0x00, 120}, {0, 0x00, 120}},
         {info + "First measurement", error + "Wakeup state: Bad Power", error + "Wakeup state: Bad Power",
          info + "Last measurement"},
         true},
        {"CT failure only when it starts",
         {{0x41, 0x30, 120}, {0x41, 0x30, 120}},
         {info + "First measurement", error + "Compass failure", error + "CT sensor read failure",
          error + "Compass failure", info + "Last measurement"},
         true},
        {"quiet events ask nothing",
         {{0, 0x10, 70}, {0, 0x10, 70}},
         {info + "First measurement", warning + "Wakeup state: Power On", warning + kBattery,
          warning + "Wakeup state: Power On", warning + kBattery, info + "Last measurement"},
         false},
        {"orientation, pitch and roll",
         {{0, 0x30, 120}, {0, 0x3D, 120}},
         {info + "First measurement", warning + "Orientation changed to Down", error + "Pitch out of range",
          error + "Roll out of range", info + "Last measurement"},
         true},
        {"alarm only",
         {{0, 0x30, 120}, {0, 0x30, 120}},
         {info + "First measurement", info + "Last measurement"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Bytes bytes = kit::ClassicHeader();
        int second = 0;
        for (const auto& r : c.records)
            kit::Append(bytes, Coded(second += 15, r[0], r[1], r[2]));
        // A prompt for each case starts its list of questions empty.
        platform::ScriptedPrompt prompt;
        CQzFile file;
        file.SetPrompt(&prompt);
        std::string path = Write("log.qvf", bytes);
        ASSERT_TRUE(file.Open(path, true, false));
        std::string out = m_dir.Path("out.txt");
        base::OleDateTime from{0, false}, to{0, false};
        ASSERT_TRUE(file.Convert(out, &from, &to, datafiles::kExportStateLog, false, true, false, false, false, false,
                                 false, ";", {}));
        EXPECT_EQ(Events(Output(".ssl")), c.events);
        // One message covers the whole conversion, however many errors the log holds.
        EXPECT_EQ(prompt.Asked().size(), c.messageBox ? 1u : 0u);
    }
}

TEST_F(ConversionTextsTest, StateLogLinesCarryTimeAndCodesAndStopAtTheWindow)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Coded(0, 0x12, 0x32));
    kit::Append(bytes, Coded(20, 0x12, 0x32));
    kit::Append(bytes, Coded(40, 0x12, 0x32));
    ASSERT_TRUE(Open(Write("w.qvf", bytes)));
    const double start = m_file.m_dFirstRecordTime;
    // The window runs from the first record to 10 seconds later, written as a fraction of a day.
    // Of the records at 0, 20 and 40 seconds only the first is inside.
    ASSERT_TRUE(Convert(datafiles::kExportStateLog, ";", {start, true}, {start + 10 / 86400.0, true}));
    const auto lines = Lines(Output(".ssl"));
    // The heading, the first measurement, two events and the last measurement. First and last are
    // the same record here, since the window holds no other.
    ASSERT_EQ(lines.size(), 5u) << Output(".ssl");
    EXPECT_EQ(lines[0].rfind("Date and Time", 0), 0u);
    EXPECT_EQ(lines[1], "18.12.2026 10:00:00.000    12    32    Info       First measurement");
    EXPECT_EQ(lines[4], "18.12.2026 10:00:00.000    12    32    Info       Last measurement");
}

TEST_F(ConversionTextsTest, OneStateLogAcrossBurstSets)
{
    kit::UserSettings user;
    kit::Bytes bytes = kit::ClassicHeader(user);
    for (int i = 0; i < 3; ++i)
        kit::Append(bytes, Coded(20 * i, 0, 0x30));
    ASSERT_TRUE(Open(Write("burst.qvf", bytes)));
    std::string error;
    m_file.Outputs().Open(datafiles::Output::StateLog, m_dir.Path("kept"), error);
    // Closing between burst sets must spare the state log, which runs on over the whole
    // conversion. The call with true at the end closes that as well.
    m_file.Outputs().CloseAll(false);
    EXPECT_TRUE(m_file.Outputs().IsOpen(datafiles::Output::StateLog));
    m_file.Outputs().CloseAll(true);
}

// --- repair and truncation -------------------------------------------------

class RepairTest : public ConversionTextsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The reader then gets a pointer to m_plan, from which a
        // repair builds the missing blocks.
        ConversionTextsTest::SetUp();
        m_plan.Init();
        m_plan[planning::kInstrumentType] = planning::kTypeProfiler;
        m_plan[planning::kFrequency] = 1000000.0;
        m_plan[planning::kBeams] = static_cast<int16_t>(3);
        m_file.m_pReferencePlan = &m_plan;
    }
    planning::CConfig m_plan;
};

TEST_F(RepairTest, BlocklessFileBecomesAProfilerCopyAndTheSourceStays)
{
    kit::Bytes bytes;
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    kit::Append(bytes, Profile(0x21, 3, 2, 20));
    const std::string source = Write("dep1.qvf", bytes);
    // The answer has to wait in the prompt before Open, which asks whether to repair.
    m_prompt.Push(platform::IDOK);
    std::string path = source;
    ASSERT_TRUE(m_file.Open(path, true, true));
    // Open changes the caller's string to the name of the copy, which is the file that is then
    // read.
    EXPECT_EQ(path, m_dir.Path("dep1_rep.qvf"));
    EXPECT_EQ(ReadText(source), std::string(bytes.begin(), bytes.end()));
    const std::string copy = ReadText(path);
    // The three new blocks take 48 + 224 + 512 = 784 bytes, and the old contents follow them
    // unchanged.
    ASSERT_EQ(copy.size(), bytes.size() + 784);
    EXPECT_EQ(copy.substr(784), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(copy.substr(4, 8), std::string("QZN 0000"));
    EXPECT_EQ(instrument::ReadU16(reinterpret_cast<const uint8_t*>(copy.data()) + 18), 7);
    EXPECT_EQ(copy.substr(48 + 10, 8), std::string("QRV 0000"));
    // The head block starts at byte 48. The plan holds the frequency in hertz and the block in
    // kilohertz, so 1000000 becomes 1000.
    EXPECT_EQ(instrument::ReadU16(reinterpret_cast<const uint8_t*>(copy.data()) + 48 + 6), 1000);

    CQzFile again;
    // A new reader opens the copy with the repair offer off, so the blocks it finds can come only
    // from the file.
    std::string reopen = path;
    ASSERT_TRUE(again.Open(reopen, true, false));
    EXPECT_TRUE(again.m_bHardwareFound && again.m_bHeadFound && again.m_bUserFound);
    EXPECT_EQ(again.m_nFileType, planning::kTypeProfiler);
    EXPECT_EQ(static_cast<int>(again.plan[planning::kInstrumentType]), planning::kTypeProfiler);
}

TEST_F(RepairTest, KeepsFoundBlocksAndResealsA200KilohertzHead)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock(3, "QHQA 1234", 200));
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    const std::string source = Write("h.qvf", bytes);
    m_prompt.Push(platform::IDOK);
    std::string path = source;
    ASSERT_TRUE(m_file.Open(path, true, true));
    const std::string copy = ReadText(path);
    // A full set of blocks is put in front even though two were present, and the whole source
    // follows, with its own blocks in it once more.
    ASSERT_EQ(copy.size(), bytes.size() + 784);
    EXPECT_EQ(copy.substr(0, 48), std::string(bytes.begin(), bytes.begin() + 48));
    const auto* head = reinterpret_cast<const uint8_t*>(copy.data()) + 48;
    // The head is kept except for its frequency: 200 is written as 190. That changes the sum of
    // the block, so its checksum has to be made anew, and IsConfigBlock tests that in the next
    // line.
    EXPECT_EQ(instrument::ReadU16(head + 6), 190);
    EXPECT_TRUE(instrument::IsConfigBlock(head, 224, instrument::kHeadConfigId, true));
    const auto* user = head + 224;
    EXPECT_TRUE(instrument::IsConfigBlock(user, 512, instrument::kUserConfigId, true));
    EXPECT_EQ(instrument::ReadU16(user + 34), 2);
}

TEST_F(RepairTest, NoPlanOrNoFolderLeavesNoCopy)
{
    kit::Bytes bytes;
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    const std::string source = Write("n.qvf", bytes);
    {
        // Without a plan there is nothing to take the blocks from. The file still opens under its
        // own name.
        m_file.m_pReferencePlan = nullptr;
        m_prompt.Push(platform::IDOK);
        std::string path = source;
        EXPECT_TRUE(m_file.Open(path, true, true));
        EXPECT_EQ(path, source);
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("n_rep.qvf")));
        m_file.m_pReferencePlan = &m_plan;
    }
    // Write permission does not hold root back, so the read-only folder is tried only as another
    // user.
    if (::geteuid() != 0) {
        ::chmod(m_dir.Path().c_str(), 0555);
        m_prompt.Push(platform::IDOK);
        std::string path = source;
        EXPECT_FALSE(m_file.Open(path, true, true));
        ::chmod(m_dir.Path().c_str(), 0755);
        EXPECT_EQ(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator{});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1);
    }
}

// After OK to the offer, a repair that makes no copy says why, even with
// the reader's messages off, and the file opens as it is.
TEST_F(RepairTest, ARepairRefusedAfterOkSaysWhy)
{
    // Overrides nothing, so the reader gets the default writers of the base class, which make no
    // copy.
    struct Refusing : datafiles::ConversionWriters {
    } refusing;
    struct Case {
        bool plan;
        // If true, the reader gets a null pointer and uses its own writers. If false, it gets the
        // ones that refuse.
        bool ownWriters;
        const char* reason;
    };
    const Case cases[] = {
        {false, true, "there is no reference configuration to take the missing blocks from."},
        {true, false, "the copy could not be written."},
    };
    kit::Bytes bytes;
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    const std::string source = Write("r.qvf", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        platform::ScriptedPrompt prompt({platform::IDOK});
        m_file.SetPrompt(&prompt);
        // Turned off to show that the offer and the reason for a refusal do not depend on it.
        m_file.m_bShowMessages = false;
        m_file.m_pReferencePlan = c.plan ? &m_plan : nullptr;
        m_file.SetWriters(c.ownWriters ? nullptr : &refusing);
        std::string path = source;
        EXPECT_TRUE(m_file.Open(path, true, true));
        EXPECT_EQ(path, source);
        const std::vector<platform::PromptRequest> asked = prompt.Asked();
        // The offer, the answer, then the type warning of a file without blocks.
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[1].text, std::string("r.qvf\r\rNo repaired copy was made:\r") + c.reason +
                                     "\rThe file is converted as it is.");
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("r_rep.qvf")));
    }
    // The reader belongs to the fixture and outlives the writers and prompts made here, so it must
    // not keep pointers to them.
    m_file.SetWriters(nullptr);
    m_file.SetPrompt(&m_prompt);
}

TEST_F(ConversionTextsTest, TruncatedCopyHoldsThePrefixBeforeTheClockWentBack)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Coded(40, 0, 0x30));
    // The clock goes from 40 back to 20 seconds in the second record, so the copy has to end after
    // the first. The third record is later than both but lies behind the break and is left out
    // too.
    const size_t cut = bytes.size();
    kit::Append(bytes, Coded(20, 0, 0x30));
    kit::Append(bytes, Coded(60, 0, 0x30));
    const std::string source = Write("t.qvf", bytes);
    struct Case {
        int answer;
        bool copy;
    };
    // The second Yes finds the copy of the first in place and has to replace it with the same
    // bytes, not add to it.
    for (const Case c : {Case{platform::IDNO, false}, Case{platform::IDYES, true}, Case{platform::IDYES, true}}) {
        ASSERT_TRUE(Open(source));
        m_prompt.Push(c.answer);
        ASSERT_TRUE(Convert(datafiles::kExportVelocity));
        EXPECT_EQ(std::filesystem::exists(m_dir.Path("t_trunc.qvf")), c.copy);
        if (c.copy) {
            EXPECT_EQ(ReadText(m_dir.Path("t_trunc.qvf")), std::string(bytes.begin(), bytes.begin() + cut));
        }
        EXPECT_EQ(ReadText(source), std::string(bytes.begin(), bytes.end()));
    }
    const auto asked = m_prompt.Asked();
    // One question for each conversion, also after an earlier No.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "Time discrepancy found.\r\rPress Yes to create a truncated file.");
    EXPECT_EQ(asked[0].buttons, platform::Buttons::YesNo);
}

TEST_F(ConversionTextsTest, NoTruncationOfferWithoutDiscrepancyOrMessages)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Coded(40, 0, 0x30));
    kit::Append(bytes, Coded(20, 0, 0x30));
    ASSERT_TRUE(Open(Write("q.qvf", bytes)));
    m_file.m_bShowMessages = false;
    ASSERT_TRUE(Convert(datafiles::kExportVelocity));
    EXPECT_TRUE(m_prompt.Asked().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("q_trunc.qvf")));

    // Messages are on again, so only the position can hold back the question. It must lie inside
    // the file: one byte past the end and 0 are both refused.
    m_file.m_bShowMessages = true;
    m_file.m_nTruncatePosition = static_cast<int64_t>(bytes.size()) + 1;
    datafiles::OfferTruncation(m_file);
    m_file.m_nTruncatePosition = 0;
    datafiles::OfferTruncation(m_file);
    EXPECT_TRUE(m_prompt.Asked().empty());
}

TEST(CopyPath, SuffixBeforeTheExtension)
{
    EXPECT_EQ(datafiles::CopyPath("/data/dep1.qbd", "_rep"), "/data/dep1_rep.qbd");
    EXPECT_EQ(datafiles::CopyPath("/data/dep1.qbd", "_trunc"), "/data/dep1_trunc.qbd");
    // A path that ends in a folder has no file name to put the suffix on, and the result is empty.
    EXPECT_EQ(datafiles::CopyPath("/data/", "_rep"), "");
}

// --- summary header --------------------------------------------------------

std::string Label(const std::string& label, const std::string& value)
{
    // The values of the summary start at column 38. A label longer than that would be cut by the
    // resize.
    std::string line = label;
    line.resize(38, ' ');
    return line + value;
}

// Compares whole lines, so a value with more text behind it does not pass.
bool HasLine(const std::string& text, const std::string& line)
{
    const auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int CountLinesStarting(const std::string& text, const std::string& start)
{
    int n = 0;
    for (const std::string& line : Lines(text))
        n += line.rfind(start, 0) == 0;
    return n;
}

TEST_F(ConversionTextsTest, HeaderOnlyRunStopsAfterTheHeadSection)
{
    kit::Bytes bytes = kit::ClassicHeader();
    kit::Append(bytes, Profile(0x21, 3, 2, 0));
    ASSERT_TRUE(Open(Write("h.qvf", bytes)));
    // These two outputs need no pass over the records, so the counts that such a pass would give
    // are N/A. The time of the first measurement is known from opening the file.
    ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportOption));
    const std::string hdr = Output(".hdr");
    const auto lines = Lines(hdr);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "[" + m_dir.Path("h.qvf") + "]");
    EXPECT_EQ(lines[1], std::string(69, '-'));
    EXPECT_EQ(lines[2], Label("Number of measurements", "N/A"));
    EXPECT_EQ(lines[3], Label("Number of checksum errors", "N/A"));
    EXPECT_EQ(lines[4], Label("Time of first measurement", "18.12.2026 10:00:00"));
    EXPECT_TRUE(HasLine(hdr, "User setup"));
    EXPECT_TRUE(HasLine(hdr, "Hardware configuration"));
    EXPECT_TRUE(HasLine(hdr, "Head configuration"));
    EXPECT_EQ(hdr.find("Data file format"), std::string::npos);
    EXPECT_EQ(hdr.find("cell center"), std::string::npos);
    EXPECT_TRUE(HasLine(hdr, Label("Salinity", "N/A"))); // no software version word
    EXPECT_TRUE(HasLine(hdr, Label("Software version", "N/A")));
    EXPECT_TRUE(HasLine(hdr, Label("Deployment time", "N/A"))); // an unset clock
}

TEST_F(ConversionTextsTest, SummaryHeaderEdgeCases)
{
    struct Case {
        const char* name;
        const char* file;
        // Changes the blocks before they are sealed and joined.
        std::function<void(kit::Bytes& hardware, kit::Bytes& head, kit::Bytes& user)> edit;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"start command 15 and a two-line comment",
         "c.qvf",
         [](kit::Bytes&, kit::Bytes&, kit::Bytes& user) {
             // The second line of the comment is indented by 38 blanks to stand under the first.
             // The version 10203 is read in pairs of digits as 1.02.03, and with a version present
             // the salinity is a number instead of N/A.
             kit::Put16(user, 464, 15);
             kit::PutText(user, 256, "A\r\nB");
             kit::Put16(user, 72, 10203);
         },
         {Label("Start command", "15"), Label("Comments", "A"), std::string(38, ' ') + "B",
          Label("Software version", "1.02.03"), Label("Salinity", "0.0 ppt")},
         {}},
        {"a head frequency of 200 kHz",
         "f.qvf",
         [](kit::Bytes&, kit::Bytes& head, kit::Bytes&) { kit::Put16(head, 6, 200); },
         {Label("Head frequency", "190 kHz")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Bytes hardware = kit::HardwareBlock();
        kit::Bytes head = kit::HeadBlock();
        kit::Bytes user = kit::UserBlock();
        c.edit(hardware, head, user);
        // The edits changed the contents, so each block needs a new checksum before the reader
        // will accept it.
        for (kit::Bytes* b : {&hardware, &head, &user})
            kit::Seal(*b);
        kit::Bytes bytes;
        for (const kit::Bytes* b : {&hardware, &head, &user})
            kit::Append(bytes, *b);
        kit::Append(bytes, Profile(0x21, 3, 2, 0));
        ASSERT_TRUE(Open(Write(c.file, bytes)));
        ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportVelocity));
        const std::string hdr = Output(".hdr");
        for (const std::string& line : c.present)
            EXPECT_TRUE(HasLine(hdr, line)) << line << "\n" << hdr;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(HasLine(hdr, line)) << line;
    }
}

TEST_F(ConversionTextsTest, ProfilerSummaryEndsWithCellDistancesAndTheFilesWritten)
{
    kit::UserSettings user;
    user.beams = 2;
    kit::Bytes bytes = kit::ClassicHeader(user);
    kit::Append(bytes, Profile(0x21, 2, 2, 0));
    kit::Append(bytes, Profile(0x21, 2, 2, 20));
    ASSERT_TRUE(Open(Write("p.qvf", bytes)));
    using namespace datafiles;
    ASSERT_TRUE(Convert(kExportHeader | kExportVelocity | kExportSensors | kExportNmea));
    const std::string hdr = Output(".hdr");
    EXPECT_TRUE(HasLine(hdr, Label("Number of measurements", "2")));
    EXPECT_TRUE(HasLine(hdr, Label("Number of checksum errors", "0")));
    EXPECT_TRUE(HasLine(hdr, Label("Time of last measurement", "18.12.2026 10:00:20")));
    EXPECT_TRUE(HasLine(hdr, "Current profile cell center distance from head (m)"));
    const std::string prefix = m_dir.Path("out");
    // Files are listed under the full path without the .txt, and only those that were written. Two
    // beams give .v1 and .v2, and the velocity bit alone makes no .dat file.
    EXPECT_TRUE(HasLine(hdr, "[" + prefix + ".v1]"));
    EXPECT_TRUE(HasLine(hdr, "[" + prefix + ".v2]"));
    EXPECT_FALSE(HasLine(hdr, "[" + prefix + ".v3]"));
    EXPECT_TRUE(HasLine(hdr, "[" + prefix + ".sen]"));
    EXPECT_TRUE(HasLine(hdr, "[" + prefix + ".nmea]"));
    EXPECT_TRUE(HasLine(hdr, " Refer to Interface Guide for format description."));
    // The description does not list each cell. It shows the first, a row of dots and a general row
    // n.
    EXPECT_TRUE(HasLine(hdr, " 1   Velocity Cell 1 (Beam2|Y|North)  (m/s)"));
    EXPECT_TRUE(HasLine(hdr, " n   Velocity Cell n (Beam2|Y|North)  (m/s)"));
    EXPECT_TRUE(HasLine(hdr, "     ."));
    EXPECT_FALSE(HasLine(hdr, "[" + prefix + ".dat]"));
}

TEST_F(ConversionTextsTest, FamilyBlocksOfTheUserSetup)
{
    struct Case {
        const char* file;
        const char* hardwareSerial;
        const char* headSerial;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"s.qbd", "QBD 1234", "QRV 1234", {Label("Sampling rate", "NORMAL"), Label("External input 3", "NONE")}},
        {"m.qmo",
         "QBD 1234",
         "SRV 1234",
         {Label("Stage measurements", "DISABLED"), Label("Stage - Powerlevel", "HIGH")}},
        {"l.qtp", "QKP 1234", "CRV 1234", {Label("Seasonal sampling", "DISABLED"), Label("Delayed start", "DISABLED")}},
        {"w.qrw",
         "QRW 1234",
         "WRV 1234",
         {Label("Wave - Sampling rate", "1 Hz"), Label("Onboard wave processing", "DISABLED")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The serial numbers and the extension differ from case to case, while the user block
        // stays the same. No records follow, because the setup text needs only the blocks.
        kit::Bytes bytes;
        kit::Append(bytes, kit::HardwareBlock(c.hardwareSerial));
        kit::Append(bytes, kit::HeadBlock(3, c.headSerial));
        kit::Append(bytes, kit::UserBlock());
        ASSERT_TRUE(Open(Write(c.file, bytes)));
        ASSERT_TRUE(Convert(datafiles::kExportHeader));
        const std::string hdr = Output(".hdr");
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(hdr, line)) << line << "\n" << hdr;
    }
}

TEST_F(ConversionTextsTest, VelocimeterCountsThreeErrorKinds)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QSV 1234"));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock());
    ASSERT_TRUE(Open(Write("v.qsv", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportVelocity));
    const std::string hdr = Output(".hdr");
    // Velocity and sensor data come in separate records here, so each has its own error count, and
    // the single count of the profilers must be missing.
    EXPECT_TRUE(HasLine(hdr, Label("Number of velocity checksum errors", "0")));
    EXPECT_TRUE(HasLine(hdr, Label("Number of sensor checksum errors", "0")));
    EXPECT_TRUE(HasLine(hdr, Label("Number of data gaps", "0")));
    EXPECT_FALSE(HasLine(hdr, Label("Number of checksum errors", "0")));
    EXPECT_TRUE(HasLine(hdr, Label("Sampling rate", "N/A"))); // an average word of 0
}

TEST_F(ConversionTextsTest, LaboratoryVelocimeterLayout)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QDN 1234"));
    kit::Append(bytes, kit::HeadBlock(4));
    kit::UserSettings user;
    user.beams = 4;
    kit::Append(bytes, kit::UserBlock(user));
    ASSERT_TRUE(Open(Write("l.qdn", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportVelocity));
    const std::string hdr = Output(".hdr");
    EXPECT_EQ(CountLinesStarting(hdr, "Recorder size"), 0);
    EXPECT_EQ(CountLinesStarting(hdr, "Hardware revision"), 1);
    EXPECT_EQ(CountLinesStarting(hdr, "Deployment name"), 0);
    EXPECT_EQ(CountLinesStarting(hdr, "Comments"), 0);
    // The file has no velocity header record. Its section is still printed, with a note in place
    // of the values.
    EXPECT_TRUE(HasLine(hdr, "Velocity header"));
    EXPECT_TRUE(HasLine(hdr, "*** not found ***") || hdr.find("*** not found ***") != std::string::npos);
    EXPECT_EQ(CountLinesStarting(hdr, "Transformation matrix"), 1);
    EXPECT_EQ(hdr.find("Data file format\r\n"), std::string::npos);
}

TEST_F(ConversionTextsTest, HighResolutionProfilerPrintsTwoSystem42Lines)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QZN 1234", 0x6767));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock());
    ASSERT_TRUE(Open(Write("hr.qvf", bytes)));
    ASSERT_TRUE(Convert(datafiles::kExportHeader | datafiles::kExportVelocity));
    const std::string hdr = Output(".hdr");
    EXPECT_EQ(CountLinesStarting(hdr, "System42 (T3Lag2)"), 1);
    // The search text ends with a blank, so it matches both the padded plain label and the one
    // with T3Lag2. The total of 2 therefore leaves one plain line.
    EXPECT_EQ(CountLinesStarting(hdr, "System42 "), 2);
    EXPECT_TRUE(HasLine(hdr, "       Beam    Vertical"));
}

// --- cell distances and wave processing -----------------------------------

TEST(CellDistances, RowsWithAndWithoutTheZCell)
{
    CQzFile file;
    // 0.42 m vertical blanking rounds to 0.40; 0.5 m vertical cells.
    const double cosine = instrument::BeamToVertical(1.0);
    // Dividing by the cosine cancels the conversion from beam to vertical, so the expected numbers
    // hold for any beam angle.
    file.plan[planning::kBlanking] = 42.0 / cosine;
    file.plan[planning::kCellSize] = 0.5 / cosine;
    file.plan[planning::kCells] = static_cast<int16_t>(3);
    const std::string heading =
        "\n\nCurrent profile cell center distance from head (m)\n" + std::string(69, '-') + "\n";
    // The blanking of 0.40 plus one, two and three cells of 0.5 gives 0.90, 1.40 and 1.90.
    EXPECT_EQ(datafiles::GetCellDistanceText(file), heading + "  1    0.90\n  2    1.40\n  3    1.90\n");
    // The cell at 0.00 counts as one of the three, so the row at 1.90 drops out.
    file.plan[planning::kZCell] = 1;
    EXPECT_EQ(datafiles::GetCellDistanceText(file), heading + "  0    0.00\n  1    0.90\n  2    1.40\n");
    // With no cells even the row of the extra cell is missing, and only the heading is left.
    file.plan[planning::kCells] = static_cast<int16_t>(0);
    EXPECT_EQ(datafiles::GetCellDistanceText(file), heading);
}

TEST(WaveProcessing, VersionsBeamsAndFallbackNames)
{
    struct Case {
        const char* stored;
        double version;
    };
    // The second character is passed over, whatever it is, and the rest are decimals: "3104" gives
    // 3.04 and "3 1" gives 3.10. Blanks or missing characters count as zero.
    for (const Case c : {Case{"3 1", 3.10}, Case{"", 0.0}, Case{"3104", 3.04}, Case{"3", 3.0}, Case{"31  ", 3.0}})
        EXPECT_DOUBLE_EQ(datafiles::WaveLibraryVersion(c.stored), c.version) << c.stored;

    CQzFile file;
    // The beams are bits with beam 1 lowest: 0x0B is 1 + 2 + 8, so beams 1, 2 and 4.
    file.conf.SetUserWord(406, 0x0B);
    file.conf.SetUserWord(384, 9);
    file.conf.SetUserWord(404, 7);
    // The height is stored in tenths of a metre, so 123 gives 12.30 m.
    file.conf.SetUserWord(396, 123);
    const std::string text = datafiles::GetWaveProcessingText(file);
    EXPECT_NE(text.find("\nBeams Included" + std::string(23, ' ') + " 1 2 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find(Label("Processing method", "MLM-AST\n")), std::string::npos);
    EXPECT_NE(text.find(Label("Spectrum Selected", "N/A\n")), std::string::npos);
    EXPECT_NE(text.find(Label("Mounting Height", "12.30 m\n")), std::string::npos);
    EXPECT_NE(text.find(Label("Wave Direction", "To\n")), std::string::npos);
}

// --- format descriptions ---------------------------------------------------

// The descriptions of `file`'s written outputs, as the .hdr file holds them.
std::string Descriptions(const CQzFile& file, const TempDir& dir, datafiles::ExportFileTypes bits = 0x2)
{
    // Writing through OutputFile gives the text the CR LF line ends of a real .hdr file. It has to
    // be closed before it is read back.
    datafiles::OutputFile hdr;
    hdr.Open(dir.Path("d.hdr"));
    datafiles::WriteFormatDescriptions(file, hdr, "p", bits);
    hdr.Close();
    return ReadText(dir.Path("d.hdr"));
}

TEST(FormatDescriptions, BlocksByFamilyAndWrittenFlags)
{
    TempDir dir;
    const std::string separator = "\r\n" + std::string(69, '-') + "\r\n";
    struct Case {
        const char* name;
        // Sets the written flags by hand, so no conversion is needed to reach a combination.
        std::function<void(CQzFile&)> setup;
        std::vector<std::string> blocks; // in order
        const char* ending;
    };
    const Case cases[] = {
        {"nothing written", [](CQzFile&) {}, {}, "\r\nData file format"},
        {"two-beam profiler velocities",
         [](CQzFile& f) {
             f.plan[planning::kBeams] = static_cast<int16_t>(2);
             f.m_bVelocityFilesWritten = true;
         },
         {"[p.v1]", "[p.v2]"},
         nullptr},
        {"high-resolution profiler adds the high-rate block",
         [](CQzFile& f) {
             f.plan[planning::kBeams] = static_cast<int16_t>(1);
             f.m_bHeadVariant = true;
             f.m_bVelocityFilesWritten = true;
         },
         {"[p.v1]", "[p.hr2]"},
         nullptr},
        {"laboratory velocimeter",
         [](CQzFile& f) {
             // Three flags are raised but just one block is expected, so a flag does not bring its
             // block in every family.
             f.m_nFileType = planning::kTypeLabVelocimeter;
             f.m_bVelocityWritten = f.m_bVelocityFilesWritten = f.m_bWaveHeaderWritten = true;
         },
         {"[p.dat]"},
         nullptr},
        {"velocimeter ends with a line break",
         [](CQzFile& f) {
             f.m_nFileType = planning::kTypeVelocimeter;
             f.m_bProbeCheckWritten = true;
         },
         {"[p.pck]"},
         "Amplitude Beam 3                 (counts)\r\n"},
        {"single-point diagnostics",
         [](CQzFile& f) {
             f.m_nFileType = planning::kTypeSinglePoint;
             f.conf.SetUserWord(58, 0x200);
             f.m_bDiagnosticsWritten = true;
         },
         {"[p.dia]"},
         "Direction                        (degrees)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQzFile file;
        file.m_nFileType = planning::kTypeProfiler;
        c.setup(file);
        const std::string text = Descriptions(file, dir);
        EXPECT_EQ(text.rfind("\r\nData file format", 0), 0u);
        size_t at = 0;
        for (const std::string& block : c.blocks) {
            const size_t found = text.find(separator + block + "\r\n", at);
            ASSERT_NE(found, std::string::npos) << block << "\n" << text;
            // The search goes on behind the block just found, so the blocks have to come in the
            // listed order.
            at = found + 1;
        }
        // Only block names contain an opening bracket, so this count shows that no other block was
        // written.
        EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '[')), c.blocks.size()) << text;
        if (c.ending) {
            const std::string ending = c.ending;
            // The smaller of the two lengths keeps the start position from going below zero when
            // the text is shorter than the ending.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending) << text;
        }
    }
}

TEST(FormatDescriptions, RowsNumbersUnitsAndPadding)
{
    TempDir dir;
    CQzFile file;
    file.m_nFileType = planning::kTypeVelocimeter;
    file.m_bProbeCheckWritten = true;
    const std::string separator = std::string(69, '-');
    // Row numbers are left-aligned and names padded to a fixed width. A row without a unit keeps
    // its padding, so its line ends in blanks.
    EXPECT_EQ(Descriptions(file, dir), "\r\nData file format\r\n" + separator + "\r\n[p.pck]\r\n" +
                                           " 1   Sample                           \r\n"
                                           " 2   Distance                         (mm)\r\n"
                                           " 3   Amplitude Beam 1                 (counts)\r\n"
                                           " 4   Amplitude Beam 2                 (counts)\r\n"
                                           " 5   Amplitude Beam 3                 (counts)\r\n");

    CQzFile profiler;
    profiler.m_nFileType = planning::kTypeProfiler;
    profiler.m_bVelocityWritten = profiler.m_bWaveHeaderWritten = true;
    // Selects the second-generation layout, in which the wave header has fewer rows to describe.
    profiler.plan[planning::kSecondGenFormat] = 1;
    const std::string text = Descriptions(profiler, dir);
    EXPECT_NE(text.find(" 9   Speed                            (m/s)\r\n"
                        " 10  Direction                        (degrees)\r\n"
                        " ...repeated for all cells in profile."),
              std::string::npos)
        << text;
    // The second-generation wave header ends at row 14.
    const std::string waveHeader = text.substr(text.find("[p.whd]"));
    const std::string lastRow = "14   Temperature                      (degrees C)";
    EXPECT_EQ(waveHeader.substr(waveHeader.size() - lastRow.size()), lastRow);
}

} // namespace
