/*
 * Checks the framing helpers for binary instrument records: the 16-bit checksum, a record's length
 * worked out from its id, beams and cells, the validity test that ties length and checksum
 * together, and the way back from a length to beams and cells. Records come from RecordBuilder or
 * are spelled out as raw bytes; one that is edited after building needs its checksum written again
 * before it can be accepted. The size field inside a record counts 16-bit words, while the
 * helpers' sizes are in bytes.
 */
#include "instrument/DataStructure.h"
#include "instrument/testkit/RecordBuilder.h"

#include <gtest/gtest.h>

#include <set>

using namespace instrument;
using testkit::RecordBuilder;

TEST(CalcChecksum, SeedsWithB58CAndWrapsModulo65536)
{
    EXPECT_EQ(CalcChecksum(nullptr, 0), 0xB58C);
    // Read low byte first this is 0x4A74, and 0xB58C + 0x4A74 = 0x10000, which leaves 0 in 16
    // bits.
    const uint8_t word[] = {0x74, 0x4A};
    EXPECT_EQ(CalcChecksum(word, 1), 0x0000);
    // The blocked sum agrees with a word-by-word sum over odd lengths.
    std::vector<uint8_t> bytes(2 * 1027);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t count : {1u, 3u, 4u, 5u, 1027u}) {
        uint32_t sum = 0xB58C;
        for (size_t i = 0; i < count; ++i)
            sum += ReadU16(&bytes[2 * i]);
        EXPECT_EQ(CalcChecksum(bytes.data(), count), static_cast<uint16_t>(sum)) << count;
    }
    // Words at their largest, past the length at which the lanes are folded.
    const std::vector<uint8_t> full(2 * 70001, 0xFF);
    // 0xFFFF is -1 modulo 65536, so the result is 0xB58C - 70001, or 0xA41B in 16 bits. The plain
    // total passes 2^32, and in int the product would overflow, hence ULL.
    EXPECT_EQ(CalcChecksum(full.data(), 70001), static_cast<uint16_t>(0xB58C + 70001ULL * 0xFFFF));
}

TEST(GetRecordSize, FollowsTheTableRoundedUpToEven)
{
    struct Case {
        uint8_t id;
        int beams, cells, size;
    };
    // A size of 0 means the table gives no length. That holds for ids such as 0x77 and 0x90, but
    // also for 0x0F and 0xAE, which IsValidRecord accepts.
    const Case cases[] = {
        {0x00, 3, 1, 512},  {0x01, 3, 1, 42}, {0x02, 3, 1, 32},  {0x03, 3, 1, 6148}, {0x04, 3, 1, 224},
        {0x05, 3, 1, 48},   {0x06, 3, 1, 36}, {0x07, 1, 3, 14},  {0x08, 3, 1, 16},   {0x09, 3, 1, 20},
        {0x0F, 3, 1, 0},    {0x10, 3, 1, 24}, {0x11, 3, 1, 28},  {0x12, 3, 1, 42},   {0x20, 3, 10, 210},
        {0x21, 3, 10, 122}, {0x22, 2, 5, 62}, {0x23, 3, 5, 48},  {0x24, 3, 2, 138},  {0x25, 2, 5, 150},
        {0x26, 1, 5, 136},  {0x28, 3, 2, 50}, {0x29, 3, 3, 130}, {0x2A, 3, 2, 80},   {0x2B, 3, 2, 80},
        {0x30, 3, 1, 24},   {0x31, 3, 1, 60}, {0x35, 3, 1, 206}, {0x36, 3, 1, 24},   {0x39, 3, 2, 64},
        {0x40, 3, 2, 48},   {0x41, 3, 3, 44}, {0x42, 3, 5, 40},  {0x50, 3, 1, 42},   {0x51, 3, 4, 54},
        {0x60, 3, 1, 80},   {0x61, 3, 1, 48}, {0x62, 3, 4, 52},  {0x63, 3, 4, 64},   {0x65, 3, 4, 42},
        {0x66, 3, 4, 66},   {0x67, 3, 4, 50}, {0x68, 3, 4, 124}, {0x6A, 3, 2, 74},   {0x70, 3, 1, 78},
        {0x71, 3, 1, 86},   {0x80, 3, 1, 42}, {0x81, 3, 1, 52},  {0xAE, 3, 1, 0},    {0xFD, 3, 1, 48},
        {0x90, 3, 1, 0},    {0x77, 3, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRecordSize(c.id, c.beams, c.cells), c.size) << std::hex << int(c.id);
}

TEST(IsValidRecord, AcceptsEveryValidIdWithAGoodChecksumAndRefusesTheRest)
{
    const std::set<int> valid = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0F, 0x10,
                                 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A,
                                 0x2B, 0x30, 0x31, 0x36, 0x39, 0x40, 0x41, 0x42, 0x50, 0x60, 0x61, 0x62,
                                 0x63, 0x65, 0x66, 0x67, 0x68, 0x6A, 0x70, 0x71, 0x80, 0x81, 0xAE, 0xFD};
    for (int id = 0; id < 256; ++id) {
        if (id == 0x35 || id == 0x51)
            continue; // framed differently, below
        // 0x08 and 0x09 have fixed sizes of 16 and 20 bytes; 24 fits the other fixed ones.
        const size_t total = id == 0x08 ? 16 : id == 0x09 ? 20 : 24;
        auto record = RecordBuilder(static_cast<uint8_t>(id)).TotalSize(total).Build();
        EXPECT_EQ(IsValidRecord(record.data(), record.size()), valid.count(id) ? 1 : 0) << std::hex << id;
        // The last byte is the high half of the checksum word, so the stored sum is off by 0x0100
        // while the summed words stay as they were.
        record.back() ^= 0x01;
        EXPECT_EQ(IsValidRecord(record.data(), record.size()), 0) << std::hex << id;
    }
}

