/*
 * Checks the record scanning functions against small synthetic inputs. Size checks get bare
 * four-byte heads, while the midpoint and search tests get whole sealed records, either in memory
 * or written to a temporary directory and read back through RecordReader. A search takes its start
 * in position, replaces it with the start of the profile it finds and returns that profile's end,
 * so a caller continues by copying the end into position. Zero means that no profile was found.
 */
#include "datafiles/RecordScanning.h"
#include "datafiles/RecordReader.h"

#include "base/testkit/TempDir.h"
#include "instrument/BcdClock.h"
#include "instrument/testkit/RecordBuilder.h"

#include <gtest/gtest.h>

namespace {

using datafiles::RecordLayout;
using instrument::ReadU16;
using instrument::WriteU16;

// The vector holds just these four bytes, so CheckRecordSize has to decide from the head alone;
// reading further would run past the buffer.
std::vector<uint8_t> Head(uint8_t id, uint16_t words)
{
    std::vector<uint8_t> h{0xA5, id, 0, 0};
    WriteU16(&h[2], words);
    return h;
}

TEST(CheckRecordSize, AcceptsByIdAndLearnsTheLayoutWithoutUserBlock)
{
    struct Case {
        uint8_t id;
        uint16_t words;
        // While this is false, an accepted profile head may change the layout. Id 33 with 106
        // words is 212 bytes, and (212 - 32) / 9 gives 20 cells. Once it is true the layout is
        // fixed: 10 cells need 9 * 10 + 32 = 122 bytes, so 61 words pass and 106 are refused.
        bool userFound;
        bool accepted;
        // Twice the word count, reported for refused heads too. Id 16 with zero words is the
        // exception and yields 24.
        int size;
        int beams; // after the call
        int cells;
    };
    // Layout before each call: 3 beams, 10 cells.
    const Case cases[] = {
        {0, 256, true, true, 512, 3, 10}, {0, 255, true, false, 510, 3, 10},  {3, 3074, true, false, 6148, 3, 10},
        {12, 10, true, false, 20, 3, 10}, {2, 8, true, true, 16, 3, 10},      {2, 12, true, false, 24, 3, 10},
        {7, 99, true, true, 198, 3, 10},  {15, 20, true, true, 40, 3, 10},    {16, 0, true, true, 24, 3, 10},
        {16, 0, false, true, 24, 3, 10},  {33, 106, false, true, 212, 3, 20}, {33, 106, true, false, 212, 3, 10},
        {33, 61, true, true, 122, 3, 10}, {32, 150, false, true, 300, 3, 20}, {34, 0, false, false, 0, 3, 10},
        {113, 43, true, true, 86, 3, 10}, {113, 44, true, false, 88, 3, 10},  {49, 30, true, true, 60, 3, 10},
        {57, 80, true, true, 160, 3, 10}, {65, 81, true, true, 162, 3, 10},   {65, 210, true, false, 420, 3, 10},
        {1, 21, false, true, 42, 3, 10},  {1, 22, true, false, 44, 3, 10},    {96, 40, true, true, 80, 3, 10},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case keeps cells learned from one head from affecting the next.
        RecordLayout layout;
        layout.beams = 3;
        layout.cells = 10;
        layout.userFound = c.userFound;
        // No case expects -1, so a call that leaves the size unwritten fails.
        int size = -1;
        const auto head = Head(c.id, c.words);
        EXPECT_EQ(datafiles::CheckRecordSize(head.data(), &size, layout), c.accepted) << int(c.id) << " " << c.words;
        EXPECT_EQ(size, c.size) << int(c.id);
        EXPECT_EQ(layout.beams, c.beams) << int(c.id);
        EXPECT_EQ(layout.cells, c.cells) << int(c.id);
    }
}

TEST(CheckRecordSize, HeadsThatCannotBeRecordsTeachNothing)
{
    struct Case {
        uint8_t id;
        uint16_t words;
        bool userFound;
        // One pair of values serves as both input and expectation, because a refused head must
        // leave the layout untouched even while userFound is false.
        int beams; // before and after the call
        int cells;
    };
    const Case cases[] = {
        {1, 0x7FFF, false, 3, 10},                                // longer than any record
        {1, 100, false, 3, 10},                                   // 56 beams
        {129, 200, false, 3, 10},                                 // 119 beams
        {32, 0xFFFF, false, 3, 10},                               // 14 550 cells in 131 070 bytes
        {33, 0xFFFF, false, 3, 10}, {57, 0xFFFF, true, 4, 65535}, // beams x cells x 4 beyond 32 bits of int
    };
    for (const Case& c : cases) {
        RecordLayout layout;
        layout.beams = c.beams;
        layout.cells = c.cells;
        layout.userFound = c.userFound;
        int size = -1;
        const auto head = Head(c.id, c.words);
        EXPECT_FALSE(datafiles::CheckRecordSize(head.data(), &size, layout)) << int(c.id) << " " << c.words;
        EXPECT_EQ(layout.beams, c.beams) << int(c.id);
        EXPECT_EQ(layout.cells, c.cells) << int(c.id);
    }
}

// A profile record of id 33 (3 beams) with the given clock and fields.
std::vector<uint8_t> Profile(uint8_t minute, uint8_t second, uint16_t heading, int16_t pitch, int cells = 2)
{
    // Two cells give 9 * 2 + 32 = 50 bytes. An odd cell count would give an odd size, which cannot
    // be expressed in whole words.
    auto r = testkit::RecordBuilder(33).TotalSize(static_cast<size_t>(9 * cells + 32)).Build();
    const uint8_t clock[6] = {minute, second, 0x18, 0x10, 0x26, 0x12};
    std::copy(clock, clock + 6, r.begin() + 4);
    WriteU16(&r[18], heading);
    WriteU16(&r[20], static_cast<uint16_t>(pitch));
    // Sealing comes after all field writes, since the checksum covers them. For 50 bytes it spans
    // 24 words and leaves the last word for the sum.
    testkit::SealBlock(r, r.size() / 2 - 1);
    return r;
}

TEST(MakeMidpointProfile, ClockHeadingAcrossNorthAndTruncatedMeans)
{
    struct Case {
        uint16_t h1, h2;
        int16_t p1, p2;
        // Pitch is halved toward zero: (-4 - 1) / 2 gives -2, not -3. Heading takes the shorter
        // arc, so 3580 and 10 meet at 3595 rather than 1795.
        int heading, pitch;
    };
    const Case cases[] = {
        {3590, 10, -3, 2, 0, 0},
        {3580, 10, -4, -1, 3595, -2},
        {900, 2700, 5, 6, 1800, 5},
        {0, 1800, 0, 0, 900, 0},
    };
    for (const Case& c : cases) {
        auto p = Profile(0x00, 0x00, c.h1, c.p1);
        const auto n = Profile(0x00, 0x20, c.h2, c.p2);
        // This write follows sealing, so the checksum of p no longer matches its bytes. The
        // validity check below therefore relies on MakeMidpointProfile sealing p again after
        // merging.
        WriteU16(&p[30], static_cast<uint16_t>(-3));
        auto q = n;
        WriteU16(&q[30], 2);
        datafiles::MakeMidpointProfile(p.data(), q.data(), 3, 2);
        EXPECT_EQ(p[5], 0x10) << "seconds";
        // The tolerance does not wrap around north: for an expected 0, a result of 3599 fails.
        EXPECT_NEAR(ReadU16(&p[18]), c.heading, 1) << c.h1 << " " << c.h2;
        EXPECT_EQ(static_cast<int16_t>(ReadU16(&p[20])), c.pitch);
        EXPECT_EQ(static_cast<int16_t>(ReadU16(&p[30])), 0) << "(-3 + 2) / 2 toward zero";
        EXPECT_EQ(instrument::IsValidRecord(p.data(), p.size()), 1);
    }
}

TEST(FindNextProfile, StepsOverDamageAndNoise)
{
    ::testkit::TempDir dir;
    const auto first = Profile(0, 0, 0, 0);
    auto broken = Profile(0, 0x10, 0, 0);
    // Flipping one bit in the final checksum word spoils the record without changing its length,
    // so later offsets still add up.
    broken.back() ^= 1;
    const auto second = Profile(0, 0x20, 0, 0);
    const auto header = testkit::RecordBuilder(49).TotalSize(60).Build();
    std::vector<uint8_t> file(7, 0);
    // The cast gives all pointers in the braced list one type, which the loop needs to deduce its
    // element type.
    for (const std::vector<uint8_t>* part :
         {&first, const_cast<const std::vector<uint8_t>*>(&broken), &second, &header})
        file.insert(file.end(), part->begin(), part->end());
    ::testkit::WriteBytes(dir.Path("f.qvf"), file);
    ::testkit::WriteBytes(dir.Path("zeros.qvf"), std::vector<uint8_t>(4000, 0));

    datafiles::RecordReader reader;
    ASSERT_EQ(reader.Open(dir.Path("f.qvf")), 0);
    RecordLayout layout;
    layout.cells = 2;
    int64_t position = 0;
    double time = 0;
    // Starts as true so that the first search must actively clear it: the damaged record, not the
    // id 49 header, follows the first profile.
    bool waveHeader = true;
    int64_t end = datafiles::FindNextProfile(reader, layout, &position, &time, &waveHeader);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(end, 7 + static_cast<int64_t>(first.size()));
    EXPECT_FALSE(waveHeader);
    position = end;
    end = datafiles::FindNextProfile(reader, layout, &position, &time, &waveHeader);
    // The search resumes at 57, passes the 50 damaged bytes and stops at 107.
    EXPECT_EQ(position, 7 + static_cast<int64_t>(first.size() + broken.size()));
    EXPECT_DOUBLE_EQ(time, instrument::BcdClockToDate(&second[4]));
    EXPECT_TRUE(waveHeader);
    position = end;
    // Only the id 49 record remains, and it does not count as a profile.
    EXPECT_EQ(datafiles::FindNextProfile(reader, layout, &position, &time, &waveHeader), 0);

    ASSERT_EQ(reader.Open(dir.Path("zeros.qvf")), 0);
    position = 0;
    EXPECT_EQ(datafiles::FindNextProfile(reader, layout, &position, &time, &waveHeader), 0);
}

TEST(FindNextProfile, NeverFindsAProfileLongerThanItsWindow)
{
    ::testkit::TempDir dir;
    // This record is the whole file and starts at offset zero, so a zero result means the sole
    // candidate was turned down.
    auto big = testkit::RecordBuilder(32).TotalSize(2000).Build();
    ::testkit::WriteBytes(dir.Path("big.qvf"), big);
    datafiles::RecordReader reader;
    ASSERT_EQ(reader.Open(dir.Path("big.qvf")), 0);
    int64_t position = 0;
    double time = 0;
    bool waveHeader = false;
    EXPECT_EQ(datafiles::FindNextProfile(reader, RecordLayout{}, &position, &time, &waveHeader), 0);
}

TEST(RecordReader, PeeksAcrossWindowRefillsAndSeeksBack)
{
    ::testkit::TempDir dir;
    // Multiplying by 7 modulo 256 repeats only every 256 bytes, so data misplaced by a shorter
    // distance is noticed.
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    ::testkit::WriteBytes(dir.Path("b"), bytes);
    datafiles::RecordReader reader(64);
    ASSERT_EQ(reader.Open(dir.Path("b")), 0);
    EXPECT_EQ(reader.Size(), 1000);
    // With a 64-byte window, 60 needs bytes up to 99 and forces a refill, 1 and 3 go backwards,
    // and 990 leaves only 10 bytes to return.
    for (int64_t pos : {0, 60, 61, 1, 500, 990, 3}) {
        reader.Seek(pos);
        size_t got = 0;
        const uint8_t* p = reader.Peek(40, got);
        // Asserted before the comparison because got bounds how much of p and bytes is read.
        ASSERT_EQ(got, std::min<size_t>(40, 1000 - static_cast<size_t>(pos))) << pos;
        EXPECT_TRUE(std::equal(p, p + got, bytes.begin() + pos)) << pos;
    }
    uint8_t out[10];
    EXPECT_EQ(reader.ReadAt(995, out, 10), 5u);
}

} // namespace
