/*
 * Drives a link against a simulated instrument and checks what it makes of the recorder: the file
 * table, the names shown, plain and checked reads, and downloads to disk. A test puts entries and
 * faults into the simulator through instrument.Edit, has the link read the table with ReadFAT or
 * ReadFileInfo, and may then call RetrieveFile, which works on what the info pass found. Expected
 * bytes come straight from the simulator's memory, so what crossed the wire is compared with its
 * source. The recorder is a ring: data runs from kRecorderDataStart up to the capacity and goes on
 * at kRecorderDataStart.
 */
#include "base/Crc16.h"
#include "base/testkit/TempDir.h"
#include "instrument/BcdClock.h"
#include "instrument/DataStructure.h"
#include "link/LinkErrorIds.h"
#include "link/QzComm.h"
#include "link/tests/LinkFixture.h"
#include "platform/DiskSync.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace devlink {
namespace {

using namespace protocol;
using sim::CSimCore;
using testkit::LinkOnWire;
using Bytes = std::vector<uint8_t>;
using ::testkit::ReadBytes;

// Copies at most six characters and no terminating null, so "SYSLOG" fills all six places. Start
// and end are recorder addresses, end being one past the last byte; an end at or below the start
// means that the file runs over the end of the recorder.
RecorderFileEntry Entry(const char* name, uint32_t start, uint32_t end, uint8_t attributes = 0, uint8_t flags = 0)
{
    RecorderFileEntry e;
    std::memcpy(e.name.data(), name, std::min<size_t>(std::strlen(name), 6));
    e.attributes = attributes;
    e.flags = flags;
    e.start = start;
    e.end = end;
    return e;
}

class Recorder : public LinkOnWire {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because link and instrument are used right after it. The
        // configuration is then copied from the simulator's image, so that both sides agree on the
        // recorder size.
        LinkOnWire::SetUp();
        // reads wait for the far end as long as a busy machine may hold it
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 2000, 200));
        link.SetPrompt(&prompt);
        link.Conf() = instrument.Edit([](CSimCore& core) {
            core.recorder.memory.resize(core.image.GetRecorderSize());
            // The low byte of i * 7 repeats every 256 bytes; adding i >> 9 shifts the pattern by
            // one with every 512. Byte 0 is 0 and byte 512 is 3584 + 1, cut to 1, so a block
            // fetched from a neighbouring address does not pass for the right one.
            for (size_t i = 0; i < core.recorder.memory.size(); ++i)
                core.recorder.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
            return core.image;
        });
        capacity = link.Conf().GetRecorderSize();
        ASSERT_EQ(link.GetState(), kStateCommand);
    }
    // Empties the whole table first, so slots not listed are free and nothing of an earlier case
    // remains. The key of a pair is the slot number. Tests call ReadFileInfo afterwards, so that
    // the link knows the new table.
    void SetEntries(std::initializer_list<std::pair<int, RecorderFileEntry>> entries)
    {
        instrument.Edit([&](CSimCore& core) {
            core.recorder.entries.fill({});
            for (const auto& [i, e] : entries)
                core.recorder.entries[static_cast<size_t>(i)] = e;
        });
    }
    // Reads the simulator's memory without going through the link. The range has to be an
    // ascending one: tests that cross the end of the recorder ask for the two parts and join them.
    Bytes Memory(uint64_t start, uint64_t end)
    {
        return instrument.Edit([&](CSimCore& core) { return core.recorder.Read(start, end); });
    }

    platform::ScriptedPrompt prompt;
    uint64_t capacity = 0;
    ::testkit::TempDir dir;
};

TEST(Crc16, CheckValue)
{
    const char* text = "123456789";
    // With seed 0, 0x31C3 is the well-known check value of the XMODEM form of CRC-16. A length of
    // 0 gives back the seed, and the null pointer is not read.
    EXPECT_EQ(base::Crc16(0, reinterpret_cast<const uint8_t*>(text), 9), 0x31C3);
    EXPECT_EQ(base::Crc16(0, nullptr, 0), 0);
}

