/*
 * Checks the number formatters of datafiles::text against the C library: each test formats a value
 * both ways and expects identical strings, so rounding, sign and padding must agree. Scaled counts
 * are compared with the count multiplied by its kScale entry and printed as a double. The first
 * tests cover functions that append to a string, the later ones those that write into a caller's
 * buffer and return the end of the text.
 */
#include "datafiles/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The format must take exactly one double. Text beyond 63 characters would be cut off by snprintf,
// so wider fields need a larger buffer.
std::string Printf(const char* format, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

TEST(TextFormat, FieldsMatchTheCLibrary)
{
    const long long counts[] = {0, 1, -1, 5, -5, 9, 10, 99, -99, 100, 1234, -1234, 32767, -32768, 65535, 16777215};
    for (long long c : counts) {
        for (int decimals = 1; decimals <= 4; ++decimals) {
            for (int precision : {1, 2, 3, 4}) {
                std::string out;
                datafiles::text::Scaled(out, c, decimals, 8, precision);
                char format[16];
                // The doubled percent sign leaves a literal one, so precision 2 builds "%8.2f";
                // the 8 must stay equal to the width passed to Scaled.
                std::snprintf(format, sizeof format, "%%8.%df", precision);
                EXPECT_EQ(out, Printf(format, static_cast<double>(c) * datafiles::text::kScale[decimals]))
                    << c << " " << decimals << " " << precision;
            }
        }
        char expected[32];
        // A precision on %d is a minimum digit count that excludes the sign: with "%2.2d", 5 gives
        // "05" and -5 gives "-05", one wider than the field. The casts are needed because %d takes
        // an int, which every count here fits.
        std::snprintf(expected, sizeof expected, "%5d|%2.2d|%4.4d", static_cast<int>(c), static_cast<int>(c),
                      static_cast<int>(c));
        std::string out;
        datafiles::text::Int(out, c, 5);
        // The formatters append, so one string collects all three fields.
        out += '|';
        datafiles::text::Int(out, c, 2, 2);
        out += '|';
        datafiles::text::Int(out, c, 4, 4);
        EXPECT_EQ(out, expected);
    }
    // The sign survives rounding to zero: -0.0004 must give "  -0.00".
    for (double v : {0.0, -0.0004, 359.995, 1e-9, -12.3456, 123456.789}) {
        std::string out;
        datafiles::text::Fixed(out, v, 7, 2);
        EXPECT_EQ(out, Printf("%7.2f", v));
    }
}

} // namespace

namespace {

// Near-ties and values that round to zero from below are where a shortcut
// would differ from the C library.
TEST(TextFormat, FixedAgreesWithTheCLibraryOnHardValues)
{
    // Values such as 0.125, 0.5 and 2.5 are exact in binary and so true ties, while 2.675 is
    // stored slightly below its tie and gives 2.67 at two decimals.
    const double values[] = {-0.0,        0.0005,    0.0015,       0.0025, 1.0005, 2.675,   -2.675,
                             0.125,       -0.125,    0.375,        1e-7,   -1e-7,  -0.0004, 359.995,
                             89.99999999, 0.1 + 0.2, 1234567.8905, -0.5,   0.5,    1.5,     2.5};
    for (double v : values) {
        for (int precision = 0; precision <= 4; ++precision) {
            char format[16];
            std::snprintf(format, sizeof format, "%%9.%df", precision);
            std::string out;
            datafiles::text::Fixed(out, v, 9, precision);
            EXPECT_EQ(out, Printf(format, v)) << v << " " << precision;
        }
    }
    // The root is taken of the absolute value and the sign put back afterwards. Near -20000 the
    // result is about -165.529, eight characters, so the field must also outgrow its width of 7.
    for (int i = -20000; i <= 20000; i += 7) {
        const double v = std::sqrt(std::abs(i) * 1.37) * (i < 0 ? -1 : 1);
        std::string out;
        datafiles::text::Fixed(out, v, 7, 3);
        ASSERT_EQ(out, Printf("%7.3f", v)) << v;
    }
}

} // namespace

