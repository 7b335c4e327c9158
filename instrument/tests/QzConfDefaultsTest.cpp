/*
 * Pins the defaults that CQzConf builds: the user block for types 0 to 6, the head block with its
 * matrix for each type, and the type worked out from the hardware and head serials. A head is made
 * before SetDefaults runs, because some user words depend on its compass bit and serial. Blocks
 * are often filled with a marker byte first, so that a value nobody wrote does not pass for a
 * default, and a pinned clock makes the start time predictable.
 */
#include "instrument/QzConf.h"

#include "instrument/DataStructure.h"
#include "base/Seawater.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace instrument;

namespace {

// Local time 2024-03-05 14:07:09 for every default built here.
platform::ManualClock PinnedClock()
{
    // The 2 between month and day is the weekday, Tuesday counted from Sunday as 0.
    return platform::ManualClock(platform::CivilTime{2024, 3, 2, 5, 14, 7, 9, 0});
}

// Makes the head that SetDefaults will read. MakeDefaultHeadConfig leaves word 4 at 0, so the
// compass bit is set after it; in the other order it would be lost.
CQzConf WithHead(const char* serial, bool compass)
{
    CQzConf conf;
    conf.MakeDefaultHeadConfig(serial, 1000, 3);
    if (compass)
        conf.SetHeadWord(4, 0x0002);
    return conf;
}

} // namespace

TEST(CQzConfDefaults, UserBlockOfEveryTypeFieldByField)
{
    // Words every type shares; word 18, 32 and 34 and the type's own words come after.
    const std::map<size_t, int> common = {
        {4, 75},    {6, 35},     {8, 75},  {10, 1000}, {12, 512}, {14, 5},    {16, 5},    {20, 0},
        {22, 0},    {24, 0},     {26, 0},  {28, 0},    {30, 1},   {36, 1},    {38, 5},    {46, 1},
        {58, 32},   {60, 16384}, {62, 1},  {64, 1},    {66, 20},  {68, 0},    {70, 0},    {74, 0},
        {374, 30},  {464, 20},   {510, 0}, {344, 30},  {346, 90}, {348, 90},  {350, 700}, {352, 50},
        {354, 0},   {356, 0},    {358, 0}, {360, 7},   {384, 2},  {386, 20},  {388, 490}, {390, 20},
        {392, 490}, {394, 10},   {396, 5}, {398, 0},   {400, 64}, {402, 64},  {404, 2},   {406, 15},
        {408, 90},  {410, 0},    {412, 1}, {414, 200}, {420, 15}, {422, 490}, {424, 490},
    };
    // The 14 words at bytes 436 to 462. Index 9 is word 454, whose formula has its own test below,
    // and index 12 is word 460, which the case's word460 replaces.
    const int velocimeterWords[] = {3750, 0x8000, 0x4000, 0x8000, 0x4000, 8192, 160, 0, 0, 0, 16384, 0, 0, 2};
    const int waveWords[] = {0, 80, 83, 92, 5376, 1024, 0, 0, 0, 0, 0, 0, 0, 0};
    const int singleBeamWords[] = {0, 0, 60, 150, 40, 5, 416, 0, 0, 0, 0, 0, 0, 0};
    const int zeroWords[14] = {};
    // Signed words for bytes 486 to 508. The comparison casts to uint16_t, so -92 is expected as
    // 65444.
    const int profilerFilter[] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
    const int otherFilter[] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
    struct Case {
        int32_t type;
        const char* headSerial;
        bool compass;
        int word18, word32, word34, word460;
        const int* typeWords;
    };
    // Word 32 is 0 with a compass and 1 without. Word 18 follows the type and not the head's three
    // beams: 2 for type 4, 4 for type 6, otherwise 3. Word 34 is 1 unless a type 4 head serial
    // makes it 3, as E3V and EAQ do and EAV does not.
    const Case cases[] = {
        {0, "KXL 1", false, 3, 1, 1, 0, zeroWords},       {1, "ABC", true, 3, 0, 1, 0, velocimeterWords},
        {2, "HQA 1", false, 3, 1, 1, 0, zeroWords},       {3, "W1", true, 3, 0, 1, 0, waveWords},
        {4, "E3V 1", false, 2, 1, 3, 0, singleBeamWords}, // second '3': 3 cells
        {4, "EAV 1", false, 2, 1, 1, 0, singleBeamWords}, {4, "EAQ 1", false, 2, 1, 3, 0, singleBeamWords},
        {5, "C1", false, 3, 1, 1, 0, zeroWords},          {6, "ABC", false, 4, 1, 1, 2, velocimeterWords},
    };
    for (const auto& c : cases) {
        CQzConf conf = WithHead(c.headSerial, c.compass);
        // On a zeroed block, a byte that SetDefaults forgot would look like one it had cleared.
        conf.User().fill(0xEE);
        const platform::ManualClock clock = PinnedClock();
        conf.SetDefaults(c.type, clock);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " head " << c.headSerial);

        EXPECT_EQ(conf.GetInstrumentType(), c.type);
        // Sync, id 0, then the size low byte first: 0x0100 is 256 words, or 512 bytes.
        const uint8_t header[4] = {0xA5, 0x00, 0x00, 0x01};
        EXPECT_EQ(std::memcmp(conf.User().data(), header, 4), 0);
        std::map<size_t, int> words = common;
        words[18] = c.word18;
        words[32] = c.word32;
        words[34] = c.word34;
        for (int i = 0; i < 14; ++i)
            words[436 + 2 * i] = c.typeWords[i];
        // Has to follow the loop over typeWords, which has just written 436 + 2 * 12 = 460.
        words[460] = c.word460;
        for (int i = 0; i < 12; ++i)
            words[486 + 2 * i] = c.type == 2 ? profilerFilter[i] : otherFilter[i];
        // The checksum word 510 is expected to be 0: SetDefaults leaves the block unsealed, so
        // SealUserBlock must run before the block can pass a checksum test.
        for (const auto& [offset, value] : words)
            EXPECT_EQ(conf.GetUserWord(offset), static_cast<uint16_t>(value)) << "word " << offset;

        EXPECT_EQ(std::memcmp(&conf.User()[40], "NONAME", 6), 0);
        EXPECT_EQ(conf.GetDeploymentName(), "NONAME");
        // Packed decimal in the order minute, second, day, hour, year, month, with two digits of
        // the year.
        const uint8_t clockBytes[6] = {0x07, 0x09, 0x05, 0x14, 0x24, 0x03};
        EXPECT_EQ(std::memcmp(&conf.User()[48], clockBytes, 6), 0);
        EXPECT_EQ(conf.GetUserDword54(), 10800u);
        EXPECT_EQ(conf.GetComments(), "N/A");
        // The table is for salinity 0. Entry 0 stands for -4 degrees and entry 8 for 0 degrees,
        // and a speed of 1500 is stored as 16384.
        for (int i = 0; i < kSoundSpeedTableEntries; ++i)
            EXPECT_EQ(conf.GetUserWord(76 + 2 * i), std::round(base::SoundSpeed(0.0, -4.0 + 0.5 * i, 0.0) * 16384 / 1500));

        // Every byte from 40 on that no rule names is zero.
        for (size_t b = 40; b < kUserConfigSize; ++b) {
            // An odd byte is looked up through the even offset of its word. The ranges are the
            // name, the clock with the double word behind it, the table and the three letters N/A;
            // the byte after those must be zero, which ends the text.
            const bool named = words.count(b & ~size_t{1}) || (b >= 40 && b < 46) || (b >= 48 && b < 58) ||
                               (b >= 76 && b < 256) || (b >= 256 && b < 259);
            if (!named) {
                EXPECT_EQ(conf.User()[b], 0) << "byte " << b;
            }
        }
    }
}