TEST(RecorderFile, PiecePathsGoBeforeTheExtensionOfTheName)
{
    struct Case {
        const char* path;
        int piece;
        const char* expected;
    };
    // A dot in a folder name is no extension: in "/data/v1.5/dep" the number goes at the end,
    // where a search for the last dot of the whole path would cut the folder name apart.
    const Case cases[] = {{"/data/dep.qrw", 2, "/data/dep_2.qrw"},
                          {"/data/v1.5/dep", 1, "/data/v1.5/dep_1"},
                          {"/data/v1.5/dep.qrw", 3, "/data/v1.5/dep_3.qrw"},
                          {"dep", 4, "dep_4"}};
    for (const auto& c : cases)
        EXPECT_EQ(PiecePath(c.path, c.piece), c.expected);
}

TEST_F(Recorder, FileTableCleanUpAndFreeSpace)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, RecorderFileEntry>> entries;
        // What ReadFAT returns, the files left after the clean-up; count, which it hands out
        // through its pointer, also includes files that later ones overwrote.
        uint16_t valid;
        uint16_t count;
        std::vector<std::pair<int, uint32_t>> keptStarts; // start 0 means cleared
        int64_t free;                                     // -1: capacity - 0x7000
    };
    // In the last case B, from 0x10000 to 0x100000, covers all of A, so A is cleared. C starts at
    // 0x100000, runs over the end and stops at 0x20000, which has eaten the start of B: B now
    // begins at 0x20000. Two of three files remain, and nothing is free because C ends where B
    // begins.
    const Case cases[] = {
        {"empty", {}, 0, 0, {}, -1},
        {"three in a row",
         {{0, Entry("A", 0x7000, 0x8000)}, {1, Entry("B", 0x8000, 0x9000)}, {2, Entry("C", 0x9000, 0xA000)}},
         3,
         3,
         {{0, 0x7000}, {2, 0x9000}},
         0},
        {"wrapped over the oldest",
         {{0, Entry("A", 0x30000, 0x100000)},
          {1, Entry("B", 0x10000, 0x100000)},
          {2, Entry("C", 0x100000, 0x20000, 0, 0x01)}},
         2,
         3,
         {{0, 0}, {1, 0x20000}, {2, 0x100000}},
         -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.Edit([&](CSimCore& core) {
            core.recorder.entries.fill({});
            for (const auto& [i, e] : c.entries)
                core.recorder.entries[static_cast<size_t>(i)] = e;
        });
        // Starts at a value no case expects, so a count that was not written shows up.
        uint16_t count = 99;
        EXPECT_EQ(link.ReadFAT(&count), c.valid);
        EXPECT_EQ(count, c.count);
        // Files keep their slots through the clean-up: A leaves slot 0 empty, and B and C are
        // still found at 1 and 2.
        for (const auto& [i, start] : c.keptStarts) {
            EXPECT_EQ(link.GetFileEntry(i).start, start) << i;
            EXPECT_EQ(link.GetFileEntry(i).InUse(), start != 0) << i;
        }
        // An empty recorder has everything from the data start free, a ring that is full has 0,
        // and three files in a row leave what lies behind the last end, 0xA000.
        const uint64_t expected = c.free == -1 ? capacity - kRecorderDataStart : c.free == -2 ? 0 : capacity - 0xA000;
        EXPECT_EQ(link.GetRecorderFreeSpace(nullptr), expected);
    }

    Bytes table =
        instrument.Edit([](CSimCore& core) { return core.recorder.TableBytes(core.constants.fileTableGuard); });
    // One flipped bit is enough to break the checksum. The two acknowledge bytes complete the
    // reply, so that the failure is the checksum and not a wait for missing bytes.
    table[511] ^= 0x01;
    table.insert(table.end(), {kAck, kAck});
    instrument.SetReply(Word("RF"), table);
    // 0xFFFF stands for failure, as 0 is a valid answer for an empty recorder. The count pointer
    // may be null.
    EXPECT_EQ(link.ReadFAT(nullptr), 0xFFFF);
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kChecksum);
    EXPECT_EQ(link.GetLastErrorText(), "Command failed! (ReadFAT)\rChecksum error. ");
    // an unreadable table is no full recorder
    EXPECT_FALSE(link.ReadRecorderFreeSpace(nullptr).has_value());
    // This form has no way to report a failed read and gives 0; a caller who must tell that from a
    // full recorder needs ReadRecorderFreeSpace.
    EXPECT_EQ(link.GetRecorderFreeSpace(nullptr), 0u);
}

