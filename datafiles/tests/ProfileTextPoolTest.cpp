#include "datafiles/ProfileTextPool.h"

#include "TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "instrument/BcdClock.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace kit = datafiles::testkit;
using datafiles::OutputFile;
using datafiles::ProfileTextPool;
using datafiles::ProfileWriter;
using datafiles::testing::ReadText;
using datafiles::testing::TempDir;

struct Record {
    kit::Bytes bytes;
    int cells = 0;
};

// Profiles a second apart whose layout changes on the way.
std::vector<Record> Records(int count)
{
    std::vector<Record> records;
    for (int n = 0; n < count; ++n) {
        const int cells = n < count / 2 ? 4 : 6;
        const kit::Clock clock{2026, 12, 18, 10 + n / 3600, n / 60 % 60, n % 60};
        records.push_back(
            {kit::ProfileRecord(
                 0x20, 3, cells, clock, {}, [n](int b, int c) { return (n * 37 + b * 11 - c * 7) % 3000; },
                 [n](int b, int c) { return (n + b + c) % 256; }),
             cells});
    }
    return records;
}

datafiles::ProfileFormat Format()
{
    datafiles::ProfileFormat format;
    format.beams = 3;
    format.cells = 4;
    format.csvSeparator = ";";
    format.lineEnd = "\r\n";
    return format;
}

// What one writer on the run's own thread writes.
void Serial(const std::vector<Record>& records, std::string& dat, std::string& csv)
{
    ProfileWriter writer(Format());
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* r = records[i].bytes.data();
        writer.SetLayout(3, records[i].cells);
        writer.ProfileBlock(dat, r, 0, static_cast<int>(i));
        base::SYSTEMTIME t{};
        instrument::BcdClockToSystemTime(0, t, r + 4);
        writer.CsvLine(csv, t, r, i == 0);
    }
}

// Many small batches over several workers, a layout change and the run's
// own lines in between: the files hold what one writer writes, in order.
TEST(ProfileTextPool, FilesHoldTheSerialTextsInOrder)
{
    kit::PinnedLocale locale;
    base::SetLocaleFormat(&locale);
    const std::vector<Record> records = Records(500);
    std::string dat;
    std::string csv;
    Serial(records, dat, csv);

    TempDir dir;
    OutputFile datFile;
    OutputFile csvFile;
    ASSERT_TRUE(datFile.Open(dir.File("out.dat")));
    ASSERT_TRUE(csvFile.Open(dir.File("out.csv")));
    std::string expectedDat;
    {
        ProfileWriter own(Format());
        ProfileTextPool pool(Format(), own.Times(), 3, 7);
        for (size_t i = 0; i < records.size(); ++i) {
            pool.Add(records[i].bytes.data(), records[i].bytes.size(), 3, records[i].cells, 0, static_cast<int>(i),
                     &datFile, &csvFile, i == 0);
            if (i == 250) {
                // The run's own text waits for every block before it.
                datFile.WriteAsIs("-- mark --\r\n");
            }
        }
        EXPECT_TRUE(datFile.Close());
        EXPECT_TRUE(csvFile.Close());
    }
    base::SetLocaleFormat(nullptr);

    // The mark goes after record 250's block: find where the serial text has it.
    std::string serialBlocks;
    ProfileWriter writer(Format());
    for (size_t i = 0; i <= 250; ++i) {
        writer.SetLayout(3, records[i].cells);
        writer.ProfileBlock(serialBlocks, records[i].bytes.data(), 0, static_cast<int>(i));
    }
    expectedDat = dat.substr(0, serialBlocks.size()) + "-- mark --\r\n" + dat.substr(serialBlocks.size());
    EXPECT_EQ(ReadText(dir.File("out.dat")), expectedDat);
    EXPECT_EQ(ReadText(dir.File("out.csv")), csv);
}

// A file that fails on the workers' side reports its error to the run,
// and the pool still stops.
TEST(ProfileTextPool, AWriteFailureReachesTheRun)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::vector<Record> records = Records(3000); // more than a file buffer
    OutputFile full;
    ASSERT_TRUE(full.Open("/dev/full"));
    ProfileWriter own(Format());
    ProfileTextPool pool(Format(), own.Times(), 2, 5);
    for (size_t i = 0; i < records.size(); ++i)
        pool.Add(records[i].bytes.data(), records[i].bytes.size(), 3, records[i].cells, 0, 0, &full, nullptr, false);
    EXPECT_EQ(full.Error(), ENOSPC);
    EXPECT_FALSE(full.Close());
}

} // namespace
