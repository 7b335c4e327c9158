/*
 * Sets up and scales the graph of a calibration dialog through numbered properties. Setup writes
 * the whole property set once, branching on the layout's kind, and ends with the subset and point
 * counts that ClearCells later walks. The public ranges x and y are the state the dialog shares
 * with the chart: a change to them reaches the graph when ApplyAxisRanges runs, and shows after a
 * rebuild such as Redraw. ApplyAspectRatio changes one of the ranges itself and applies both.
 */
#include "displays/calib/CalibChart.h"

#include "displays/GraphSetup.h"
#include "displays/graph/QtChartsGraph.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace displays {

namespace {

// Property values are signed, so an opaque colour turns negative: 0xFF00FF00 becomes -16711936
// with the same bits.
int32_t Colour(uint32_t value)
{
    return static_cast<int32_t>(value);
}

constexpr const char* kSubsetLabels[] = {"Mxy", "Mxz", "Myz"};
constexpr uint32_t kSubsetColours[] = {0xFF00FF00, 0xFF00FFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000};
constexpr int kSubsetStyles[] = {3, 1, 5, 0, 2, 4, 73};

} // namespace

double RoundHalfAway(double value)
{
    return std::round(value);
}

GraphFactory QtChartsGraphFactory()
{
    return [](QWidget* parent, int controlId) -> std::unique_ptr<CGraph> {
        return std::make_unique<CQtChartsGraph>(parent, controlId);
    };
}

// The factory is called once, here, and not kept. The ranges x and y start at their defaults of
// -100 to 100 until the dialog sets others.
CCalibChart::CCalibChart(QWidget* frame, int inset, CalibChartLayout layout, ChartColors colors, std::string fontFace,
                         const GraphFactory& factory)
    : m_layout(std::move(layout)), m_colors(colors), m_fontFace(std::move(fontFace)), m_graph(factory(frame, kGraphId))
{
    // the graph fills the frame inside the inset
    auto* fill = new QVBoxLayout(frame);
    fill->setContentsMargins(inset, inset, inset, inset);
    fill->addWidget(m_graph->Widget());
    m_graph->Widget()->setObjectName(QString::number(kGraphId));
}

// Needs the ranges x and y to hold their starting values, since it applies them on the way. It
// sets properties and counts but no cells and does not redraw; the caller follows with ClearCells
// and Redraw.
void CCalibChart::Setup()
{
    CGraph& g = *m_graph;
    const bool time = m_layout.kind == CalibChartLayout::Kind::Time;
    const bool components = m_layout.kind == CalibChartLayout::Kind::Components;

    SetInts(g, {{2574, 1}, {2155, 1}, {2943, 1}, {3082, 0}, {3100, 0}, {2975, 2}, {2973, 0}});
    SetInts(g, {{graphprop::kBackColor, Colour(m_colors.back)},
                {graphprop::kTextColor, Colour(m_colors.text)},
                {2340, 1},
                {2335, Colour(m_colors.text)},
                {2703, 1},
                {2692, Colour(m_colors.area1)},
                {2693, Colour(m_colors.area2)},
                {2694, 1},
                {2425, 2}});
    // Cells that hold this marker count as missing, which is what lets ClearCells blank the chart
    // without changing the number of points.
    g.SetArray(graphprop::kMissingY, {kMissingValue});
    if (m_layout.missingX)
        g.SetArray(graphprop::kMissingX, {kMissingValue});
    g.SetText(graphprop::kHelpFile, "Graphs.hlp");
    if (time)
        SetInts(g, {{3018, 1}, {3016, 1}});
    if (components)
        SetInts(g, {{2605, 1}, {3400, 1}, {3210, 0}});
    else
        SetInts(g, {{3022, 0}, {2937, 0}});
    SetInts(g, {{3282, time ? 2 : 3}, {2621, 0}, {2632, 0}});
    if (components)
        g.SetInt(2600, 0);
    SetInts(g, {{3642, 0}, {2240, 0}, {2180, 0}, {3408, 1}, {3100, 0}, {3090, 0}});
    if (!time)
        g.SetInt(2636, 0);

    if (components)
        g.SetArray(2634, {1.2});
    else
        g.SetInt(2435, 2);
    g.SetText(2445, m_fontFace);
    g.SetText(2485, m_fontFace);
    g.SetText(2525, m_fontFace);
    g.SetInt(2450, 1);

    g.SetText(graphprop::kTitle, m_layout.title);
    g.SetText(graphprop::kSubtitle, m_layout.subtitle);
    g.SetText(graphprop::kXAxisLabel, m_layout.xLabel);
    g.SetText(graphprop::kYAxisLabel, m_layout.yLabel);
    if (time)
        g.SetInt(3108, 1);
    ApplyAxisRanges();

    g.SetInt(graphprop::kSubsets, m_layout.subsets);
    std::vector<double> colours, styles, sizes;
    for (int s = 0; s < m_layout.subsets; ++s) {
        // There are labels for three subsets, so later ones keep the graph's own. Colours and
        // styles wrap round instead: subset 5 takes colour 0 again, but style 5, as there are five
        // colours and seven styles.
        if (s < 3)
            g.SetElementText(graphprop::kSubsetLabels, s, kSubsetLabels[s]);
        colours.push_back(kSubsetColours[s % std::size(kSubsetColours)]);
        styles.push_back(kSubsetStyles[s % std::size(kSubsetStyles)]);
        sizes.push_back(m_layout.pointSize);
    }
    g.SetArray(graphprop::kSubsetColors, colours);
    g.SetArray(3270, styles);
    g.SetArray(3271, sizes);
    g.SetInt(3269, 0);
    g.SetInt(graphprop::kPoints, m_layout.points);
}

