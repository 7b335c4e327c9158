/*
 * Checks that cutting a graph's lines to pixel columns piece by piece gives the same lines as
 * cutting them from nothing. The tests fill a CGraphState, let a CCutLines update from it, change
 * cells, sizes or the grid, and update again. Rewritten cells are reported through Touch or
 * TouchAll, while changed sizes and grids are left for Update to notice. Drawn joins the resulting
 * blocks into lines and DrawnFresh supplies the reference, so a test can ask both how little was
 * recomputed and whether the lines are still right.
 */
#include "displays/graph/CutLines.h"
#include "displays/graph/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace displays {
namespace {

using namespace graphprop;

constexpr int kHour = 3600 * 16;
// 57600 samples over 1100 columns are about 52 a column, so the sweep is dense enough to be cut.
const ColumnGrid kGrid{0, 3600, 60.5, 1100};

// An hour's sweep of two subsets at 16 points a second.
CGraphState HourSweep()
{
    CGraphState s;
    s.SetInt(kSubsets, 2);
    // The counts come before the cells, because a state ignores writes outside its subsets and
    // points.
    s.SetInt(kPoints, kHour);
    for (int p = 0; p < kHour; ++p)
        for (int sub = 0; sub < 2; ++sub) {
            s.SetCell(kXData, sub, p, p / 16.0);
            // Y stays within 1.05 of zero, so the 9.0 and 5.0 written by the tests stand out as
            // spikes.
            s.SetCell(kYData, sub, p, std::sin(p * 0.001 + sub) + 0.05 * std::sin(p * 1.7));
        }
    return s;
}

// The line of a subset as drawn: the pieces of all blocks, joined where a block goes on into the next.
std::vector<std::vector<GraphPoint>> Drawn(const CCutLines& cut, int subset)
{
    std::vector<std::vector<GraphPoint>> lines;
    // Tells whether the block just handled goes on into the next. Such a block must have left a
    // piece, as lines.back() needs one.
    bool joins = false;
    for (const auto& block : cut.Blocks(subset)) {
        for (size_t i = 0; i < block.pieces.size(); ++i) {
            const auto& piece = block.pieces[i];
            if (i == 0 && joins) {
                EXPECT_EQ(lines.back().back(), piece.front());
                // Neighbouring blocks share the sample at their border, so the copy that opens the
                // second block is skipped.
                lines.back().insert(lines.back().end(), piece.begin() + 1, piece.end());
            } else {
                lines.push_back(piece);
            }
        }
        joins = block.joinsNext;
    }
    return lines;
}

std::vector<std::vector<GraphPoint>> DrawnFresh(const CGraphState& state, int subset, const ColumnGrid& grid = kGrid)
{
    // A new object has no earlier blocks to reuse, so its first Update cuts everything.
    CCutLines fresh;
    fresh.Update(state, grid);
    return Drawn(fresh, subset);
}

TEST(CutLinesTest, NewSamplesRecomputeOnlyTheirBlocksAndDrawWhatAWholeCutDraws)
{
    struct Case {
        const char* what;
        std::function<void(CGraphState&, CCutLines&)> change;
        size_t mostBlocks; // recomputed, over both subsets
    };
    auto write = [](int subset, int point, double y) {
        // Captured by value, as the returned function outlives these parameters. Touch is what
        // tells the cut which samples were rewritten.
        return [=](CGraphState& s, CCutLines& cut) {
            s.SetCell(kYData, subset, point, y);
            cut.Touch(subset, point, point);
        };
    };
    // The limits fit blocks of 256 samples: 30000 lies inside block 117, while 1024 opens block 4
    // and also ends block 3. The sweep fills 225 blocks exactly, so 100 more points add one block
    // and extend the one before it, in both subsets. With 2000 fewer, only the block that is now
    // last has to be shortened.
    const Case cases[] = {
        {"a sample amid a block", write(0, 30000, 0.2), 1},
        {"a spike", write(1, 30001, 9.0), 1},
        {"a gap", write(0, 30002, kMissingValue), 1},
        {"the first sample of a block", write(0, 1024, 0.3), 2}, // the block before ends with it
        {"the last sample", write(1, kHour - 1, -0.7), 1},
        {"more points", [](CGraphState& s, CCutLines&) { s.SetInt(kPoints, kHour + 100); }, 4},
        {"fewer points", [](CGraphState& s, CCutLines&) { s.SetInt(kPoints, kHour - 2000); }, 2},
    };
    for (const Case& c : cases) {
        CGraphState state = HourSweep();
        CCutLines cut;
        cut.Update(state, kGrid);
        EXPECT_TRUE(cut.WasWhole());
        c.change(state, cut);
        const auto done = cut.Update(state, kGrid);
        EXPECT_FALSE(cut.WasWhole()) << c.what;
        // The lower bound catches a change that went unnoticed, the upper one a cut that redid too
        // much.
        EXPECT_GE(done.size(), 1u) << c.what;
        EXPECT_LE(done.size(), c.mostBlocks) << c.what;
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(Drawn(cut, s), DrawnFresh(state, s)) << c.what << ", subset " << s;
    }
}

TEST(CutLinesTest, AScatterThatGrowsAndThenWrapsRecomputesOnlyWhatItWrites)
{
    // the sine/cosine scatter: records of 1024 samples join its end, and once
    // it is full they take the place of the oldest
    constexpr int kRecord = 1024, kBound = 20000;
    const ColumnGrid grid{-32768, 32768, 80, 500};
    CGraphState state;
    CCutLines cut;
    int points = 0, next = 0, wholes = 0;
    for (int record = 0; record < 30; ++record) {
        // Nineteen records make 19456 points; the twentieth adds 544 and writes its other 480 over
        // points 0 to 479.
        const int grown = std::min(points + kRecord, kBound);
        state.SetInt(kPoints, grown);
        for (int k = 0; k < kRecord; ++k) {
            // std::exchange hands out the old position and moves next on, so overwriting starts at
            // point 0.
            const int at = points < kBound ? points++ : std::exchange(next, (next + 1) % kBound);
            const double phase = (record * kRecord + k) * 0.05;
            state.SetCell(kXData, 0, at, 20000 * std::sin(phase));
            state.SetCell(kYData, 0, at, 15000 * std::cos(phase));
            cut.Touch(0, at, at);
        }
        const auto done = cut.Update(state, grid);
        wholes += cut.WasWhole();
        // of 79 blocks, those a record writes and the one before each stretch of them
        if (!cut.WasWhole()) {
            // A record covers four blocks when it starts on a border and five when it does not.
            // The twentieth splits into blocks 76 to 78 and 0 to 1.
            EXPECT_LE(done.size(), 7u) << "record " << record;
        }
        ASSERT_EQ(Drawn(cut, 0), DrawnFresh(state, 0, grid)) << "record " << record;
    }
    EXPECT_EQ(wholes, 2) << "the first record, and the one from which on the scatter is cut";
}

TEST(CutLinesTest, AFewPointsAColumnAndGapsStayGaps)
{
    CGraphState state = HourSweep();
    state.SetCell(kYData, 0, 40000, 5.0);
    for (int p = 20000; p < 20960; ++p)
        state.SetCell(kYData, 0, p, kMissingValue);
    CCutLines cut;
    cut.Update(state, kGrid);
    const auto lines = Drawn(cut, 0);
    ASSERT_EQ(lines.size(), 2u) << "one line each side of the gap";
    // 19999 is the last sample before the gap and 20960 the first after it; the cut must keep both
    // unchanged.
    EXPECT_EQ(lines[0].back(), (GraphPoint{19999 / 16.0, state.GetCell(kYData, 0, 19999)}));
    EXPECT_EQ(lines[1].front(), (GraphPoint{20960 / 16.0, state.GetCell(kYData, 0, 20960)}));
    size_t points = 0;
    bool spike = false;
    for (const auto& line : lines) {
        points += line.size();
        for (const GraphPoint& p : line)
            spike = spike || p.y == 5.0;
    }
    EXPECT_LE(points, 4u * 1107) << "four a column at most";
    EXPECT_TRUE(spike);
    // Cutting leaves the state alone: samples 0 to 19999 are all still in the first run.
    EXPECT_EQ(state.Runs(0)[0].size(), 20000u) << "the cells stay whole";
}

TEST(CutLinesTest, AWholeCutWhenWhatIsShownChanges)
{
    struct Case {
        const char* what;
        std::function<void(CGraphState&, ColumnGrid&, CCutLines&)> change;
    };
    // A new marker changes what the stored values mean without writing a cell, so that case calls
    // TouchAll itself; the others rely on Update alone.
    const Case cases[] = {
        {"a zoom", [](CGraphState&, ColumnGrid& g, CCutLines&) { g.xMin = 600, g.xMax = 1200; }},
        {"a new size", [](CGraphState&, ColumnGrid& g, CCutLines&) { g.width = 700; }},
        {"the plot moved", [](CGraphState&, ColumnGrid& g, CCutLines&) { g.left = 80; }},
        {"another marker", [](CGraphState& s, ColumnGrid&, CCutLines& c) { s.SetArray(kMissingY, {0}), c.TouchAll(); }},
        {"another subset", [](CGraphState& s, ColumnGrid&, CCutLines&) { s.SetInt(kSubsets, 3); }},
    };
    for (const Case& c : cases) {
        CGraphState state = HourSweep();
        ColumnGrid grid = kGrid;
        CCutLines cut;
        cut.Update(state, grid);
        c.change(state, grid, cut);
        cut.Update(state, grid);
        EXPECT_TRUE(cut.WasWhole()) << c.what;
        EXPECT_TRUE(cut.Update(state, grid).empty()) << c.what << ": nothing more to do";
    }
}

TEST(CutLinesTest, AGraphOfFewPointsAColumnIsDrawnPointByPoint)
{
    CGraphState state;
    // The number of subsets is left at its default, so the test relies on a new state having at
    // least one.
    state.SetInt(kPoints, 2000);
    for (int p = 0; p < 2000; ++p) {
        state.SetCell(kXData, 0, p, p);
        state.SetCell(kYData, 0, p, std::sin(p * 0.7));
    }
    for (bool cutting : {true, false}) {
        CCutLines cut;
        cut.SetCutting(cutting);
        cut.Update(state, ColumnGrid{0, 2000, 0, 500}); // four points a column
        EXPECT_EQ(Drawn(cut, 0), state.Runs(0));
    }
    CCutLines cut;
    // The same 2000 points at 20 a column must lose some.
    cut.Update(state, ColumnGrid{0, 2000, 0, 100});
    EXPECT_LT(Drawn(cut, 0)[0].size(), 2000u);
}

} // namespace
} // namespace displays