TEST_F(Recorder, DisplayNamesAndFirstRecordTime)
{
    // a sensor record with its clock in the first file
    const uint8_t clock[6] = {0x30, 0x15, 0x17, 0x09, 0x26, 0x03};
    // GetRecordSize counts bytes, while the size field of a record counts 16-bit words, hence the
    // division.
    const int words = instrument::GetRecordSize(0x11, 3, 1) / 2;
    instrument.Edit([&](CSimCore& core) {
        // The record begins 100 bytes into the file, so its clock is found only by searching. The
        // stray sync byte at 50 comes earlier and must be passed over, or the time would be read
        // from the fill pattern.
        uint8_t* at = &core.recorder.memory[0x7000 + 100];
        at[0] = instrument::kSync;
        at[1] = 0x11;
        instrument::WriteU16(at + 2, static_cast<uint16_t>(words));
        std::memcpy(at + 4, clock, 6);
        core.recorder.memory[0x7000 + 50] = instrument::kSync; // no record: its size does not match
        // a header whose clock would lie past the end of its file
        std::memcpy(&core.recorder.memory[0xC000], at, 10);
    });
    // The number in a name comes from the low attribute bits when they are set: 0x02 gives "DEP02"
    // and 0x03 gives "dep03". The two RUN entries have none and are numbered 01 and 02 in table
    // order. Flags of 4 << 2 bring the extension, and attribute 0x80 reads as "R-O".
    SetEntries({{0, Entry("DEP", 0x7000, 0x8000, 0x02, 4 << 2)},
                {1, Entry("dep", 0x8000, 0x9000, 0x03, 4 << 2)},
                {2, Entry("RUN", 0x9000, 0xA000)},
                {3, Entry("RUN", 0xA000, 0xB000, 0x80)},
                {4, Entry("CUT", 0xC000, 0xC006)}});
    ASSERT_EQ(link.ReadFileInfo(), 5);
    const char* names[] = {"DEP02.QVF", "dep03.QVF", "RUN01", "RUN02"};
    for (int i = 0; i < 4; ++i) {
        std::string name, attributes, comment;
        uint64_t size = 0;
        double first = 0;
        ASSERT_TRUE(link.GetFileInfo(i, name, size, attributes, comment, first));
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(size, 0x1000u);
        EXPECT_EQ(attributes, i == 3 ? "R-O" : "");
        if (i == 0) {
            EXPECT_DOUBLE_EQ(first, instrument::BcdClockToDate(clock));
        }
    }
    // The file CUT is six bytes long, but the clock takes bytes 4 to 9 of a record. It is left at
    // zeros rather than read from beyond the end of the file.
    EXPECT_EQ(link.GetRecorderFileInfo(4).firstRecordClock, (std::array<uint8_t, 6>{}));
    std::string name, attributes, comment;
    uint64_t size = 0;
    double first = 0;
    // Five files were read, so index 31 names none of them, and the call fails with an error of
    // its own.
    EXPECT_FALSE(link.GetFileInfo(31, name, size, attributes, comment, first));
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kBadIndex);
}

TEST_F(Recorder, ReadsAcrossTheEndOfTheRecorder)
{
    // The range has 4997 bytes up to the capacity and 3000 more from the data start, 7997 in all.
    // The area below kRecorderDataStart is not part of the ring and must not turn up in the
    // buffer.
    const uint64_t start = capacity - 5000 + 3; // off the 1024 grid
    const uint64_t end = kRecorderDataStart + 3000;
    const Bytes expected = [&] {
        Bytes bytes = Memory(start, capacity);
        const Bytes rest = Memory(kRecorderDataStart, end);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }();
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        Bytes buffer(expected.size() + 16, 0);
        uint64_t position = 0;
        const bool ok = checked ? link.ReadData(start, end, 0, position, buffer.data(), nullptr, true, true)
                                : link.ReadMemory(start, end, position, buffer.data(), nullptr, true);
        ASSERT_TRUE(ok) << link.GetLastErrorText();
        // The position handed back is the recorder address after the last byte, already past the
        // wrap, and not the number of bytes read.
        EXPECT_EQ(position, end);
        buffer.resize(expected.size());
        EXPECT_EQ(buffer, expected);
    }
}

