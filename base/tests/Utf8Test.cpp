#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Prefix, CutsOnlyBetweenCharacters)
{
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"short", 80, "short"},
        {"abcdef", 3, "abc"},
        {"ab\xC3\xA9", 3, "ab"},         // e-acute would be cut after its first byte
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"}, // fits exactly
        {"a\xE2\x82\xAC"
         "b",
         3, "a"}, // euro sign, three bytes
        {"a\xF0\x9F\x8C\x8A"
         "b",
         4, "a"}, // four-byte character
        {"a\xF0\x9F\x8C\x8A"
         "b",
         5, "a\xF0\x9F\x8C\x8A"},
        {"\xC3\xA9", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::Utf8Prefix(c.text, c.max), c.expected) << c.text << " in " << c.max;
}

} // namespace
