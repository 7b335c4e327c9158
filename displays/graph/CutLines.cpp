#include "displays/graph/CutLines.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace displays {

namespace {

// Columns this far outside the plot still count one by one, so that a pen's
// width reaching into the plot is drawn from the points themselves.
constexpr double kMarginColumns = 3;
// Blocks a subset is held in, at most (and at least kMinBlock points each).
constexpr unsigned kBlocks = 128;
constexpr int kMinBlock = 256;
// Stretches of touched points kept apart before they are taken as one.
constexpr size_t kMaxStretches = 8;

} // namespace

long ColumnGrid::ColumnOf(double x) const
{
    const double column = std::floor(left + (x - xMin) * (width / (xMax - xMin)) + 0.5);
    return static_cast<long>(
        std::clamp(column, std::floor(left) - kMarginColumns, std::ceil(left + width) + kMarginColumns));
}

std::vector<GraphPoint> CutToColumns(const std::vector<GraphPoint>& run, const ColumnGrid& grid)
{
    if (!grid.Valid())
        return run;
    // ColumnOf with its terms taken once: a refresh cuts thousands of points
    const double scale = grid.width / (grid.xMax - grid.xMin);
    const double base = grid.left - grid.xMin * scale + 0.5;
    const double first = std::floor(grid.left) - kMarginColumns;
    const double last = std::ceil(grid.left + grid.width) + kMarginColumns;
    const auto columnOf = [&](double x) { return std::clamp(std::floor(x * scale + base), first, last); };
    std::vector<GraphPoint> out;
    out.reserve(std::min(run.size(), static_cast<size_t>(last - first + 1) * 4));
    size_t start = 0;
    double column = run.empty() ? 0 : columnOf(run[0].x);
    while (start < run.size()) {
        // the points of one column, in their order
        size_t end = start + 1;
        double next = column;
        while (end < run.size() && (next = columnOf(run[end].x)) == column)
            ++end;
        size_t lo = start, hi = start;
        for (size_t i = start + 1; i < end; ++i) {
            if (run[i].y < run[lo].y)
                lo = i;
            if (run[i].y > run[hi].y)
                hi = i;
        }
        size_t keep[] = {start, lo, hi, end - 1};
        std::sort(std::begin(keep), std::end(keep));
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back(run[keep[k]]);
        start = end;
        column = next;
    }
    return out;
}

void CCutLines::Touch(int subset, int first, int last)
{
    if (subset < 0 || first > last)
        return;
    if (static_cast<size_t>(subset) >= m_touched.size())
        m_touched.resize(static_cast<size_t>(subset) + 1);
    auto& stretches = m_touched[static_cast<size_t>(subset)];
    // samples come one after the other, and a sweep or a ring of them starts again at its first
    if (!stretches.empty() && first <= stretches.back().second + 1 && last >= stretches.back().first - 1) {
        stretches.back() = {std::min(first, stretches.back().first), std::max(last, stretches.back().second)};
        return;
    }
    stretches.emplace_back(first, last);
    if (stretches.size() > kMaxStretches) {
        int lo = first, hi = last;
        for (const auto& [a, b] : stretches)
            lo = std::min(lo, a), hi = std::max(hi, b);
        stretches.assign(1, {lo, hi});
    }
}

void CCutLines::SetCutting(bool on)
{
    m_cutting = on;
    m_all = true;
}

int CCutLines::BlockSizeFor(int points)
{
    // a power of two, so that a growing graph keeps its blocks for a while
    return std::max(kMinBlock, static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(points, 1))) / kBlocks));
}

std::vector<std::pair<int, int>> CCutLines::Update(const CGraphState& state, const ColumnGrid& grid)
{
    const int points = state.Points();
    const int subsets = state.Subsets();
    const int blockSize = BlockSizeFor(points);
    const bool cut = m_cutting && grid.Valid() && points > kPointsPerColumn * std::ceil(grid.width);
    m_wasWhole = m_all || grid != m_grid || cut != m_cut || blockSize != m_blockSize || subsets != Subsets();
    if (!m_wasWhole && points != m_points)
        // cells keep their places as the points grow or shrink: only the blocks from the old end on change
        for (int s = 0; s < subsets; ++s)
            Touch(s, std::max(std::min(points, m_points) - 1, 0), std::max(points, m_points) - 1);
    const size_t blocks = static_cast<size_t>((points + blockSize - 1) / blockSize);
    m_grid = grid;
    m_cut = cut;
    m_points = points;
    m_blockSize = blockSize;
    m_all = false;

    std::vector<std::pair<int, int>> done;
    if (m_wasWhole)
        m_blocks.assign(static_cast<size_t>(subsets), {});
    m_touched.resize(static_cast<size_t>(subsets));
    std::vector<bool> wanted;
    for (int s = 0; s < subsets; ++s) {
        m_blocks[static_cast<size_t>(s)].resize(blocks);
        wanted.assign(blocks, m_wasWhole);
        for (const auto& [lo, hi] : m_touched[static_cast<size_t>(s)])
            if (points > 0)
                // the block before a touched first point ends with that point
                for (int b = std::clamp(lo - 1, 0, points - 1) / blockSize;
                     b <= std::clamp(hi, 0, points - 1) / blockSize; ++b)
                    wanted[static_cast<size_t>(b)] = true;
        m_touched[static_cast<size_t>(s)].clear();
        for (size_t b = 0; b < blocks; ++b)
            if (wanted[b]) {
                Recompute(state, s, static_cast<int>(b));
                done.emplace_back(s, static_cast<int>(b));
            }
    }
    return done;
}

void CCutLines::Recompute(const CGraphState& state, int subset, int block)
{
    const int first = block * m_blockSize;
    Block& out = m_blocks[static_cast<size_t>(subset)][static_cast<size_t>(block)];
    out.pieces = state.Runs(subset, first, std::min(first + m_blockSize, m_points), &out.joinsNext);
    if (!m_cut)
        return;
    for (size_t r = 0; r < out.pieces.size(); ++r) {
        auto& piece = out.pieces[r];
        // the next block's first point stays as it is, to join the two
        const bool join = out.joinsNext && r + 1 == out.pieces.size();
        const GraphPoint next = piece.back();
        if (join)
            piece.pop_back();
        piece = CutToColumns(piece, m_grid);
        if (join)
            piece.push_back(next);
    }
}

} // namespace displays
