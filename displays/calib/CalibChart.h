#pragma once

#include "displays/ChartSource.h"
#include "displays/graph/Graph.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace displays {

// What sets one calibration chart apart from the others.
struct CalibChartLayout {
    // The field plots of the compass, the magnetometer's three components,
    // and the time charts of the pressure and temperature dialogs.
    enum class Kind { Field, Components, Time };
    Kind kind = Kind::Field;
    std::string title;
    std::string subtitle;
    std::string xLabel;
    std::string yLabel;
    int subsets = 1;
    int points = 5000;
    int pointSize = 10;   // property 3271 of every subset
    bool missingX = true; // x cells also carry the missing-value marker
};

// An axis range of a chart.
struct AxisRange {
    double min = -100.0;
    double max = 100.0;
};

// Creates the graph window of a chart in `parent`; tests hand in a recording one.
using GraphFactory = std::function<std::unique_ptr<CGraph>(QWidget* parent, int controlId)>;
GraphFactory QtChartsGraphFactory();

// The chart of a calibration dialog: its graph, set up alike in the four
// dialogs, with the axis ranges the dialog keeps.
class CCalibChart {
public:
    static constexpr int kGraphId = 300;

    CCalibChart(QWidget* frame, int inset, CalibChartLayout layout, ChartColors colors, std::string fontFace,
                const GraphFactory& factory);

    CGraph& Graph() { return *m_graph; }
    const CalibChartLayout& Layout() const { return m_layout; }

    // The whole set-up of a new graph, the axis ranges included.
    void Setup();
    // The ranges into the graph: manual x and y, shown as they are.
    void ApplyAxisRanges();
    // Every cell of every subset and point becomes the missing-value marker.
    void ClearCells();
    // Re-reads the properties, rebuilds the image and repaints.
    void Redraw();
    // Widens one axis so that a count on x and on y spans the same pixels.
    void ApplyAspectRatio();

    AxisRange x;
    AxisRange y;

private:
    CalibChartLayout m_layout;
    ChartColors m_colors;
    std::string m_fontFace;
    std::unique_ptr<CGraph> m_graph;
};

// Rounds half away from zero, as the dialogs round their axis ends.
double RoundHalfAway(double value);

} // namespace displays
