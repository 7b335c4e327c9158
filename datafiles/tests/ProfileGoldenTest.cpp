// The current-profile outputs of a set of small files, byte for byte against
// the golden files beside this test. QUORVEL_WRITE_GOLDEN=1 writes them anew.
#include "datafiles/QzFile.h"

#include "base/TextFormat.h"
#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace kit = datafiles::testkit;
using PinnedLocale = kit::PinnedLocale;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

// One row describes both the bytes of an input file and the settings of its conversion. The name
// also forms the golden file names, so it must be unique.
struct Case {
    const char* name;
    uint8_t id;
    int beams;
    int cells;
    int modeWord;     // user word 58
    int modeTestWord; // user word 68
    int analogWord;   // user word 70
    int coordinates;  // the plan's
    bool fixedSoundSpeed;
    bool production;
    bool extension; // id 0x20 extension values present
    // May be longer than one character.
    const char* delimiter;
};

// Counts at the edges of what the fields print, and values whose speed and
// direction fall near a rounding step.
constexpr int kCounts[] = {0, 1, -1, 5, -5, 1000, -1000, 32767, -32768, 12345, -2500, 7071, 7072, 1234, -9999, 3, 4};

int Count(int record, int beam, int cell)
{
    // Wraps around the 17 counts: record 2, beam 1, cell 0 gives 19, so entry 2, which is -1.
    // Adding or moving a count changes nearly all generated records and with them the goldens.
    return kCounts[(record * 7 + beam * 5 + cell * 3) % std::size(kCounts)];
}

int Amplitude(int record, int beam, int cell)
{
    // Kept within a byte: record 6, beam 3, cell 2 gives 259 and so 3.
    return (record * 31 + beam * 17 + cell * 11) % 256;
}

// Amplitude-only records have no builder: bytes from offset 118.
kit::Bytes AmplitudeRecord(int beams, int cells, int record)
{
    kit::Bytes r = kit::Block(0x29, static_cast<size_t>(instrument::GetRecordSize(0x29, beams, cells)));
    // The cells of one beam lie together: with 4 cells, beam 1, cell 2 is at 118 + 6 = 124.
    for (int b = 0; b < beams; ++b)
        for (int c = 0; c < cells; ++c)
            r[118 + static_cast<size_t>(b * cells + c)] = static_cast<uint8_t>(Amplitude(record, b, c));
    return r;
}

// Builds one record from nothing but the row, the record number and the second, so repeated runs
// give the same bytes. The common sensor values go in first, then the fields that only some ids
// have, and the checksum last.
kit::Bytes Record(const Case& c, int record, int second)
{
    kit::ProfileSensors s;
    // Bit 0x0100 stays set while the low byte changes from record to record.
    s.error = 0x0100 | (record * 37 & 0xFF);
    s.analog1 = 65535 - record * 1000;
    s.battery = 100 + record;
    s.soundSpeed = 14000 + 333 * record;
    // Wraps at a full circle in tenths of a degree: record 5 gives 3665 and so 65.
    s.heading = (record * 733) % 3600;
    // Pitch and roll cross zero within the seven records, in opposite directions, so both signs
    // get printed.
    s.pitch = -150 + 71 * record;
    s.roll = 300 - 113 * record;
    s.pressureHigh = record * 50;
    s.pressureLow = 65535 - record * 4321;
    s.status = 0x81 ^ record;
    s.temperature = -250 + 777 * record;
    kit::Clock clock;
    // Second 150 becomes minute 2, second 30.
    clock.minute = second / 60;
    clock.second = second % 60;
    kit::Bytes r = c.id == 0x29
                       ? AmplitudeRecord(c.beams, c.cells, record)
                       : kit::ProfileRecord(
                             c.id, c.beams, c.cells, clock, s, [&](int b, int cell) { return Count(record, b, cell); },
                             [&](int b, int cell) { return Amplitude(record, b, cell); });
    // AmplitudeRecord fills in amplitudes only, so the clock and the three sensor words are put in
    // by hand here.
    if (c.id == 0x29) {
        kit::PutClock(r, clock);
        kit::Put16(r, 10, s.error);
        kit::Put16(r, 14, s.battery);
        kit::Put16(r, 18, s.heading);
    }
    if (c.id == 0x2A) {
        kit::Put16(r, 10, 999 - record * 100); // milliseconds
        kit::Put16(r, 32, 4000 + record);      // analog input 2
        // Three beams at fixed places: words at 36, 38 and 40, then bytes at 42 to 44 and 45 to
        // 47. The rows with this id have three beams.
        for (int i = 0; i < 3; ++i) {
            kit::Put16(r, 36 + 2 * static_cast<size_t>(i), Count(record, i, 7));
            r[42 + static_cast<size_t>(i)] = static_cast<uint8_t>(Amplitude(record, i, 3));
            r[45 + static_cast<size_t>(i)] = static_cast<uint8_t>(Amplitude(record, i, 5));
        }
    }
    if (c.id == 0x20) {
        // Only this word tells whether the extension counts. The fields below are filled either
        // way, so output that ignored the word would differ from the golden.
        kit::Put16(r, 30, c.extension ? 1 : 0);
        // The offset takes the place of the beam, which gives neighbouring words different values:
        // offset 32 in record 0 leads to entry 163 % 17 = 10, so -2500.
        for (size_t off = 32; off < 52; off += 2)
            kit::Put16(r, off, Count(record, static_cast<int>(off), 1));
        for (size_t off : {110, 112, 114, 116})
            kit::Put16(r, off, Count(record, static_cast<int>(off), 2));
    }
    // Must stay behind the last change to the bytes, or the record would fail its checksum.
    kit::Seal(r);
    return r;
}

