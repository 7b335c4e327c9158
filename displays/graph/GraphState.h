#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace displays {

// One point of a drawn line.
struct GraphPoint {
    double x = 0;
    double y = 0;
    bool operator==(const GraphPoint&) const = default;
};

// What a graph window holds, without drawing it: the numbered properties,
// the subset labels and the data cells. The chart and the tests' fake keep
// their data here.
class CGraphState {
public:
    CGraphState();

    void SetInt(int property, int32_t value);
    int32_t GetInt(int property) const;
    void SetDouble(int property, double value);
    double GetDouble(int property) const;
    void SetText(int property, const std::string& text);
    std::string GetText(int property) const;
    void SetArray(int property, const std::vector<double>& values);
    std::vector<double> GetArray(int property) const;
    void SetElement(int property, int index, double value);
    void SetElementText(int property, int index, const std::string& text);
    std::string GetElementText(int property, int index) const;
    bool Has(int property) const;
    // The property as if it was never set.
    void Forget(int property);

    void SetCell(int property, int subset, int point, double value);
    double GetCell(int property, int subset, int point) const;

    int Subsets() const { return m_subsets; }
    int Points() const { return m_points; }
    // Whether the point is drawn: neither value is a missing-value marker
    // nor anything but a finite number.
    bool IsDrawn(int subset, int point) const;
    // The drawn points of a subset, as runs of neighbours; a missing point
    // ends a run.
    std::vector<std::vector<GraphPoint>> Runs(int subset) const { return Runs(subset, 0, m_points); }
    // The same among points [first, end); the last run takes point `end` too
    // when the line goes on to it, and says so in `joins`.
    std::vector<std::vector<GraphPoint>> Runs(int subset, int first, int end, bool* joins = nullptr) const;
    // The extent of the drawn points of the given subsets; false when none is drawn.
    bool Extent(int firstSubset, int endSubset, double& xMin, double& xMax, double& yMin, double& yMax) const;
    // Subsets drawn against the right axis: the last ones.
    int FirstRightSubset() const;

private:
    struct Markers {
        float x, y;
    };
    Markers MissingMarkers() const;
    static bool IsDrawnValue(double x, double y, const Markers& markers);
    size_t Index(int subset, int point) const;
    bool InRange(int subset, int point) const;
    void Resize(int subsets, int points);
    void Append(std::vector<double>& cells, const std::vector<double>& values, bool asFloat);
    void Fill(std::vector<double>& cells, const std::vector<double>& values, double empty, bool asFloat);

    std::map<int, double> m_numbers;
    std::map<int, std::string> m_texts;
    std::map<int, std::vector<double>> m_arrays;
    std::map<int, std::vector<std::string>> m_elementTexts;
    int m_subsets = 1;
    int m_points = 0;
    std::vector<double> m_x, m_y; // subset by subset
};

} // namespace displays
