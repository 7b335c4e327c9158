// The cell distances of a conversion come from the file's own head, on
// whichever thread makes its lines.
#include "base/testkit/TempDir.h"
#include "datafiles/ConversionBatch.h"
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::TextLines;
using ::testkit::WriteBytes;
using namespace datafiles;

constexpr ExportFileTypes kProfileTexts = kExportHeader | kExportProfile | kExportProfileCsv | kExportNmea;

// A current profiler at 1000 kHz with two cells. Its user block holds
//   T1 count 50 (word 4): T1 distance = floor(50 x 100 x 750 / (1e6 x 0.0625)) = 60 cm,
//   T2 count 76 (word 6): blanking = floor(76 x 100 x 0.02288818359375 - 60) = floor(113.95) = 113 cm,
//   cell-size word 5355 (word 36): 5355 / 256 x 750 / (1e6 x 4 / 255) = 1.00014, 1.00 m,
// all along the beam. "QVF 0001" heads slant their beams at 20 degrees, the others at 25.
kit::Bytes GeometryFile(const std::string& headSerial, int records = 400)
{
    kit::UserSettings user;
    user.cells = 2;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock(3, headSerial));
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{4, 50}, {6, 76}, {36, 5355}}));
    for (int i = 0; i < records; ++i) {
        kit::Clock clock;
        clock.minute = i / 60;
        clock.second = i % 60;
        kit::Append(bytes, kit::ProfileRecord(
                               0x21, 3, 2, clock, {}, [&](int b, int c) { return 100 * b + c + i; },
                               [](int, int) { return 60; }));
    }
    return bytes;
}

// The distances each angle gives that file (cos 20 = 0.93969, cos 25 = 0.90631):
struct Geometry {
    const char* cell1; // the .dat cell line's number and position
    const char* cell2;
    const char* csvCells; // the .csv header's cell items
    const char* info;     // $PVLMI's blanking and cell size
};
// 20: blanking 1.13 x 0.93969 = 1.0619 -> 1.06, to 0.05: 1.05; cell 0.93969 -> 0.94;
//     cells at 1 x 0.94 + 1.05 = 1.99 and 2 x 0.94 + 1.05 = 2.93;
//     $PVLMI: 113 x 0.93969 = 106.185 -> 1.06185, "%.2f" 1.06; 0.940 -> 0.94.
const Geometry kTwenty{"  1   1.99", "  2   2.93", "Speed#1(1.99m);Dir#1(1.99m);Speed#2(2.93m);Dir#2(2.93m)",
                       "1.06,0.94"};
// 25: blanking 1.13 x 0.90631 = 1.0241 -> 1.02, to 0.05: 1.00; cell 0.90631 -> 0.91;
//     cells at 1.91 and 2.82; $PVLMI: 102.413 -> 1.02, 0.906 -> 0.91.
const Geometry kTwentyFive{"  1   1.91", "  2   2.82", "Speed#1(1.91m);Dir#1(1.91m);Speed#2(2.82m);Dir#2(2.82m)",
                           "1.02,0.91"};

// Every cell line, .csv header and $PVLMI of a set of outputs named `base`
// shows the geometry `g`.
void ExpectGeometry(const std::string& base, const Geometry& g, int records)
{
    SCOPED_TRACE(base);
    int cell1 = 0, cell2 = 0;
    for (const std::string& line : TextLines(ReadText(base + ".dat"))) {
        cell1 += line.rfind("  1  ", 0) == 0 && line.rfind(g.cell1, 0) == 0;
        cell2 += line.rfind("  2  ", 0) == 0 && line.rfind(g.cell2, 0) == 0;
    }
    EXPECT_EQ(cell1, records);
    EXPECT_EQ(cell2, records);
    const std::vector<std::string> csv = TextLines(ReadText(base + ".csv"));
    ASSERT_FALSE(csv.empty());
    EXPECT_TRUE(csv[0].ends_with(g.csvCells)) << csv[0];
    int infos = 0, right = 0;
    for (const std::string& line : TextLines(ReadText(base + ".nmea"))) {
        if (line.rfind("$PVLMI,", 0) != 0)
            continue;
        ++infos;
        right += line.find(std::string(",2,") + g.info + ",") != std::string::npos;
    }
    EXPECT_EQ(infos, records);
    EXPECT_EQ(right, records);
}

class ConversionGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { base::SetLocaleFormat(&m_locale); }
    void TearDown() override
    {
        base::SetLocaleFormat(nullptr);
        instrument::BeamAngle = instrument::kDefaultBeamAngle;
    }

    TempDir m_dir;
    kit::PinnedLocale m_locale;
    platform::ScriptedPrompt m_prompt;
};

TEST_F(ConversionGeometryTest, ATwentyDegreeHeadGivesItsDistancesAndTheSameBytesOnAnyNumberOfWorkers)
{
    const std::string path = m_dir.Path("twenty.qvf");
    WriteBytes(path, GeometryFile("QVF 0001"));
    std::string first;
    const int workers[] = {0, 1, 4};
    for (size_t k = 0; k < std::size(workers); ++k) {
        SCOPED_TRACE(workers[k]);
        CQzFile file;
        file.SetPrompt(&m_prompt);
        file.SetProfileWorkers(workers[k]);
        std::string source = path;
        ASSERT_TRUE(file.Open(source, true, false));
        EXPECT_EQ(file.BeamAngle(), 20.0);
        const std::string base = m_dir.Path("out" + std::to_string(workers[k]));
        std::string out = base + ".txt";
        base::OleDateTime from{0, false}, to{0, false};
        ASSERT_TRUE(
            file.Convert(out, &from, &to, kProfileTexts, false, true, false, false, false, false, false, ";", {}));
        ExpectGeometry(base, kTwenty, 400);
        const std::string texts = ReadText(base + ".dat") + ReadText(base + ".csv") + ReadText(base + ".nmea");
        if (k == 0)
            first = texts;
        else
            EXPECT_TRUE(texts == first) << "the outputs differ from those made without workers";
    }
}

// The batch converts on a thread of its own, as its window has it do, one
// reader for every file.
TEST_F(ConversionGeometryTest, EachFileOfABatchHasTheGeometryOfItsOwnHead)
{
    CConversionBatch batch;
    batch.SetPrompt(&m_prompt);
    const char* const names[] = {"a.qvf", "b.qvf", "c.qvf"};
    const char* const heads[] = {"QVF 0005", "QVF 0001", "QVF 0005"};
    std::vector<AddRequest> files;
    for (size_t i = 0; i < 3; ++i) {
        WriteBytes(m_dir.Path(names[i]), GeometryFile(heads[i]));
        files.push_back({m_dir.Path(names[i]), ""});
    }
    std::vector<size_t> converted;
    std::thread job([&] {
        batch.Add(files);
        batch.m_nExportFileTypes = kProfileTexts;
        converted = batch.Convert({0, 1, 2});
    });
    job.join();
    ASSERT_EQ(converted.size(), 3u);
    ExpectGeometry(m_dir.Path("a"), kTwentyFive, 400);
    ExpectGeometry(m_dir.Path("b"), kTwenty, 400);
    ExpectGeometry(m_dir.Path("c"), kTwentyFive, 400);
}

} // namespace