// Profiles with gaps that the interpolation fills and one it leaves.
constexpr int kSeconds[] = {0, 20, 50, 70, 90, 150, 170};

// Hardware, head and user block come first and the records follow in time order. The record number
// counts up with the seconds, so record 5 is the one at second 150.
kit::Bytes File(const Case& c)
{
    kit::UserSettings user;
    user.beams = c.beams;
    user.cells = c.cells;
    user.modeWord = c.modeWord;
    user.modeTestWord = c.modeTestWord;
    kit::Bytes file = kit::HardwareBlock();
    kit::Append(file, kit::WithWords(kit::HeadBlock(c.beams), {{4, 0x400}})); // raw pressure values
    // The word is set in the finished user block, on top of what the settings gave.
    kit::Append(file, kit::WithWords(kit::UserBlock(user), {{70, c.analogWord}}));
    int record = 0;
    for (int second : kSeconds)
        kit::Append(file, Record(c, record++, second));
    return file;
}

// A new row needs goldens for both tests before it can pass. The rows vary the beams from one to
// four, the record id, the mode and analog words and the delimiter.
const Case kCases[] = {
    {"enu3", 0x21, 3, 4, 0, 0, 0, 0, false, false, false, ";"},
    {"xyz4", 0x21, 4, 3, 0, 0, 0, 1, false, false, false, ","},
    {"beam1", 0x21, 1, 5, 0, 0, 0, 2, false, false, false, ";"},
    {"xyz2", 0x28, 2, 6, 0, 0, 0, 1, false, false, false, " | "},
    {"ext20", 0x20, 3, 3, 0, 0, 0x2, 0, false, true, true, ";"},
    {"fixed20", 0x20, 3, 2, 0, 0, 0x20, 0, true, false, false, ";"},
    {"distance20", 0x20, 3, 4, 0, 0x100, 0, 0, false, false, false, ";"},
    {"zero24", 0x24, 3, 4, 0, 0x8000, 0, 0, false, false, false, ";"},
    {"amp29", 0x29, 3, 4, 0, 0, 0, 0, false, false, false, ";"},
    {"hr2a", 0x2A, 3, 5, 0, 0, 0, 0, false, false, false, ";"},
    {"fine2a", 0x2A, 3, 4, 0x10, 0, 0, 1, false, false, false, ";"},
    {"slow21", 0x21, 3, 4, 0x10, 0, 0, 0, false, false, false, ""},
};

// The macro must be defined as a string literal holding the folder of the goldens.
std::string GoldenPath(const std::string& name)
{
    return std::string(QUORVEL_DATAFILES_GOLDEN) + "/" + name;
}

// Converts the case's file into `dir` (as out.*); false when the run fails.
bool ConvertCase(const Case& c, TempDir& dir, datafiles::ExportFileTypes bits)
{
    // The input carries the row's name and the outputs are called out.*, which is how the second
    // test tells them apart.
    const std::string input = dir.Path(std::string(c.name) + ".qvf");
    WriteBytes(input, File(c));
    datafiles::CQzFile file;
    platform::ScriptedPrompt prompt;
    file.SetPrompt(&prompt);
    std::string path = input;
    if (!file.Open(path, true, false))
        return false;
    // Set between Open and Convert, so that the run works with these values; coordinates and the
    // fixed sound speed follow the row.
    file.plan[planning::kBlanking] = 37.0;
    file.plan[planning::kCellSize] = 0.75;
    file.plan[planning::kCoordinates] = c.coordinates;
    // The gaps are judged by this interval: from 20 to 50 s one profile is missing and gets filled
    // in, while 90 to 150 s is too long and stays open.
    file.plan[planning::kProfileInterval] = static_cast<uint16_t>(20);
    file.plan[planning::kSalinity] = 33.5;
    file.plan[planning::kSoundSpeedFixed] = c.fixedSoundSpeed ? 1 : 0;
    file.plan[planning::kSoundSpeed] = 1487.5;
    std::string output = dir.Path("out.txt");
    // With the flag false, that end of the time window is open and the whole file is converted.
    base::OleDateTime from{0, false};
    base::OleDateTime to{0, false};
    // The arguments are positional: the second `true` turns interpolation on, and the last null
    // means no progress calls.
    return file.Convert(output, &from, &to, bits, false, true, false, true, false, false, c.production, c.delimiter,
                        nullptr);
}