TEST(CQzConfDefaults, VelocimeterWord454FollowsItsFormula)
{
    for (int32_t type : {1, 6}) {
        CQzConf conf = WithHead("ABC", false);
        conf.SetDefaults(type, PinnedClock());
        const double w18 = conf.GetUserWord(18);
        // With 3 in word 18: 5 / 512 is 0.00977, 1000 * 2 * 3 / 32768 is 0.183, and their quotient
        // 0.053 rounds to 0.
        EXPECT_EQ(conf.GetUserWord(454), std::round(5.0 / 512 / (1000 * 2 * w18 / 32768)));
        EXPECT_EQ(conf.GetUserWord(454), 0); // 0.053 for three beams, 0.04 for four
    }
}

TEST(CQzConfDefaults, SystemDefaultsTouchOnlyTheirWords)
{
    CQzConf conf;
    conf.User().fill(0xEE);
    conf.SetUserSystemDefaults();
    EXPECT_EQ(conf.GetUserWord(344), 30);
    EXPECT_EQ(conf.GetUserWord(424), 490);
    // Words 362, 416, 418 and 426 lie between or just behind the words this method fills and keep
    // the marker, whereas SetDefaults clears them.
    EXPECT_EQ(conf.GetUserWord(416), 0xEEEE);
    EXPECT_EQ(conf.GetUserWord(418), 0xEEEE);
    EXPECT_EQ(conf.GetUserWord(362), 0xEEEE);
    EXPECT_EQ(conf.GetUserWord(426), 0xEEEE);
}

