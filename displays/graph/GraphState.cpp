/*
 * Holds what a graph has been told: numbers, texts and arrays in maps keyed by property number,
 * and the data cells in two flat vectors, x and y, laid out subset after subset. SetArray and
 * SetElement send data properties to those vectors and other numbers to the maps. The two counts
 * define the layout, so Resize changes them together with the cells. Runs and Extent read the
 * cells back through one shared test of whether a point is drawn.
 */
#include "displays/graph/GraphState.h"

#include "displays/graph/Graph.h"

#include <algorithm>
#include <cmath>

namespace displays {

namespace {

constexpr size_t kMaxTextLength = 64;
// Bounds that keep a stray count from taking the memory.
constexpr int kMaxSubsets = 64;
constexpr int kMaxPoints = 1 << 20;

bool IsCellProperty(int property)
{
    return property == graphprop::kXData || property == graphprop::kXDateData || property == graphprop::kYData;
}

} // namespace

CGraphState::CGraphState()
{
    // One subset without points; Resize holds the subset count at 1 or more, which Append needs as
    // a divisor.
    Resize(1, 0);
}

size_t CGraphState::Index(int subset, int point) const
{
    // With 100 points a subset, point 5 of subset 2 lies at 205. Nothing is checked here, so
    // callers test InRange or clamp first.
    return static_cast<size_t>(subset) * static_cast<size_t>(m_points) + static_cast<size_t>(point);
}

bool CGraphState::InRange(int subset, int point) const
{
    return subset >= 0 && subset < m_subsets && point >= 0 && point < m_points;
}

void CGraphState::Resize(int subsets, int points)
{
    subsets = std::clamp(subsets, 1, kMaxSubsets);
    points = std::clamp(points, 0, kMaxPoints);
    // The new cells are built beside the old ones, because Index and InRange go by the old counts
    // until the copy is done. Growing 2 subsets from 3 points to 4 moves the first cell of subset
    // 1 from place 3 to 4.
    std::vector<double> x(static_cast<size_t>(subsets) * static_cast<size_t>(points));
    std::vector<double> y(x.size(), kMissingValue);
    // new x cells count the points; what was written stays where it fits
    for (int s = 0; s < subsets; ++s)
        for (int p = 0; p < points; ++p) {
            const size_t at = static_cast<size_t>(s) * static_cast<size_t>(points) + static_cast<size_t>(p);
            // A fresh x is the point's number, while its y starts as missing, so the point is not
            // drawn until a y is written.
            x[at] = p;
            if (InRange(s, p)) {
                x[at] = m_x[Index(s, p)];
                y[at] = m_y[Index(s, p)];
            }
        }
    m_subsets = subsets;
    m_points = points;
    m_x = std::move(x);
    m_y = std::move(y);
}

void CGraphState::SetInt(int property, int32_t value)
{
    SetDouble(property, value);
}

int32_t CGraphState::GetInt(int property) const
{
    const double v = GetDouble(property);
    // Clamped before the cast, since converting a double outside the integer's range is undefined;
    // NaN and infinities read as 0.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

void CGraphState::SetDouble(int property, double value)
{
    m_numbers[property] = value;
    if (property == graphprop::kSubsets || property == graphprop::kPoints)
        Resize(property == graphprop::kSubsets ? static_cast<int>(value) : m_subsets,
               property == graphprop::kPoints ? static_cast<int>(value) : m_points);
}

double CGraphState::GetDouble(int property) const
{
    // Answers with the count in force, not the number stored: 100 subsets asked for read back as
    // 64.
    if (property == graphprop::kSubsets)
        return m_subsets;
    if (property == graphprop::kPoints)
        return m_points;
    const auto it = m_numbers.find(property);
    return it == m_numbers.end() ? 0.0 : it->second;
}

void CGraphState::SetText(int property, const std::string& text)
{
    m_texts[property] = text.substr(0, kMaxTextLength);
}

std::string CGraphState::GetText(int property) const
{
    const auto it = m_texts.find(property);
    return it == m_texts.end() ? std::string() : it->second;
}

bool CGraphState::Has(int property) const
{
    return m_numbers.count(property) || m_texts.count(property) || m_arrays.count(property);
}

void CGraphState::Forget(int property)
{
    m_numbers.erase(property);
    m_texts.erase(property);
    m_arrays.erase(property);
}

void CGraphState::Fill(std::vector<double>& cells, const std::vector<double>& values, double empty, bool asFloat)
{
    // an empty array empties the cells, which stay in place to be written again
    std::fill(cells.begin(), cells.end(), empty);
    // Values beyond the cells are dropped, and cells beyond the values stay empty. With 2 subsets
    // of 3 points, four values fill subset 0 and the first cell of subset 1.
    const size_t n = std::min(cells.size(), values.size());
    for (size_t i = 0; i < n; ++i)
        cells[i] = asFloat ? static_cast<float>(values[i]) : values[i];
}

void CGraphState::Append(std::vector<double>& cells, const std::vector<double>& values, bool asFloat)
{
    // the values, subset by subset, join each subset's end; as many drop out at its start
    const size_t perSubset = values.size() / static_cast<size_t>(m_subsets);
    const size_t points = static_cast<size_t>(m_points);
    // A batch longer than the subset replaces it whole, and only the batch's last values are
    // taken: with 4 points and 6 values per subset, the copy starts at value 2.
    const size_t shift = std::min(perSubset, points);
    for (int s = 0; s < m_subsets; ++s) {
        auto first = cells.begin() + static_cast<std::ptrdiff_t>(Index(s, 0));
        // Rotating brings the oldest cells to the end, where the loop overwrites them: 1 2 3 4
        // with 5 6 appended turns into 3 4 1 2, then 3 4 5 6.
        std::rotate(first, first + static_cast<std::ptrdiff_t>(shift), first + static_cast<std::ptrdiff_t>(points));
        for (size_t k = 0; k < shift; ++k) {
            const double v = values[static_cast<size_t>(s) * perSubset + (perSubset - shift) + k];
            *(first + static_cast<std::ptrdiff_t>(points - shift + k)) = asFloat ? static_cast<float>(v) : v;
        }
    }
}

void CGraphState::SetArray(int property, const std::vector<double>& values)
{
    switch (property) {
    case graphprop::kXData:
    case graphprop::kXDateData:
        // Dates stay doubles, because a float near 45000 steps by 1/256 of a day, over five
        // minutes.
        Fill(m_x, values, 0.0, property == graphprop::kXData);
        return;
    case graphprop::kYData:
        Fill(m_y, values, kMissingValue, true);
        return;
    // The x and y cells move separately, so a caller feeding both has to append equally many to
    // each, or the pairs slip apart.
    case graphprop::kAppendX:
        Append(m_x, values, false);
        return;
    case graphprop::kAppendY:
        Append(m_y, values, true);
        return;
    default:
        m_arrays[property] = values;
    }
}

std::vector<double> CGraphState::GetArray(int property) const
{
    if (property == graphprop::kXData || property == graphprop::kXDateData)
        return m_x;
    if (property == graphprop::kYData)
        return m_y;
    const auto it = m_arrays.find(property);
    return it == m_arrays.end() ? std::vector<double>() : it->second;
}

void CGraphState::SetElement(int property, int index, double value)
{
    if (index < 0 || index >= kMaxPoints)
        return;
    // An index without a subset means subset 0; SetCell drops it when it is past the last point.
    if (IsCellProperty(property)) {
        SetCell(property, 0, index, value);
        return;
    }
    auto& array = m_arrays[property];
    if (array.size() <= static_cast<size_t>(index))
        array.resize(static_cast<size_t>(index) + 1, 0.0);
    array[static_cast<size_t>(index)] = value;
}

void CGraphState::SetElementText(int property, int index, const std::string& text)
{
    if (index < 0 || index >= kMaxSubsets)
        return;
    auto& texts = m_elementTexts[property];
    if (texts.size() <= static_cast<size_t>(index))
        texts.resize(static_cast<size_t>(index) + 1);
    texts[static_cast<size_t>(index)] = text.substr(0, kMaxTextLength);
}

std::string CGraphState::GetElementText(int property, int index) const
{
    const auto it = m_elementTexts.find(property);
    if (it == m_elementTexts.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
        return {};
    return it->second[static_cast<size_t>(index)];
}

void CGraphState::SetCell(int property, int subset, int point, double value)
{
    if (!InRange(subset, point))
        return;
    switch (property) {
    case graphprop::kXData:
        m_x[Index(subset, point)] = static_cast<float>(value);
        break;
    case graphprop::kXDateData:
        m_x[Index(subset, point)] = value;
        break;
    case graphprop::kYData:
        m_y[Index(subset, point)] = static_cast<float>(value);
        break;
    default:
        break;
    }
}

double CGraphState::GetCell(int property, int subset, int point) const
{
    if (!InRange(subset, point))
        return kMissingValue;
    if (property == graphprop::kYData)
        return m_y[Index(subset, point)];
    if (property == graphprop::kXData || property == graphprop::kXDateData)
        return m_x[Index(subset, point)];
    return kMissingValue;
}

CGraphState::Markers CGraphState::MissingMarkers() const
{
    auto marker = [this](int property) {
        // Only an array's first element counts; without one the marker falls back to
        // kMissingValue, which IsDrawnValue tests anyway.
        const auto it = m_arrays.find(property);
        return static_cast<float>(it != m_arrays.end() && !it->second.empty() ? it->second[0] : kMissingValue);
    };
    return {marker(graphprop::kMissingX), marker(graphprop::kMissingY)};
}

bool CGraphState::IsDrawnValue(double x, double y, const Markers& markers)
{
    // compared as floats: a marker written as a float cell may have lost its last digits
    constexpr float kMissing = static_cast<float>(kMissingValue);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Either coordinate can hide the point, and kMissingValue does so even when another marker is
    // set.
    return std::isfinite(x) && std::isfinite(y) && fy != markers.y && fx != markers.x && fy != kMissing &&
           fx != kMissing;
}

bool CGraphState::IsDrawn(int subset, int point) const
{
    if (!InRange(subset, point))
        return false;
    return IsDrawnValue(m_x[Index(subset, point)], m_y[Index(subset, point)], MissingMarkers());
}

std::vector<std::vector<GraphPoint>> CGraphState::Runs(int subset, int first, int end, bool* joins) const
{
    std::vector<std::vector<GraphPoint>> runs;
    if (joins)
        *joins = false;
    if (subset < 0 || subset >= m_subsets)
        return runs;
    // The start is clamped first because it is then the lower bound for the end; a reversed range
    // comes out empty.
    first = std::clamp(first, 0, m_points);
    end = std::clamp(end, first, m_points);
    // the markers once, not once a point: runs are taken ten times a second
    const Markers markers = MissingMarkers();
    const double* x = m_x.data() + Index(subset, 0);
    const double* y = m_y.data() + Index(subset, 0);
    bool inRun = false;
    for (int p = first; p < end; ++p) {
        if (!IsDrawnValue(x[p], y[p], markers)) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.emplace_back();
        inRun = true;
        runs.back().push_back({x[p], y[p]});
    }
    // A line that goes on past the end takes the next point along, so neighbouring blocks meet.
    // With 8 points of which only 3 is missing, first 0 and end 6 give 0 1 2 and 4 5 6, joins
    // being true.
    if (inRun && end < m_points && IsDrawnValue(x[end], y[end], markers)) {
        runs.back().push_back({x[end], y[end]});
        if (joins)
            *joins = true;
    }
    return runs;
}

// The four results are written only when a drawn point is found, so callers check the return value
// before using them.
bool CGraphState::Extent(int firstSubset, int endSubset, double& xMin, double& xMax, double& yMin, double& yMax) const
{
    bool any = false;
    const Markers markers = MissingMarkers();
    for (int s = std::max(firstSubset, 0); s < std::min(endSubset, m_subsets); ++s)
        for (int p = 0; p < m_points; ++p) {
            const double x = m_x[Index(s, p)];
            const double y = m_y[Index(s, p)];
            if (!IsDrawnValue(x, y, markers))
                continue;
            if (!any) {
                xMin = xMax = x;
                yMin = yMax = y;
                any = true;
            }
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    return any;
}

int CGraphState::FirstRightSubset() const
{
    // The right axis takes the last subsets: 2 of 5 makes subset 3 the first. With none, the
    // result equals the subset count.
    return m_subsets - std::clamp(GetInt(graphprop::kRightSubsets), 0, m_subsets);
}

} // namespace displays
