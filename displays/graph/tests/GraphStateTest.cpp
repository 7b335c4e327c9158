/*
 * Checks the store behind a graph: what it keeps of written cells, arrays and texts, and how it
 * turns cells into runs of points to draw. Most tests size a state first and then write, because
 * cells outside the subsets and points are dropped. The last two tests cover the date conversion
 * and CutToColumns, which need no state.
 */
#include "displays/graph/GraphState.h"
#include "displays/graph/CutLines.h"
#include "displays/graph/Graph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace displays {
namespace {

using namespace graphprop;

CGraphState Sized(int subsets, int points)
{
    CGraphState s;
    s.SetInt(kSubsets, subsets);
    s.SetInt(kPoints, points);
    return s;
}

TEST(GraphStateTest, MissingCellsSplitASubsetIntoRuns)
{
    CGraphState s = Sized(1, 6);
    // No marker has been set yet, so the missing value works by default, and NaN splits a run as
    // well. What remains is points 0 and 1, then 3, then 5.
    const double y[] = {1, 2, kMissingValue, 4, NAN, 6};
    for (int p = 0; p < 6; ++p) {
        s.SetCell(kXData, 0, p, p * 10);
        s.SetCell(kYData, 0, p, y[p]);
    }
    const auto runs = s.Runs(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (std::vector<GraphPoint>{{0, 1}, {10, 2}}));
    EXPECT_EQ(runs[1], (std::vector<GraphPoint>{{30, 4}}));
    EXPECT_EQ(runs[2], (std::vector<GraphPoint>{{50, 6}}));

    // a marker of the views' own choosing, on either value
    s.SetArray(kMissingY, {4});
    // Points 3 and 5 now drop out too. Point 2 still holds the default missing value and stays
    // missing beside the new marker, otherwise X would reach 20 below.
    s.SetArray(kMissingX, {50});
    EXPECT_EQ(s.Runs(0).size(), 1u);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    ASSERT_TRUE(s.Extent(0, 1, x0, x1, y0, y1));
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 2);
}

TEST(GraphStateTest, CellsKeepFloatsAndDatesAsWritten)
{
    CGraphState s = Sized(2, 3);
    s.SetCell(kYData, 1, 2, 0.1);
    // Y cells are floats, so 0.1 comes back rounded. A float near 46010 moves in steps of over
    // five minutes, which is why the date below must keep its full double.
    EXPECT_EQ(s.GetCell(kYData, 1, 2), static_cast<double>(0.1f));
    s.SetCell(kXDateData, 1, 2, 46010.123456789);
    EXPECT_EQ(s.GetCell(kXDateData, 1, 2), 46010.123456789);
    // outside the subsets and points nothing is written, and nothing reads past them
    s.SetCell(kYData, 2, 0, 5);
    // With two subsets of three points, subset 2 and point 3 are each one past the end.
    s.SetCell(kYData, 0, 3, 5);
    EXPECT_EQ(s.GetCell(kYData, 2, 0), kMissingValue);
    EXPECT_EQ(s.GetCell(kYData, -1, 0), kMissingValue);
}

TEST(GraphStateTest, AnEmptiedArrayStaysWritable)
{
    CGraphState s = Sized(1, 4);
    s.SetArray(kYData, {1, 2, 3, 4});
    s.SetArray(kYData, {});
    EXPECT_TRUE(s.Runs(0).empty());
    // A write after emptying must still find room for point 3. X is never set here, and that alone
    // does not make the point missing.
    s.SetCell(kYData, 0, 3, 7);
    EXPECT_EQ(s.GetCell(kYData, 0, 3), 7);
    EXPECT_EQ(s.Runs(0).size(), 1u);
    // more points keep what was written
    s.SetInt(kPoints, 8);
    EXPECT_EQ(s.GetCell(kYData, 0, 3), 7);
    EXPECT_EQ(s.GetCell(kYData, 0, 7), kMissingValue);
}

TEST(GraphStateTest, AppendedValuesPushTheOldestOut)
{
    CGraphState s = Sized(1, 5);
    s.SetArray(kYData, {1, 2, 3, 4, 5});
    s.SetArray(kXDateData, {10, 11, 12, 13, 14});
    // Two new values shift the array by two, so 1 and 2 fall out. X is appended on its own and
    // here goes to the dates.
    s.SetArray(kAppendY, {0, 0});
    s.SetArray(kAppendX, {0.5, 0.25});
    EXPECT_EQ(s.GetArray(kYData), (std::vector<double>{3, 4, 5, 0, 0}));
    EXPECT_EQ(s.GetArray(kXDateData), (std::vector<double>{12, 13, 14, 0.5, 0.25}));
    // Nine values for five points replace everything, and the length stays five.
    s.SetArray(kAppendY, std::vector<double>(9, -1)); // more than the points
    EXPECT_EQ(s.GetArray(kYData), (std::vector<double>(5, -1)));
}

TEST(GraphStateTest, TextsAreKeptAsTheWindowKeepsThem)
{
    CGraphState s;
    s.SetText(kTitle, std::string(80, 'T'));
    EXPECT_EQ(s.GetText(kTitle).size(), 64u);
    s.SetElementText(kSubsetLabels, 2, "Myz");
    EXPECT_EQ(s.GetElementText(kSubsetLabels, 2), "Myz");
    EXPECT_EQ(s.GetElementText(kSubsetLabels, 1), "");
    s.SetInt(3271, 10);
    EXPECT_EQ(s.GetInt(3271), 10); // a number without a role is read back as given
}

TEST(GraphStateTest, SerialDates)
{
    // The arguments are month, day, years since 1900 and the time. Day 0 is 30 December 1899, so
    // noon of that day gives 0.5; 30 February does not exist and gives 0.
    EXPECT_DOUBLE_EQ(SerialDate(1, 1, 100, 0, 0, 0), 36526.0);
    EXPECT_DOUBLE_EQ(SerialDate(12, 30, -1, 12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(SerialDate(2, 30, 100, 0, 0, 0), 0.0);
}

TEST(GraphStateTest, RunsAreCutToTheFirstLastLowestAndHighestOfEachColumn)
{
    // an hour at 16 points a second, 800 columns wide
    std::vector<GraphPoint> run;
    for (int i = 0; i < 57600; ++i)
        run.push_back({i / 16.0, std::sin(i * 0.01) + (i == 30001 ? 5.0 : 0.0)});
    const auto cut = CutToColumns(run, ColumnGrid{0, 3600, 0, 800});
    // Each column covers 72 points and keeps at most four, so 57600 shrink to 4 * 800 = 3200 or
    // fewer.
    EXPECT_LE(cut.size(), 3200u);
    EXPECT_EQ(cut.front(), run.front());
    EXPECT_EQ(cut.back(), run.back());
    EXPECT_NE(std::find(cut.begin(), cut.end(), run[30001]), cut.end()) << "a spike survives";
    // The kept points must stay in order of X, whichever of the lowest and highest comes first.
    EXPECT_TRUE(std::is_sorted(cut.begin(), cut.end(), [](auto& a, auto& b) { return a.x < b.x; }));
    // a run of one point a column is drawn as it is
    std::vector<GraphPoint> sparse;
    // Points 36 seconds apart lie eight columns apart, so no two share a column.
    for (int i = 0; i < 100; ++i)
        sparse.push_back({i * 36.0, std::sin(i * 0.3)});
    EXPECT_EQ(CutToColumns(sparse, ColumnGrid{0, 3600, 0, 800}), sparse);
}

} // namespace
} // namespace displays