TEST(CQzConfDefaults, DefaultHeadMatrixByType)
{
    struct Case {
        int32_t type;
        int16_t matrix[9];
    };
    // Stored row by row with 4096 standing for 1, as the identity matrix of type 1 shows; 2896 is
    // then about 0.707. Type 9 has no matrix of its own and gets that of type 0.
    const Case cases[] = {
        {0, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
        {1, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {2, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {3, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {4, {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0}},
        {5, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {6, {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050}},
        {9, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
    };
    for (const auto& c : cases) {
        CQzConf conf;
        conf.Head().fill(0x55);
        // The type must be set first, because the matrix is chosen by it.
        conf.SetInstrumentType(c.type);
        const uint16_t sum = conf.MakeDefaultHeadConfig("QVF 0003", 2000, 4);
        EXPECT_TRUE(IsConfigBlock(conf.Head().data(), kHeadConfigSize, kHeadConfigId, true)) << c.type;
        EXPECT_EQ(sum, conf.GetHeadWord(222));
        EXPECT_EQ(conf.GetHeadWord(6), 2000);
        EXPECT_EQ(conf.GetHeadSerial(), "QVF 0003");
        EXPECT_EQ(conf.GetNumberOfBeams(), 4);
        EXPECT_EQ(conf.GetHeadWord(4), 0);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i)), c.matrix[i]) << c.type << " " << i;
    }
    CQzConf conf;
    conf.MakeDefaultHeadConfig("ABCDEFGHIJKLMNOP", 600, 3);
    EXPECT_EQ(conf.GetHeadSerial(), "ABCDEFGHIJK"); // eleven and the terminator
}

TEST(CQzConfDefaults, InstrumentTypeFromTheSerials)
{
    struct Case {
        const char* hardware; // 8 bytes at hardware byte 4, then bytes 8-9 are its 5th and 6th
        const char* head;
        int32_t type;
        int word34; // -1: untouched
    };
    // The special serials are tested first, in hardware and head: N1 gives 3 although the head
    // says QSV, and so does T-Wrenk in the head under QSV hardware. QSV, QDN, QDC and QZN then
    // settle the type without a head. QBD leaves it to the head's letters, and where they give
    // type 4, word 34 is set as well: 1 for EXV, 3 for EXQ. ZT4QX takes 3 from W1 and 5 from C1,
    // while ZT4QP001 gives 2 even with W1.
    const Case cases[] = {
        {"N1XXXXXX", "QSV", 3, -1}, // before any prefix test
        {"QSV T-Wr", "", 1, -1},    // cut at 8: not the special text
        {"QSVXXXXX", "AT-Wrenk", 3, -1}, {"QSV 0001", "", 1, -1},
        {"QDN 0001", "", 6, -1},         {"QDC 0001", "", 6, -1},
        {"QZN 0001", "", 2, -1},         {"QBD 0001", "HQA 1", 2, -1},
        {"QBD 0001", "HQB 1", 2, -1},    {"QBD 0001", "HQD 1", 2, -1},
        {"QBD 0001", "HQE 1", 0, -1},    {"QBD 0001", "XXP 1", 2, -1},
        {"QBD 0001", "XXZ 1", 2, -1},    {"QBD 0001", "XXK 1", 0, -1},
        {"QBD 0001", "EXL 1", 0, -1},    {"QBD 0001", "EXQ 1", 4, 3},
        {"QBD 0001", "EXV 1", 4, 1},     {"QBD 0001", "E3V 1", 4, 3},
        {"QBD 0001", "E3A 1", 4, 3},     {"QBD 0001", "SXV 1", 4, 3},
        {"QBD 0001", "SXA 1", 4, 3},     {"QBD 0001", "XXX 1", 0, -1},
        {"QRW 0001", "", 3, -1},         {"QKD 0001", "W1", 3, -1},
        {"QKD 0001", "C1", 5, -1},       {"QKP 0001", "W1", 5, -1},
        {"ZT4QPW01", "", 3, -1},         {"ZT4QP001", "W1", 2, -1},
        {"ZT4QX001", "W1", 3, -1},       {"ZT4QX001", "C1", 5, -1},
        {"XXXX0001", "C1", 5, -1},       {"XXXX0001", "W1", 3, -1},
        {"XXXX0001", "Q1", 0, -1},       {"", "", 0, -1},
    };
    for (const auto& c : cases) {
        CQzConf conf;
        std::memcpy(&conf.Hardware()[4], c.hardware, std::strlen(c.hardware));
        std::memcpy(&conf.Head()[10], c.head, std::strlen(c.head));
        // Detection writes 1 or 3 here, and just for type 4, so 77 shows that the word was left
        // alone.
        conf.SetUserWord(34, 77);
        EXPECT_EQ(conf.DetectInstrumentType(), c.type) << c.hardware << " / " << c.head;
        EXPECT_EQ(conf.GetInstrumentType(), c.type);
        EXPECT_EQ(conf.GetUserWord(34), c.word34 < 0 ? 77 : c.word34) << c.hardware << " / " << c.head;
    }
}

TEST(CQzConfDefaults, SpecialWaveSerial)
{
    struct Case {
        const char* text;
        size_t n;
        bool special;
    };
    // Either N and a digit stand at the very start, or T-Wrenk occurs within the first n
    // characters. With n = 8, xxT-Wrenk is cut to xxT-Wren and fails, and a zero byte inside the
    // text breaks the match too.
    const Case cases[] = {
        {"N1234", 5, true},        {"N", 1, false},         {"NX12", 4, false},      {"AN1", 3, false},
        {"xxT-Wrenkxx", 11, true}, {"xxT-Wrenk", 8, false}, {"T-Wr\0enk", 8, false}, {"", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSpecialWaveSerial(c.text, c.n), c.special) << c.text << " " << c.n;
}
