/*
 * Creates graphs for the chart, sweep and probe views and gives them their common properties and
 * colours. FillWithGraph builds the graph inside a view and runs InitGraph on it, which branches
 * on the family where the set-ups differ. ApplyColors is a separate step that can be repeated when
 * the scheme changes. It only sets properties, so the caller has to redraw the graph afterwards.
 */
#include "displays/GraphSetup.h"

#include "displays/graph/QtChartsGraph.h"

#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace displays {

void SetInts(CGraph& graph, std::initializer_list<std::pair<int, int32_t>> settings)
{
    for (auto [property, value] : settings)
        graph.SetInt(property, value);
}

void InitGraph(CGraph& graph, GraphFamily family, const std::string& fontFace, int sweepPoints)
{
    const bool chart = family == GraphFamily::Chart;
    const bool sweep = family == GraphFamily::Sweep;
    const bool probe = family == GraphFamily::Probe;

    graph.SetInt(2155, 1);
    if (probe)
        SetInts(graph, {{2574, 1}, {2615, 0}, {3104, 0}, {3252, 40000}});
    graph.SetInt(2943, 1);
    if (sweep)
        graph.SetInt(2982, 40);
    if (!probe)
        SetInts(graph, {{3082, 0}, {2975, 2}, {2973, 0}});
    graph.SetInt(2425, 2);
    // Points written later with kMissingValue on either axis are recognised by this marker, so
    // views have to use the same constant for gaps.
    graph.SetArray(graphprop::kMissingY, {kMissingValue});
    graph.SetArray(graphprop::kMissingX, {kMissingValue});
    graph.SetText(graphprop::kHelpFile, "Graphs.hlp");
    SetInts(graph, {{3282, 3},
                    {2621, 0},
                    {2632, 0},
                    {2605, 1},
                    {3400, 1},
                    {3210, 0},
                    {2600, 0},
                    {3642, 0},
                    {2240, 0},
                    {2180, 0},
                    {3408, 1},
                    {3090, 0}});
    if (probe)
        SetInts(graph, {{3100, 0}, {3290, 1}, {2623, 1}, {3228, 1}, {3223, 1}, {3208, 0}, {2165, 1}, {2937, 1}});
    if (chart)
        graph.SetInt(2921, 1);
    graph.SetInt(2435, 2);

    graph.SetText(2445, fontFace);
    graph.SetInt(2450, 1);
    graph.SetText(graphprop::kTitle, " ");
    graph.SetText(2485, fontFace);
    graph.SetText(graphprop::kSubtitle, "");
    graph.SetText(2525, fontFace);

    // A sweep graph gets only its point count; leaving here means that no placeholder data is
    // written for it.
    if (sweep) {
        graph.SetInt(graphprop::kPoints, sweepPoints);
        return;
    }
    // The other families start with four points at the origin until their view writes real data.
    for (int point = 0; point < 4; ++point) {
        graph.SetElement(graphprop::kXData, point, 0.0);
        graph.SetElement(graphprop::kYData, point, 0.0);
    }
}

void ApplyColors(CGraph* graph, GraphFamily family, const ChartColors& colors)
{
    if (!graph)
        return;
    graph->SetInt(graphprop::kBackColor, static_cast<int32_t>(colors.back));
    graph->SetInt(graphprop::kTextColor, static_cast<int32_t>(colors.text));
    graph->SetInt(2340, 1);
    graph->SetInt(2335, static_cast<int32_t>(colors.text));
    graph->SetInt(2703, 1);
    graph->SetInt(2692, static_cast<int32_t>(colors.area1));
    graph->SetInt(2693, static_cast<int32_t>(colors.area2));
    graph->SetInt(2694, 1);
    // The chart and sweep families stop here and keep whatever subset colours they have.
    if (family != GraphFamily::Probe)
        return;
    // The clamp keeps the copy within the scheme's array and hands over at least one colour, even
    // if the graph reports no subsets yet. With three subsets the first three colours are taken.
    // Set the subset count before calling this, or too few colours arrive.
    const int count = std::clamp(graph->GetInt(graphprop::kSubsets), 1, ChartColors::kSubsets);
    graph->SetArray(graphprop::kSubsetColors,
                    std::vector<double>(colors.subsets.begin(), colors.subsets.begin() + count));
}

void ApplyColors(CGraph* graph, GraphFamily family, const CChartSource* source)
{
    // Without a source there is no scheme to read, so the call does nothing.
    if (source)
        ApplyColors(graph, family, source->Colors());
}

CGraph* FillWithGraph(QWidget& view, int graphId, GraphFamily family, const CChartSource* source, int sweepPoints)
{
    auto* graph = new CQtChartsGraph(&view, graphId);
    auto* layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the graph a child of the view, which then deletes it; the returned pointer
    // is not for the caller to delete and is valid only while the view lives.
    layout->addWidget(graph);
    InitGraph(*graph, family, source ? source->MessageFontFace() : std::string(), sweepPoints);
    return graph;
}

} // namespace displays
