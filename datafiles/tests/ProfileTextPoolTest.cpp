/*
 * Compares the files that ProfileTextPool fills from its workers with the text that one
 * ProfileWriter and one ProfileSentences give for the same records. Serial makes the expected text
 * on the test's thread; the pool gets the same bytes and layouts through Add, and closing the
 * files brings out what is still pending. A second test sends the text to a device that is always
 * full and looks for the error on the run's side.
 */
#include "datafiles/ProfileTextPool.h"

#include "base/testkit/TempDir.h"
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
using ::testkit::ReadText;
using ::testkit::TempDir;

// The cell count is kept beside the bytes because the layout has to be set before a record is
// formatted.
struct Record {
    kit::Bytes bytes;
    int cells = 0;
};

// Profiles a second apart whose layout changes on the way.
std::vector<Record> Records(int count)
{
    std::vector<Record> records;
    for (int n = 0; n < count; ++n) {
        // The first half has 4 cells, the second 6; of 500 records, number 250 is the first with
        // the new layout.
        const int cells = n < count / 2 ? 4 : 6;
        // Record 75 is at 10:01:15; the hour grows too, so thousands of records still have rising
        // times.
        const kit::Clock clock{2026, 12, 18, 10 + n / 3600, n / 60 % 60, n % 60};
        records.push_back(
            {kit::ProfileRecord(
                 0x20, 3, cells, clock, {}, [n](int b, int c) { return (n * 37 + b * 11 - c * 7) % 3000; },
                 [n](int b, int c) { return (n + b + c) % 256; }),
             cells});
    }
    return records;
}

// Used by the serial writers and the pool alike, so a difference in the files can't come from the
// settings. The 4 cells fit the first half of the records only.
datafiles::ProfileFormat Format()
{
    datafiles::ProfileFormat format;
    format.beams = 3;
    format.cells = 4;
    format.csvSeparator = ";";
    format.lineEnd = "\r\n";
    return format;
}

// The pool gets this run as it is, without a format; Serial makes a copy that points to its own.
const datafiles::SentenceRun kRun{"A,1 ", 0.001, nullptr};

datafiles::SentenceLayout SentenceLayout(const Record& record)
{
    return {2, 3, static_cast<unsigned>(record.cells), 50, 1.0, 1, 3, record.cells};
}

// What writers on the run's own thread write.
void Serial(const std::vector<Record>& records, std::string& dat, std::string& csv, std::string& nmea)
{
    ProfileWriter writer(Format());
    datafiles::ProfileSentences sentences;
    const datafiles::ProfileFormat format = Format();
    // The run keeps a pointer to `format`, which therefore has to live as long as the loop.
    const datafiles::SentenceRun run{kRun.headSerial, kRun.velocityScale, &format};
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* r = records[i].bytes.data();
        // Must come before the block and the CSV line, which are laid out by these counts.
        writer.SetLayout(3, records[i].cells);
        writer.ProfileBlock(dat, r, 0, static_cast<int>(i));
        base::SYSTEMTIME t{};
        instrument::BcdClockToSystemTime(0, t, r + 4);
        // The CSV line takes a decoded time beside the record, and the column titles go out with
        // the first record only.
        writer.CsvLine(csv, t, r, i == 0);
        nmea += sentences.Format(run, SentenceLayout(records[i]), r, records[i].bytes.size());
    }
}

ProfileTextPool::Record PoolRecord(const Record& record, int ensemble, bool csvHeader)
{
    return {3, record.cells, 0, ensemble, csvHeader, SentenceLayout(record)};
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
    std::string nmea;
    Serial(records, dat, csv, nmea);

    TempDir dir;
    OutputFile datFile;
    OutputFile csvFile;
    OutputFile nmeaFile;
    ASSERT_TRUE(datFile.Open(dir.Path("out.dat")));
    ASSERT_TRUE(csvFile.Open(dir.Path("out.csv")));
    ASSERT_TRUE(nmeaFile.Open(dir.Path("out.nmea")));
    std::string expectedDat;
    {
        // `own` and the pool live in this inner block, so both are gone before the locale is taken
        // back below. The pool is declared last and thus ends first, while the writer whose Times
        // it was given and the files still exist.
        ProfileWriter own(Format());
        // 500 is divisible by neither 3 nor 7, so some records are still waiting in an unfinished
        // batch when the files are closed.
        ProfileTextPool pool(Format(), own.Times(), &kRun, 3, 7);
        for (size_t i = 0; i < records.size(); ++i) {
            pool.Add(records[i].bytes.data(), records[i].bytes.size(),
                     PoolRecord(records[i], static_cast<int>(i), i == 0), {&datFile, &csvFile, &nmeaFile});
            if (i == 250) {
                // The run's own text waits for every block before it.
                datFile.WriteAsIs("-- mark --\r\n");
            }
        }
        // Closed while the pool still exists: Close has to wait for the blocks on their way to the
        // file.
        EXPECT_TRUE(datFile.Close());
        EXPECT_TRUE(csvFile.Close());
        EXPECT_TRUE(nmeaFile.Close());
    }
    base::SetLocaleFormat(nullptr);

    // The mark goes after record 250's block: find where the serial text has it.
    std::string serialBlocks;
    // A fresh writer formats records 0 to 250 again, just to learn how many characters stand
    // before the mark.
    ProfileWriter writer(Format());
    for (size_t i = 0; i <= 250; ++i) {
        writer.SetLayout(3, records[i].cells);
        writer.ProfileBlock(serialBlocks, records[i].bytes.data(), 0, static_cast<int>(i));
    }
    expectedDat = dat.substr(0, serialBlocks.size()) + "-- mark --\r\n" + dat.substr(serialBlocks.size());
    EXPECT_EQ(ReadText(dir.Path("out.dat")), expectedDat);
    EXPECT_EQ(ReadText(dir.Path("out.csv")), csv);
    EXPECT_EQ(ReadText(dir.Path("out.nmea")), nmea);
    // Guards against two equally empty texts. The serial "A,1 " appears as A_1, since a comma
    // inside it would split the field.
    EXPECT_NE(nmea.find("$PVLMI,2,A_1,3,4,"), std::string::npos) << nmea.substr(0, 200);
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
    // No sentence run is given, and only the first file is named in Add, so the workers produce
    // just the profile blocks.
    ProfileTextPool pool(Format(), own.Times(), nullptr, 2, 5);
    for (size_t i = 0; i < records.size(); ++i)
        pool.Add(records[i].bytes.data(), records[i].bytes.size(), PoolRecord(records[i], 0, false), {&full});
    // Read before Close: the failure happened on a worker and must already be visible to the run
    // here.
    EXPECT_EQ(full.Error(), ENOSPC);
    EXPECT_FALSE(full.Close());
}

} // namespace