TEST_F(Recorder, ABlockWithABadCrcIsReadAgain)
{
    link.SetClock(&fast);
    // A block gets three tries. Two bad replies are made good by the third try, and the caller
    // gets correct data; three bad ones in a row, as below, fail the whole read.
    instrument.Edit([](CSimCore& core) { core.recorder.badCrcReplies = 2; });
    Bytes buffer(6000);
    uint64_t position = 0;
    ASSERT_TRUE(link.ReadData(0x7000, 0x7000 + 6000, 0, position, buffer.data(), nullptr, true, true))
        << link.GetLastErrorText();
    EXPECT_EQ(link.GetCrcErrors(), 2u);
    // Repeats after a bad CRC are counted apart from other retries, so this counter stays at 0.
    EXPECT_EQ(link.GetReadRetries(), 0u);
    EXPECT_EQ(buffer, Memory(0x7000, 0x7000 + 6000));

    instrument.Edit([](CSimCore& core) { core.recorder.badCrcReplies = 3; });
    EXPECT_FALSE(link.ReadData(0x7000, 0x7000 + 6000, 0, position, buffer.data(), nullptr, true, true));
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kCrcDiffers);
    // The counter starts afresh with a new read: it is 3 here, not 2 + 3.
    EXPECT_EQ(link.GetCrcErrors(), 3u);
}

TEST_F(Recorder, DownloadsWholeAndInPieces)
{
    struct Case {
        const char* name;
        RecorderFileEntry entry;
        bool split;
        bool headerEveryPiece;
        uint64_t maxPiece;
        uint16_t files;
        bool header;
    };
    const uint32_t wrapStart = static_cast<uint32_t>(capacity) - 2048;
    // The number of files follows from the length. 3 * 1024 + 1 bytes need a fourth piece for one
    // byte. A limit of 100 is raised to 1024, so 2048 bytes make two files and not 21. The wrapped
    // file has 2048 + 1500 = 3548 bytes, three full pieces and one of 476. The system log is
    // written without a configuration header.
    const Case cases[] = {
        {"whole", Entry("DEP", 0x7000, 0x7000 + 5000, 0, 2 << 2), false, false, 0, 1, true},
        {"three pieces", Entry("DEP", 0x8000, 0x8000 + 3 * 1024), true, true, 1024, 3, true},
        {"four pieces", Entry("DEP", 0x8000, 0x8000 + 3 * 1024 + 1), true, false, 1024, 4, true},
        {"pieces of at least 1024", Entry("DEP", 0x8000, 0x8000 + 2048), true, true, 100, 2, true},
        {"pieces over the end", Entry("DEP", wrapStart, 0x7000 + 1500, 0, 0x01), true, false, 1024, 4, true},
        {"system log", Entry("SYSLOG", 0x9000, 0x9000 + 700, 0x01, 1 << 2), false, false, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetEntries({{0, c.entry}});
        ASSERT_EQ(link.ReadFileInfo(), 1);
        const std::string path = dir.Path(std::string(c.name) + ".qrw");
        ASSERT_EQ(link.RetrieveFile(0, c.split, c.headerEveryPiece, c.maxPiece, path, true), c.files)
            << link.GetLastErrorText();
        Bytes data;
        for (int k = 1; k <= c.files; ++k) {
            // A download into one file uses the path as given; pieces are numbered from 1, the
            // first included.
            Bytes piece = ReadBytes(c.files == 1 ? path : PiecePath(path, k));
            // The first piece has the header whatever headerEveryPiece says, unless the file is of
            // a kind that gets none.
            const bool withHeader = c.header && (c.headerEveryPiece || k == 1);
            ASSERT_GE(piece.size(), withHeader ? kFileConfigSize : 0u);
            if (withHeader) {
                // Both low bits of the word at byte 466 of the user block are set after a checked
                // download; the lower one is missing when the CRC was not checked.
                EXPECT_EQ(
                    instrument::ReadU16(&piece[instrument::kHardwareConfigSize + instrument::kHeadConfigSize + 466]) &
                        0x3,
                    0x3);
                piece.erase(piece.begin(), piece.begin() + kFileConfigSize);
            }
            data.insert(data.end(), piece.begin(), piece.end());
        }
        Bytes expected =
            c.entry.end > c.entry.start ? Memory(c.entry.start, c.entry.end) : Memory(c.entry.start, capacity);
        // The same test for a wrap as the table uses: equal start and end count as once round the
        // whole ring.
        if (c.entry.end <= c.entry.start) {
            const Bytes rest = Memory(kRecorderDataStart, c.entry.end);
            expected.insert(expected.end(), rest.begin(), rest.end());
        }
        EXPECT_EQ(data, expected);
    }
}

// Whether the instrument answers "DC" is asked for every download: one that
// did not answer once is not read plainly for ever after, and the header's
// CRC bit says what this download was.
TEST_F(Recorder, EachDownloadAsksForTheCheckedReadAndItsHeaderSaysWhetherItWasChecked)
{
    const RecorderFileEntry entry = Entry("DEP", 0x7000, 0x7000 + 5000, 0, 2 << 2);
    SetEntries({{0, entry}});
    link.SetReadTimeouts(0, 0, 1000); // a loaded machine must not pass for an instrument without "DC"
    instrument.Edit([](CSimCore& core) { core.recorder.checkedRead = false; }); // the probe of the info pass fails
    ASSERT_EQ(link.ReadFileInfo(), 1);
    struct Case {
        bool answersChecked;
        bool checkCrc;
        uint16_t bits;
        bool plainRead;
    };
    // The first case shows that the failed probe of the info pass is not remembered. The last one
    // is read with "DC" as well, since no "RD" is heard, but its CRC is not compared, and so the
    // bit stays clear.
    const Case cases[] = {{true, true, 0x3, false}, {false, true, 0x2, true}, {true, false, 0x2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answersChecked) + " " + std::to_string(c.checkCrc));
        instrument.Edit([&](CSimCore& core) { core.recorder.checkedRead = c.answersChecked; });
        // Forgets the commands of the passes before, so that an "RD" found below belongs to this
        // download.
        instrument.ClearHeard();
        const std::string path = dir.Path("dep.qrw");
        ASSERT_EQ(link.RetrieveFile(0, false, false, 0, path, c.checkCrc), 1) << link.GetLastErrorText();
        EXPECT_EQ(instrument.HeardText().find("RD") != std::string::npos, c.plainRead);
        const Bytes file = ReadBytes(path);
        ASSERT_EQ(file.size(), kFileConfigSize + 5000);
        const uint8_t* user = &file[instrument::kHardwareConfigSize + instrument::kHeadConfigSize];
        EXPECT_EQ(instrument::ReadU16(user + 466) & 0x3, c.bits);
        // The block must still be valid after the CRC bit was settled, so the bit has to be in
        // place before the block is sealed.
        EXPECT_TRUE(instrument::IsConfigBlock(user, instrument::kUserConfigSize, instrument::kIdUserConfig, true));
        EXPECT_EQ(Bytes(file.begin() + kFileConfigSize, file.end()), Memory(entry.start, entry.end));
    }
}