TEST(IsValidRecord, Id35KeepsItsChecksumBehindItsCountedLength)
{
    // The sum covers the first 11 words, bytes 0 to 21, and is stored at byte 24. The word at byte
    // 22 is neither summed nor the place of the checksum.
    auto r = RecordBuilder(0x35).TotalSize(24).Build();
    r.resize(26);
    WriteU16(&r[24], CalcChecksum(r.data(), 11));
    EXPECT_EQ(IsValidRecord(r.data(), r.size()), 1);
    EXPECT_EQ(IsValidRecord(r.data(), 24), 0) << "the checksum word lies outside the bytes held";
    WriteU16(&r[24], 0);
    WriteU16(&r[22], CalcChecksum(r.data(), 11));
    EXPECT_EQ(IsValidRecord(r.data(), r.size()), 0) << "a checksum at the usual place does not count";
}

TEST(IsValidRecord, FramesFixedSizeIdsByTheirRuleNotTheSizeField)
{
    // The size field claims 40 words, or 80 bytes, yet the length stays 24.
    auto velocity = RecordBuilder(0x10).TotalSize(24).SizeWords(40).Build();
    EXPECT_EQ(RecordLength(velocity.data()), 24u);
    EXPECT_EQ(IsValidRecord(velocity.data(), velocity.size()), 1);

    auto lab = RecordBuilder(0x51).TotalSize(54).Build();
    lab[2] = 0x0E; // beams 3, cells 4
    // Byte 2 is among the 26 summed words, so the checksum at byte 52 is written after it changes.
    WriteU16(&lab[52], CalcChecksum(lab.data(), 26));
    EXPECT_EQ(RecordLength(lab.data()), 54u);
    EXPECT_EQ(IsValidRecord(lab.data(), lab.size()), 1);

    auto wave = RecordBuilder(0x36).TotalSize(24).SizeWords(99).Build();
    EXPECT_EQ(RecordLength(wave.data()), 24u);
    EXPECT_EQ(IsValidRecord(wave.data(), wave.size()), 1);
}

TEST(IsValidRecord, RefusesTinySizesAndRecordsLongerThanTheBytesHeld)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // The size field is in bytes 2 and 3, low byte first: 0x10 is 16 words, or 32 bytes, against 8
    // held.
    const Case cases[] = {
        {{0xA5, 0x03, 0x00, 0x00}, "size field 0"},
        {{0xA5, 0x02, 0x01, 0x00}, "size field 1"},
        {RecordBuilder(0x02).TotalSize(6).Build(), "three words"},
        {{0xA5, 0x02, 0x10, 0x00, 0, 0, 0, 0}, "size field beyond the buffer"},
        {{0x5A, 0x02, 0x10, 0x00}, "no sync"},
        {{0xA5, 0x02}, "shorter than a header"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidRecord(c.bytes.data(), c.bytes.size()), 0) << c.why;
}

TEST(RecordSize, BeamsAndCellsFromTheLength)
{
    struct Case {
        uint8_t id;
        int size, beams, cells;
    };
    // Several shapes can share a length, so this is no exact inverse of GetRecordSize: 48 bytes of
    // id 0x40 read as 2 beams and 3 cells, though 3 beams and 2 cells give 48 as well.
    const Case cases[] = {
        {0x01, 41, 3, 1}, {0x81, 51, 3, 1},  {0x70, 80, 4, 1},   {0x10, 24, 3, 1},  {0x23, 47, 1, 5},
        {0x22, 62, 2, 5}, {0x20, 210, 0, 0}, {0x21, 122, 3, 10}, {0x29, 129, 3, 3}, {0x2A, 80, 3, 2},
        {0x40, 48, 2, 3}, {0x30, 24, 0, 1},  {0x28, 50, 3, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BeamsFromRecordSize(c.id, c.size), c.beams) << std::hex << int(c.id);
        EXPECT_EQ(CellsFromRecordSize(c.id, c.size, c.beams), c.cells) << std::hex << int(c.id);
    }
    EXPECT_EQ(CellsFromRecordSize(0x41, 44, 3), 3);
    // GetRecordSize gives 40 bytes for 5 cells too, so one cell more can come back than went in.
    EXPECT_EQ(CellsFromRecordSize(0x42, 40, 3), 6);
}