// This also sets 3644 and 3262 back to 0, which undoes the last part of ApplyAspectRatio; a caller
// that wants equal scales must call that one afterwards.
void CCalibChart::ApplyAxisRanges()
{
    CGraph& g = *m_graph;
    ShowAxisRange(g, graphprop::kXAxis, x.min, x.max);
    ShowAxisRange(g, graphprop::kYAxis, y.min, y.max);
    SetInts(g, {{2937, 0}, {3644, 0}, {3262, 0}});
}

// Changes the stored cells alone; the picture stays as it was until Redraw.
void CCalibChart::ClearCells()
{
    for (int s = 0; s < m_layout.subsets; ++s)
        for (int p = 0; p < m_layout.points; ++p) {
            m_graph->SetCell(graphprop::kXData, s, p, kMissingValue);
            m_graph->SetCell(graphprop::kYData, s, p, kMissingValue);
        }
}

void CCalibChart::Redraw()
{
    m_graph->Reinitialize();
    m_graph->Rebuild();
    m_graph->Widget()->update();
}

void CCalibChart::ApplyAspectRatio()
{
    // the plotting rectangle when the graph tells it, else its whole window
    std::vector<double> r = m_graph->GetArray(graphprop::kPlotRectangle);
    if (r.size() < 4 || r[2] <= r[0] || r[3] <= r[1]) {
        const QWidget* widget = m_graph->Widget();
        r = {0, 0, double(widget->width()), double(widget->height())};
    }
    // A graph without any extent, as before its first layout, leaves the ranges alone and avoids a
    // division by zero.
    const double width = r[2] - r[0], height = r[3] - r[1];
    if (width <= 0 || height <= 0)
        return;
    // The shorter side's range is the base and the longer side's is worked out from it. With 400
    // by 600 pixels and x.max at 100, y.max becomes 600 * 100 / 400 = 150, so both axes show 0.5
    // units to a pixel. The worked-out range is centred on zero.
    if (height >= width) {
        y.max = RoundHalfAway(height * x.max / width);
        y.min = -y.max;
    } else {
        x.max = RoundHalfAway(width * y.max / height);
        x.min = -x.max;
    }
    ApplyAxisRanges();
    // Both properties get the larger of their two values, so they end up equal. The two switches
    // must be set after ApplyAxisRanges, which clears them.
    const double larger = std::max(m_graph->GetDouble(3264), m_graph->GetDouble(3646));
    m_graph->SetInt(3644, 1);
    m_graph->SetInt(3262, 1);
    m_graph->SetDouble(3264, larger);
    m_graph->SetDouble(3646, larger);
}

} // namespace displays
