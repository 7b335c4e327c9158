/*
 * Checks that number fields written straight into a char buffer read the same as those appended to
 * a string. Small templates render one value each way and compare the text, first over hand-picked
 * edge values and then over a dense sweep that also uses snprintf as reference. The remaining
 * tests pin literal output for missing values and integers, and compare whole separated lines.
 */
#include "datafiles/InPlaceFields.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace datafiles;

// The column as the appending fields write it.
std::string Appended(double v, int width, int precision)
{
    std::string out;
    lines::Fixed(out, v, width, precision);
    return out;
}

template <int Precision, int Width> std::string InPlace(double v)
{
    char field[text::kFieldRoom];
    // FixedTo returns the end of what it wrote, so the string is built from the pointer pair and
    // needs no terminating null.
    return std::string(field, lines::FixedTo<Precision, Width>(field, v));
}

template <int Precision, int Width> void ExpectLikeTheAppendingField(double v)
{
    // The extra parentheses stop the macro from splitting its arguments at the template's comma.
    // Note the swapped order: precision comes first in the template, width first in Appended.
    EXPECT_EQ((InPlace<Precision, Width>(v)), Appended(v, Width, Precision)) << Precision << " " << v;
}

// Near-ties, signed zeros, whole parts past the short form, magnitudes past
// the exact scaling and missing values take the general field: all read as
// the appending fields write them.
TEST(InPlaceFields, FineFieldsEqualTheAppendingFields)
{
    // Some values sit in pairs around a limit: with four decimals 99.99994 stays 99.9999 while
    // 99.99996 carries to 100.0000, and 42949.67295 and 42949.67296 times 10^5 are 2^32 - 1 and
    // 2^32.
    const double values[] = {0.0,
                             -0.0,
                             0.00004,
                             -0.00004,
                             -0.000049,
                             -0.00005,
                             0.000051,
                             -0.000051,
                             0.000005,
                             -0.000005,
                             1.23455,
                             -1.23445,
                             2.00005,
                             0.5,
                             -0.5,
                             9.80665,
                             -9.80665,
                             57.29577951308232,
                             99.99994,
                             99.99995,
                             -99.99996,
                             100.0,
                             -123.45678,
                             12345.678,
                             42949.67295,
                             42949.67296,
                             4e5,
                             1e13,
                             -3e38,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        ExpectLikeTheAppendingField<4, 8>(v);
        ExpectLikeTheAppendingField<5, 9>(v);
    }
}

// Across the values of a unit's floats, step by step past every carry.
TEST(InPlaceFields, FineFieldsMatchTheCLibraryAcrossTheirRange)
{
    char expected[64];
    for (long long i = -2000000; i <= 2000000; i += 23) {
        // Covers about -98.2 to 98.2 in steps near 0.00113; the remainder term shifts neighbouring
        // values by up to 2e-9.
        const double v = static_cast<double>(i) * 0.0000491 + (i % 3) * 1e-9;
        std::snprintf(expected, sizeof expected, "%9.5f", v);
        ASSERT_EQ((InPlace<5, 9>(v)), expected) << v;
        ASSERT_EQ((InPlace<4, 8>(v)), Appended(v, 8, 4)) << v;
    }
}

TEST(InPlaceFields, MissingValuesAndWholeColumns)
{
    EXPECT_EQ((InPlace<4, 8>(lines::kNone)), " -9.0000");
    EXPECT_EQ((InPlace<5, 9>(lines::kNone)), " -9.00000");
    EXPECT_EQ((InPlace<1, 5>(lines::kNone)), " -9.0");
    char field[text::kFieldRoom];
    EXPECT_EQ(std::string(field, lines::IntTo<5>(field, lines::kNone)), "   -9");
    // The width is a minimum: six digits overrun a column of five and are not cut.
    EXPECT_EQ(std::string(field, lines::IntTo<5>(field, 123456.0)), "123456");
    // The separator goes in front and does not count towards the width of two.
    EXPECT_EQ(std::string(field, lines::IntTo<2>(field, " ; ", 1.0)), " ;  1");
}

// A separator too long for the stack buffer builds the same line.
TEST(InPlaceFields, LinesWithLongSeparators)
{
    for (const std::string& sep : {std::string(" "), std::string(100, ',')}) {
        const std::string line = lines::BuildLine(40, sep, [&](char* p) {
            // The first value is 0 * -1.5, a negative zero, so its sign handling is compared too.
            for (int i = 0; i < 40; ++i)
                p = lines::FixedTo<4, 8>(p, sep, i * -1.5);
            return p;
        });
        std::string expected;
        for (int i = 0; i < 40; ++i)
            lines::Fixed(expected, sep, i * -1.5, 8, 4);
        EXPECT_EQ(line, expected) << sep.size();
    }
}

} // namespace
