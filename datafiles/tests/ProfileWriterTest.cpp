#include "datafiles/ProfileOutputs.h"

#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace kit = datafiles::testkit;

std::string Printf(const char* format, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// Speed and direction as the C library gives them, the way the lines print them.
void Expected(double first, double second, std::string& speed, std::string& direction)
{
    double s = 0;
    double d = 0;
    datafiles::ProfileWriter::SpeedDirection(0, first, second, s, d);
    speed = Printf("%7.3f", s);
    direction = Printf("%7.2f", d);
}

// Every pair of east and north counts of a grid, 128 cells to a record,
// through the CSV line, against the C library's atan2 and printf.
TEST(ProfileWriter, SpeedAndDirectionOfEveryCellAgreeWithTheCLibrary)
{
    kit::PinnedLocale locale;
    base::SetLocaleFormat(&locale);
    constexpr int kCells = 128;
    datafiles::ProfileFormat format;
    format.beams = 3;
    format.cells = kCells;
    format.csvSeparator = ";";
    datafiles::ProfileWriter writer(format);

    std::vector<std::pair<int, int>> pairs;
    for (int east = -2400; east <= 2400; east += 7)
        for (int north = -2400; north <= 2400; north += 11)
            pairs.emplace_back(east, north);
    // Exactly on the axes and the diagonals, and the largest counts.
    for (int v : {0, 1, -1, 1000, -1000, 32767, -32768}) {
        for (int w : {0, 1, -1, 1000, -1000, 32767, -32768}) {
            pairs.emplace_back(v, w);
            pairs.emplace_back(v, v);
        }
    }
    while (pairs.size() % kCells != 0)
        pairs.emplace_back(3, 4);

    size_t checked = 0;
    for (size_t at = 0; at < pairs.size(); at += kCells) {
        const kit::Bytes r = kit::ProfileRecord(
            0x21, 3, kCells, {}, {},
            [&](int b, int c) {
                const auto& [east, north] = pairs[at + static_cast<size_t>(c)];
                return b == 0 ? east : (b == 1 ? north : 0);
            },
            [](int, int) { return 0; });
        std::string line;
        writer.CsvLine(line, base::SYSTEMTIME{}, r.data(), false);
        std::vector<std::string> fields;
        std::stringstream in(line.substr(0, line.size() - 1));
        for (std::string field; std::getline(in, field, ';');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 9u + 2 * kCells);
        for (int c = 0; c < kCells; ++c) {
            const auto& [east, north] = pairs[at + static_cast<size_t>(c)];
            std::string speed;
            std::string direction;
            Expected(east * 0.001, north * 0.001, speed, direction);
            ASSERT_EQ(fields[9 + 2 * static_cast<size_t>(c)], speed) << east << " " << north;
            ASSERT_EQ(fields[10 + 2 * static_cast<size_t>(c)], direction) << east << " " << north;
            ++checked;
        }
    }
    EXPECT_GT(checked, 290000u);
    base::SetLocaleFormat(nullptr);
}

// The sentences print the direction to one decimal: the same grid of counts
// at both velocity scales, against the C library.
TEST(ProfileWriter, DirectionToOneDecimalAgreesWithTheCLibrary)
{
    size_t checked = 0;
    for (double scale : {0.001, 0.0001}) {
        for (int east = -3000; east <= 3000; east += 7) {
            for (int north = -3000; north <= 3000; north += 13) {
                double s = 0;
                double d = 0;
                datafiles::ProfileWriter::SpeedDirection(0, east * scale, north * scale, s, d);
                const double near = datafiles::ProfileWriter::Direction(east * scale, north * scale, 1);
                ASSERT_EQ(Printf("%.1f", near), Printf("%.1f", d)) << east << " " << north;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 390000u);
}

} // namespace
