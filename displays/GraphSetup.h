#pragma once

#include "displays/ChartCommands.h"
#include "displays/ChartSource.h"
#include "displays/graph/Graph.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

class QMenu;
class QWidget;

namespace displays {

// Integer properties in the order given.
void SetInts(CGraph& graph, std::initializer_list<std::pair<int, int32_t>> settings);

// The view classes whose new graphs differ in their basic set-up.
enum class GraphFamily { Chart, Sweep, Probe };

// The common set-up of a new graph: its looks, the missing-value marker, the
// fonts and an empty title. A sweep graph then takes `sweepPoints` points,
// the others four points at 0.
void InitGraph(CGraph& graph, GraphFamily family, const std::string& fontFace, int sweepPoints = 0);

// The scheme's back, text and area colours; a probe graph also takes the
// scheme's subset colours, one per subset.
void ApplyColors(CGraph* graph, GraphFamily family, const ChartColors& colors);
// The same with the source's scheme; without a source the graph keeps its colours.
void ApplyColors(CGraph* graph, GraphFamily family, const CChartSource* source);

// A new graph filling `view` edge to edge, with the common set-up of its
// family in the source's message font (the default font without a source).
CGraph* FillWithGraph(QWidget& view, int graphId, GraphFamily family, const CChartSource* source, int sweepPoints = 0);

// A right click on `graph` opens the view's context menu at the cursor, as
// the view fills it, and hands the chosen command to the view.
template <class View> void OpenMenuOnRightClick(CGraph& graph, View& view)
{
    graph.onRightClick = [&view](int) {
        RunContextMenu(
            &view, [&view](QMenu& menu) { view.FillContextMenu(menu); },
            [&view](int command) { view.OnCommand(command); });
    };
}

} // namespace displays
