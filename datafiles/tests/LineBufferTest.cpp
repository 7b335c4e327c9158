#include "datafiles/InPlaceFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace lines = datafiles::lines;

// The line of every value as the in-place buffer builds it and as the
// string fields do, one field of each kind per value.
void ExpectSameLine(const std::vector<double>& values, const std::string& sep)
{
    std::string expected = "head";
    std::string built = "head";
    {
        lines::LineBuffer line(built, sep);
        for (double v : values) {
            lines::Fixed(expected, sep, v, 8, 3);
            lines::Fixed(expected, sep, v, 7, 3);
            lines::Fixed(expected, sep, v, 5, 1);
            lines::Int(expected, sep, std::isfinite(v) && std::fabs(v) < 1e15 ? v : lines::kNone, 5);
            line.Sep().Fixed<3, 8>(v).Sep().Fixed<3, 7>(v).Sep().Fixed<1, 5>(v);
            line.Sep().Int<5>(std::isfinite(v) && std::fabs(v) < 1e15 ? v : lines::kNone);
        }
        const base::SYSTEMTIME t{.wYear = 2026,
                                 .wMonth = 12,
                                 .wDayOfWeek = 0,
                                 .wDay = 9,
                                 .wHour = 7,
                                 .wMinute = 5,
                                 .wSecond = 3,
                                 .wMilliseconds = 0};
        expected += sep;
        lines::DateWithMilliseconds(expected, t, 50, sep);
        expected += '\n';
        line.Sep().DateWithMilliseconds(t, 50).Char('\n');
    }
    EXPECT_EQ(built, expected);
}

TEST(LineBuffer, FieldsEqualTheStringFieldsWhateverTheirLength)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Short, signed, tied, missing, and long enough to pass a field's usual
    // room or the whole buffer, so that it is moved to the text mid-line.
    const std::vector<double> values = {0.0,   -0.0,  -0.0004, 0.0005, 1.0005, -12.3456,     99999.9995, 123456.789,
                                        -1e11, 1e300, -1e300,  inf,    -inf,   lines::kNone, 65.536,     -9};
    const std::string longSeparator(300, ';');
    for (const std::string& sep : {std::string(" "), std::string("\t;"), longSeparator}) {
        SCOPED_TRACE(sep.size());
        ExpectSameLine(values, sep);
        // Many long fields: the buffer fills many times over.
        ExpectSameLine(std::vector<double>(40, 1e300), sep);
    }
}

} // namespace
