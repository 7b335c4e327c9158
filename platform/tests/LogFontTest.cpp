/*
 * Checks the text form of a font: formatting, parsing back, and which stored texts are accepted.
 * Both tests start from the font that Sans builds, so a field the parser leaves alone can be told
 * from one it sets.
 */
#include "platform/LogFont.h"

#include <gtest/gtest.h>

namespace {

platform::LogFont Sans()
{
    platform::LogFont font;
    font.height = -13;
    font.weight = 400;
    font.faceName = "Sans";
    return font;
}

TEST(LogFont, RoundTripsThroughItsText)
{
    platform::LogFont font = Sans();
    font.italic = 1;
    font.pitchAndFamily = 34;
    font.faceName = "DejaVu Sans Mono";
    // Height comes first, weight fifth, italic sixth and pitchAndFamily thirteenth. The face name
    // is the rest of the text, so it may contain spaces.
    EXPECT_EQ(platform::FormatLogFont(font), "-13 0 0 0 400 1 0 0 0 0 0 0 34 DejaVu Sans Mono");

    platform::LogFont back;
    ASSERT_TRUE(platform::ParseLogFont(platform::FormatLogFont(font), back));
    EXPECT_EQ(back, font);
}

TEST(LogFont, StoredTextsThatCountAndThatDoNot)
{
    struct Case {
        const char* text;
        bool counts;
        int height;
        const char* face;
    };
    // A rejected text must leave the font as it was, hence -13 and Sans. The overlong name is cut
    // to 31 characters.
    const Case cases[] = {
        {"-16 0 0 0 700 0 0 0 0 0 0 0 0 Courier", true, -16, "Courier"},
        {"-16 0 0 0 700 0 0 0 0 0 0 0 0", true, -16, "Sans"},        // no face name: the default's stays
        {"-16 0 0 0 700 0 0 0 0 0 0 0 Courier", false, -13, "Sans"}, // twelve numbers
        {"", false, -13, "Sans"},
        {"-16 0 0 0 700 0 0 0 0 0 0 0 0 A Face Name Far Longer Than Thirty-One", true, -16,
         "A Face Name Far Longer Than Thi"},
    };
    for (const auto& c : cases) {
        platform::LogFont font = Sans();
        EXPECT_EQ(platform::ParseLogFont(c.text, font), c.counts) << c.text;
        EXPECT_EQ(font.height, c.height) << c.text;
        EXPECT_EQ(font.faceName, c.face) << c.text;
    }
}

} // namespace