// A probe met by silence is asked again, as a block is: a stall that ends
// within the tries still gives a checked download; silence at every try fails
// it, and only a refusal makes the download a plain one.
TEST_F(Recorder, AStalledProbeIsAskedAgainAndOnlyARefusalReadsPlainly)
{
    const RecorderFileEntry entry = Entry("DEP", 0x7000, 0x7000 + 5000, 0, 2 << 2);
    SetEntries({{0, entry}});
    ASSERT_EQ(link.ReadFileInfo(), 1);
    struct Case {
        uint32_t silent;
        uint16_t result;
        bool plainRead;
    };
    // There are three tries: one or two silent ones leave a try that is answered, and three use
    // them up. Silence must not lead to "RD", as the file would then pass for one from an
    // instrument that cannot do checked reads.
    const Case cases[] = {{1, 1, false}, {2, 1, false}, {3, 0xFFFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent);
        instrument.Edit([&](CSimCore& core) { core.recorder.silentChecked = c.silent; });
        instrument.ClearHeard();
        const std::string path = dir.Path("dep.qrw");
        // Clears away the file of the previous case; otherwise it would still be there when the
        // failed download is looked at.
        std::filesystem::remove(path);
        ASSERT_EQ(link.RetrieveFile(0, false, false, 0, path, true), c.result) << link.GetLastErrorText();
        EXPECT_EQ(instrument.HeardText().find("RD") != std::string::npos, c.plainRead);
        if (c.result != 1) {
            EXPECT_EQ(link.GetLastErrorText(), "Recorder data read failed!");
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const Bytes file = ReadBytes(path);
        ASSERT_EQ(file.size(), kFileConfigSize + 5000);
        const uint8_t* user = &file[instrument::kHardwareConfigSize + instrument::kHeadConfigSize];
        EXPECT_EQ(instrument::ReadU16(user + 466) & 0x3, 0x3);
    }
}

// A file whose configuration the info pass could not read gets it read now;
// without it the download fails rather than write a header of empty blocks.
TEST_F(Recorder, ADownloadReadsTheFileConfigurationTheInfoPassMissed)
{
    SetEntries({{0, Entry("DEP", 0x7000, 0x7000 + 3000, 0, 2 << 2)}});
    // The refusal costs the info pass the configuration but not the file: the entry is still
    // listed and can be downloaded later.
    instrument.SetReply(Word("FC"), {kNak, kNak});
    ASSERT_EQ(link.ReadFileInfo(), 1);
    const std::string path = dir.Path("dep.qrw");
    EXPECT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 0xFFFF);
    // Looks at the start of the text, since the reason follows the name of the command.
    EXPECT_EQ(link.GetLastErrorText().rfind("Command failed! (ReadFileConfig)", 0), 0u) << link.GetLastErrorText();
    EXPECT_FALSE(std::filesystem::exists(path));

    // The simulator answers "FC" itself again. The second try succeeds without another
    // ReadFileInfo.
    instrument.ClearReplies();
    ASSERT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 1) << link.GetLastErrorText();
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), kFileConfigSize + 3000);
    EXPECT_TRUE(
        instrument::IsConfigBlock(file.data(), instrument::kHardwareConfigSize, instrument::kIdHardwareConfig, true));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + instrument::kHardwareConfigSize),
              instrument.GetConfigBlock(instrument::kIdHardwareConfig));
}

