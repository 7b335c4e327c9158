#pragma once

#include "displays/graph/GraphState.h"

#include <utility>
#include <vector>

namespace displays {

// The pixel columns of a plot: a value x lies in column
// floor(left + (x - xMin) * width / (xMax - xMin) + 0.5), a column being the
// values whose points a pen of two pixels draws over the same two pixel
// columns. Columns far outside the plot are taken as one on either side.
struct ColumnGrid {
    double xMin = 0;
    double xMax = 1;
    double left = 0;  // the plot's left edge, in pixels of the device
    double width = 0; // the plot's width in pixels
    bool operator==(const ColumnGrid&) const = default;

    bool Valid() const { return width > 0 && xMax > xMin; }
    long ColumnOf(double x) const;
};

// A run cut to what the grid's columns can show: the first, last, lowest and
// highest point of each column's stretch of neighbours, in their order.
std::vector<GraphPoint> CutToColumns(const std::vector<GraphPoint>& run, const ColumnGrid& grid);

// The lines a graph draws, kept cut to its pixel columns. A subset's points
// are held in blocks of neighbours, each block's runs cut on their own, so a
// new sample recomputes only the block it falls in; a change of the grid, of
// the subsets, of the missing-value markers or of all cells recomputes all.
// The cells themselves stay whole in the graph's state.
class CCutLines {
public:
    struct Block {
        // pieces of line without a gap; the last one ends with the next
        // block's first point when the line goes on there
        std::vector<std::vector<GraphPoint>> pieces;
        bool joinsNext = false;
    };
    // Graphs of at most this many points a column are drawn point by point.
    static constexpr int kPointsPerColumn = 4;

    void Touch(int subset, int first, int last);
    void TouchAll() { m_all = true; }
    // Brings the blocks up to date with the state and the grid; returns the
    // blocks recomputed as (subset, block).
    std::vector<std::pair<int, int>> Update(const CGraphState& state, const ColumnGrid& grid);
    // Whether the last update recomputed every block.
    bool WasWhole() const { return m_wasWhole; }
    const std::vector<Block>& Blocks(int subset) const { return m_blocks[static_cast<size_t>(subset)]; }
    int Subsets() const { return static_cast<int>(m_blocks.size()); }
    // Every point handed on as it is, for comparing pictures.
    void SetCutting(bool on);

private:
    static int BlockSizeFor(int points);
    void Recompute(const CGraphState& state, int subset, int block);

    std::vector<std::vector<Block>> m_blocks;
    std::vector<std::vector<std::pair<int, int>>> m_touched; // per subset: stretches of first and last point
    ColumnGrid m_grid;
    bool m_all = true;
    bool m_cut = false;
    bool m_cutting = true;
    bool m_wasWhole = false;
    int m_points = 0;
    int m_blockSize = 1;
};

} // namespace displays