namespace {

// Both bounds are inclusive and the step must be positive. Each count is checked twice, as an
// integer through FieldTo and as a scaled double through FixedTo.
template <int Decimals, int Width> void ExpectFieldsLikePrintf(long long from, long long to, long long step)
{
    char format[16];
    std::snprintf(format, sizeof format, "%%%d.%df", Width, Decimals);
    char field[datafiles::text::kFieldRoom];
    for (long long c = from; c <= to; c += step) {
        const double value = static_cast<double>(c) * datafiles::text::kScale[Decimals];
        char* end = datafiles::text::FieldTo<Decimals, Width>(field, c);
        // The string is built from the start and the returned end, so no terminating zero is
        // relied on.
        ASSERT_EQ(std::string(field, end), Printf(format, value)) << c;
        end = datafiles::text::FixedTo<Decimals, Width>(field, value);
        ASSERT_EQ(std::string(field, end), Printf(format, value)) << value;
    }
}

// The fields of every cell, by their tables, across the counts of a word and
// past them.
TEST(TextFormat, TableFieldsMatchTheCLibrary)
{
    // The steps above 1 share no factor with 10, so the low digits keep changing instead of
    // repeating a few endings.
    ExpectFieldsLikePrintf<0, 5>(-120000, 120000, 7);
    ExpectFieldsLikePrintf<1, 5>(-120000, 120000, 7);
    ExpectFieldsLikePrintf<1, 6>(-120000, 120000, 7);
    ExpectFieldsLikePrintf<2, 6>(-120000, 120000, 7);
    ExpectFieldsLikePrintf<2, 7>(-1200000, 1200000, 13);
    ExpectFieldsLikePrintf<3, 7>(-120000, 120000, 1);
    ExpectFieldsLikePrintf<3, 7>(-17000000, 17000000, 9973);
    ExpectFieldsLikePrintf<3, 10>(-1700000000, 1700000000, 999983); // wider than any table
    for (double v : {0.0, -0.0, -0.0004, -0.0005, 359.995, 359.999, 0.0005, 2.675, 1e-9, -12.3456, 123456.789}) {
        char field[datafiles::text::kFieldRoom];
        char* end = datafiles::text::FixedTo<2, 7>(field, v);
        EXPECT_EQ(std::string(field, end), Printf("%7.2f", v)) << v;
        end = datafiles::text::FixedTo<3, 7>(field, v);
        EXPECT_EQ(std::string(field, end), Printf("%7.3f", v)) << v;
        end = datafiles::text::FixedTo<4, 7>(field, v);
        EXPECT_EQ(std::string(field, end), Printf("%7.4f", v)) << v;
    }
}

} // namespace

namespace {

// Counts written from their own digits at every width a line uses, across
// the digit boundaries of the whole part and the fraction.
TEST(TextFormat, CountFieldsMatchTheCLibraryAtEveryWidth)
{
    const long long counts[] = {0,     1,      -1,     9,      10,      -10,      99,        100,       999,
                                1000,  -1000,  9999,   10000,  -10001,  99999,    100000,    -123456,   999999,
                                32767, -32768, 655350, 999999, 9999999, 12345678, -99999999, 999999999, 5000000000};
    for (long long c : counts) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            for (int width = 0; width <= 16; ++width) {
                char field[datafiles::text::kFieldRoom];
                char* end = datafiles::text::ScaledDigitsTo(field, c, decimals, width);
                char format[16];
                // At width 0 this builds "%0.2f", where printf reads the 0 as a flag rather than a
                // width; without a width it pads nothing, so the comparison still holds.
                std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
                ASSERT_EQ(std::string(field, end),
                          Printf(format, static_cast<double>(c) * datafiles::text::kScale[decimals]))
                    << c << " " << decimals << " " << width;
            }
        }
    }
}

} // namespace