// The disk as a download sees it: what was synced, and whether the file had
// its name by then.
class WatchedDisk : public platform::DiskSync {
public:
    explicit WatchedDisk(std::string target) : m_target(std::move(target)) {}
    bool SyncFile(std::FILE* file, const std::string& path) override
    {
        steps.push_back("file " + path + Named());
        // A refusal returns before anything is flushed, and the download has to treat it like a
        // write that failed.
        return failFile ? false : std::fflush(file) == 0;
    }
    bool SyncFolder(const std::string& folder) override
    {
        steps.push_back("folder " + folder + Named());
        return true;
    }
    std::vector<std::string> steps;
    bool failFile = false;

private:
    // Looks at the moment of the sync, so a step records whether the rename had already happened.
    std::string Named() const { return std::filesystem::exists(m_target) ? " (named)" : ""; }
    std::string m_target;
};

TEST_F(Recorder, AFinishedDownloadIsOnTheDiskBeforeItCountsAsDone)
{
    SetEntries({{0, Entry("DEP", 0x7000, 0x7000 + 3000, 0, 2 << 2)}});
    ASSERT_EQ(link.ReadFileInfo(), 1);
    const std::string path = dir.Path("dep.qrw");
    WatchedDisk disk(path);
    link.SetDiskSync(&disk);
    ASSERT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 1) << link.GetLastErrorText();
    // The content is synced while the file is still called ".part", then it is renamed, and then
    // the folder is synced to make the new name last. With the rename first, a power cut could
    // leave a file with the final name and missing content.
    EXPECT_EQ(disk.steps,
              (std::vector<std::string>{"file " + path + ".part",
                                        "folder " + std::filesystem::path(path).parent_path().string() + " (named)"}));

    // a file the disk would not take is no download
    std::filesystem::remove(path);
    disk.steps.clear();
    disk.failFile = true;
    EXPECT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 0xFFFF);
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kDownloadFailed);
    EXPECT_FALSE(std::filesystem::exists(path));
    // With the file refused there is no rename, and so no folder to sync.
    EXPECT_EQ(disk.steps, (std::vector<std::string>{"file " + path + ".part"}));
    // The disk object is local to this test, and the link must not keep a pointer to it.
    link.SetDiskSync(nullptr);
}