TEST(ProfileGolden, OutputsStayByteForByte)
{
    PinnedLocale locale;
    // Numbers and dates would otherwise follow the machine's settings. The format is handed over
    // as a pointer to a local object, so it is taken back with nullptr before the function ends.
    base::SetLocaleFormat(&locale);
    // Any value switches writing on, even 0, because only the presence of the variable is tested.
    const bool write = std::getenv("QUORVEL_WRITE_GOLDEN") != nullptr;
    for (const Case& c : kCases) {
        TempDir dir;
        ASSERT_TRUE(
            ConvertCase(c, dir, datafiles::kExportProfile | datafiles::kExportProfileCsv | datafiles::kExportVelocity))
            << c.name;
        for (const char* ext : {".dat", ".csv", ".hr2"}) {
            const std::string produced = dir.Path(std::string("out") + ext);
            // A row need not produce all three extensions. Whether the number of files is right is
            // checked by EveryTextOutputStaysByteForByte.
            if (!std::ifstream(produced))
                continue;
            const std::string golden = GoldenPath(std::string(c.name) + ext);
            // The temporary stream closes at the end of its statement, so in writing mode the
            // comparison below already reads the new golden.
            if (write)
                std::ofstream(golden, std::ios::binary) << ReadText(produced);
            EXPECT_EQ(ReadText(produced), ReadText(golden)) << c.name << ext;
        }
    }
    base::SetLocaleFormat(nullptr);
    // Opening a file can change this global, and later tests in the same process count on the
    // default.
    instrument::BeamAngle = instrument::kDefaultBeamAngle;
}

// The text with the test's folder named alike on every run.
std::string WithoutFolder(std::string text, const std::string& folder)
{
    // The folder must not be empty: find would then match at the same place again and again. The
    // search resumes where the replacement begins, and "FOLDER/" must not contain the folder
    // itself.
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "FOLDER/");
    return text;
}

// Every text output of a profile file, the summary header whole among them,
// against the goldens in every/ (named by case and extension).
TEST(ProfileGolden, EveryTextOutputStaysByteForByte)
{
    namespace fs = std::filesystem;
    PinnedLocale locale;
    base::SetLocaleFormat(&locale);
    const bool write = std::getenv("QUORVEL_WRITE_GOLDEN") != nullptr;
    using namespace datafiles;
    constexpr ExportFileTypes kEveryText = kExportHeader | kExportVelocity | kExportAmplitude | kExportSensors |
                                           kExportCorrelation | kExportProfile | kExportProfileCsv | kExportStateLog |
                                           kExportNmea;
    for (const Case& c : kCases) {
        TempDir dir;
        ASSERT_TRUE(ConvertCase(c, dir, kEveryText)) << c.name;
        int produced = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path(""))) {
            const fs::path& p = entry.path();
            // Skips the input file, which lies in the same folder.
            if (p.stem() != "out")
                continue;
            ++produced;
            const std::string golden = GoldenPath("every/" + std::string(c.name) + p.extension().string());
            const std::string text = WithoutFolder(ReadText(p.string()), dir.Path(""));
            if (write)
                std::ofstream(golden, std::ios::binary) << text;
            EXPECT_EQ(text, ReadText(golden)) << c.name << p.extension();
        }
        // Counts the goldens of this row. The loop above only compares files that were produced,
        // so an output that is no longer written shows up only as a difference between the two
        // counts.
        int goldens = 0;
        for (const auto& entry : fs::directory_iterator(GoldenPath("every")))
            goldens += entry.path().stem() == c.name;
        EXPECT_EQ(produced, goldens) << c.name;
    }
    base::SetLocaleFormat(nullptr);
    instrument::BeamAngle = instrument::kDefaultBeamAngle;
}

} // namespace
