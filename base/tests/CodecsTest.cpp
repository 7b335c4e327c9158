/*
 * Pins the results of the text and byte helpers: checksums, marker search, bit texts, joined
 * messages and fixed-size fields. The tests share no state; each feeds literal input to one helper
 * and compares the result with values that can be worked out by hand or are published. Edge cases
 * such as empty input, a length that cuts a match short and sums that overflow stand beside the
 * ordinary ones.
 */
#include "base/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace base;

// The result is the sentence, '*', two upper-case hex digits and a line feed. A lone 'A' gives its
// own code, 41; with nothing to combine the sum is 00, and 0A shows the leading zero is kept.
TEST(Codecs, NmeaChecksumXorsEverythingAfterTheDollar)
{
    struct Case {
        const char* sentence;
        const char* text;
    };
    // The last three are widely published receiver sentences with their checksums.
    const Case cases[] = {
        {"$A", "$A*41\n"},
        {"$", "$*00\n"},
        {"", "*00\n"},
        {"$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,",
         "$GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,*76\n"},
        {"$GPGSA,A,3,10,07,05,02,29,04,08,13,,,,,1.72,1.03,1.38",
         "$GPGSA,A,3,10,07,05,02,29,04,08,13,,,,,1.72,1.03,1.38*0A\n"},
        {"$GPRMC,092750.000,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A",
         "$GPRMC,092750.000,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*43\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendNmeaChecksum(c.sentence), c.text);
}

TEST(Codecs, FindTextFindsTheFirstMatchInsideTheLength)
{
    // Reply bytes may hold zeros before the marker.
    const std::vector<uint8_t> reply = {0x06, 0x00, 'A', 'B', 'A', 'B', 'C', 0x06, 0x06};
    struct Case {
        const char* text;
        size_t length;
        int at; // -1: not found
    };
    // The partial match of ABC at 2 must not hide the real one at 4. That one ends at index 6, so
    // a length of 7 finds it and 6 does not.
    const Case cases[] = {
        {"AB", reply.size(), 2}, {"ABC", reply.size(), 4},   {"\x06\x06", reply.size(), 7}, {"ABC", 6, -1},
        {"ABC", 7, 4},           {"ABCD", reply.size(), -1}, {"0123456789", 9, -1}, // longer than the buffer
    };
    for (const auto& c : cases) {
        const uint8_t* found = FindText(reply.data(), c.text, c.length);
        EXPECT_EQ(found ? found - reply.data() : -1, c.at) << c.text << " in " << c.length;
    }
    const char text[] = "Ver 3.40 OK";
    EXPECT_EQ(FindText(text, "OK", sizeof text - 1), text + 9);
    // OK starts at 9 and needs 11 characters; with 10 the K lies outside.
    EXPECT_EQ(FindText(text, "OK", 10), nullptr);
}

TEST(Codecs, ByteToBinaryTextShowsBits7To0)
{
    EXPECT_EQ(ByteToBinaryText(5), "00000101");
    // Bit 8 is set too, but only the low eight bits are shown.
    EXPECT_EQ(ByteToBinaryText(0x1FF), "11111111");
    EXPECT_EQ(ByteToBinaryText(0x80), "10000000");
    EXPECT_EQ(ByteToBinaryText(0), "00000000");
}

TEST(Codecs, ComposeMessageJoinsTheNonEmptyParts)
{
    // 2134 and 2137 are the link's command failure and command-mode texts.
    struct Case {
        uint32_t id1;
        const char* text1;
        uint32_t id2;
        const char* text2;
        uint32_t id3;
        std::string message;
    };
    // Parts come out in argument order; a null text or an id of 0 adds nothing, and the last row
    // shows that no separator is put between them.
    const Case cases[] = {
        {2134, " (Start)", 2137, nullptr, 0, "Command failed! (Start)\rInstrument not in command mode."},
        {2134, nullptr, 1, " - ", 2137, "Command failed! - \rInstrument not in command mode."}, // 1 is no text
        {0, "plain", 0, nullptr, 0, "plain"},
        {0, nullptr, 0, nullptr, 0, ""},
        {0, "a", 0, "b", 2300, "abAre you sure you want to Cancel?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeMessage(c.id1, c.text1, c.id2, c.text2, c.id3), c.message);
    EXPECT_EQ(ComposeMessageFromResources(2134, " (Stop)", 2137), ComposeMessage(2134, " (Stop)", 2137, nullptr, 0));
}

TEST(Codecs, CopyTextToFixedZeroFillsAndMayLeaveNoTerminator)
{
    std::array<uint8_t, 8> name;
    // A filler that the copy does not write, so that a byte past the field would show.
    name.fill(0xEE);
    CopyTextToFixed(name.data(), "NONAME", 6);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 6), "NONAME");
    EXPECT_EQ(name[6], 0xEE) << "nothing written past the field";

    std::array<char, 80> comment;
    comment.fill('x');
    CopyTextToFixed(comment.data(), "N/A", comment.size());
    EXPECT_EQ(std::string(comment.data(), 3), "N/A");
    EXPECT_EQ(std::count(comment.begin() + 3, comment.end(), '\0'), 77);

    CopyTextToFixed(name.data(), "LONGER THAN THE FIELD", 4);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 4), "LONG");
    CopyTextToFixed(name.data(), "", 8);
    EXPECT_EQ(std::count(name.begin(), name.end(), 0), 8);
}

TEST(Codecs, ByteSum16WrapsModulo65536)
{
    EXPECT_EQ(ByteSum16(nullptr, 0), 0);
    const uint8_t bytes[] = {0x01, 0x02, 0xFF};
    EXPECT_EQ(ByteSum16(bytes, 3), 0x102);
    // 257 such bytes give 65535, which still fits; the 258th makes the sum wrap, to 254.
    const std::vector<uint8_t> ff(258, 0xFF); // 258 * 255 = 65790
    EXPECT_EQ(ByteSum16(ff.data(), ff.size()), 65790 - 65536);
}