TEST_F(Recorder, ALineThatDropsMidwayLeavesNoWholeLookingFile)
{
    link.SetClock(&fast);
    SetEntries({{0, Entry("DEP", 0x7000, 0x7000 + 20000)}});
    ASSERT_EQ(link.ReadFileInfo(), 1);
    // The simulator falls silent after 9000 bytes, well inside the 20000 of the file. The budget
    // is set after the info pass, which therefore uses none of it.
    instrument.Edit([](CSimCore& core) { core.sendBudget = 9000; });
    link.SetReadTimeouts(0, 0, 100); // a dead line shows soon
    const std::string path = dir.Path("dep.qrw");
    EXPECT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 0xFFFF);
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kDownloadFailed);
    EXPECT_EQ(link.GetLastErrorText(), "Recorder data read failed!");
    EXPECT_FALSE(std::filesystem::exists(path));
    // what came stays beside it, under a name that says it is not whole
    const auto partial = ReadBytes(path + ".part").size();
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, 20000u);
}

TEST_F(Recorder, ACancelledDownloadIsACancel)
{
    platform::ScriptedProgress progress;
    link.SetProgress(&progress);
    link.SetClock(&fast);
    SetEntries({{0, Entry("DEP", 0x7000, 0x7000 + 40000)}});
    ASSERT_EQ(link.ReadFileInfo(), 1);
    // The cancel shows at the third look at the progress, when the transfer is under way, and the
    // answer queued here confirms it. Without a confirmed cancel the download would go on.
    progress.CancelAtCheck(3);
    prompt.Push(platform::IDYES);
    const int breaks = instrument.Breaks();
    const std::string path = dir.Path("dep.qrw");
    EXPECT_EQ(link.RetrieveFile(0, false, false, 0, path, true), 0xFFFF);
    EXPECT_TRUE(link.IsCancelled());
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kReadCancelled);
    EXPECT_EQ(link.GetLastErrorText(), "Data retrieval cancelled by user.");
    EXPECT_EQ(instrument.Breaks(), breaks + 1); // it stops sending
    EXPECT_FALSE(progress.Exists());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(prompt.Asked().size(), 1u); // the question, no failure box
    link.SetProgress(nullptr);
}

TEST_F(Recorder, ErasingTheCardSetsALaggingInstrumentClockFirst)
{
    // An instrument with the data logger and an inserted, supported card.
    std::memcpy(&link.Conf().Hardware()[42], "3.50", 4);
    instrument::WriteU16(&link.Conf().Hardware()[18], 0x0010 | 0x0400 | 0x2000);
    struct Case {
        int instrumentYear;
        int setsClock;
    };
    // The PC clock stands at 2026. An instrument in 2020 lags and gets "SC" before the erase; one
    // in the same year is left alone. Either way its clock reads 2026 afterwards.
    const Case cases[] = {{2020, 1}, {2026, 0}};
    platform::ManualClock pc(platform::CivilTime{2026, 12, 5, 18, 10, 30, 0, 0});
    link.SetClock(&pc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instrumentYear);
        // Just the year differs between the two clocks, so the lag is whole years or nothing.
        instrument.Edit(
            [&](CSimCore& core) { core.clock = platform::CivilTime{c.instrumentYear, 12, 5, 18, 10, 30, 0, 0}; });
        instrument.ClearHeard();
        link.Format(false);
        EXPECT_EQ(instrument.HeardText().find("SC") != std::string::npos, c.setsClock == 1);
        EXPECT_EQ(instrument.Edit([](CSimCore& core) { return core.clock.year; }), 2026);
    }
    link.SetClock(nullptr);
}

TEST_F(Recorder, EraseAndCoupler)
{
    SetEntries({{0, Entry("DEP", 0x7000, 0x8000)}});
    ASSERT_TRUE(link.Format(true)) << link.GetLastErrorText();
    EXPECT_EQ(instrument.Edit([](CSimCore& core) { return core.recorder.formats; }), 1);
    // A return of 0 is a table that was read and holds no files, which a failed read would not
    // give.
    EXPECT_EQ(link.ReadFAT(nullptr), 0);

    instrument.Edit([](CSimCore& core) { core.impedance = 0x1234; });
    EXPECT_EQ(link.GetIMMImpedance(), 0x1234);
    instrument.SetState(kStateMeasuring);
    link.GetState();
    link.GetState(); // a measuring instrument hears only breaks
    // The refusal comes from the state the link knows, and 0xFFFF takes the place of a reading.
    EXPECT_EQ(link.GetIMMImpedance(), 0xFFFF);
    EXPECT_EQ(link.GetLastErrorText(), "Command failed! (GetIMMImpedance)\rInstrument not in command mode.");
}

} // namespace
} // namespace devlink
