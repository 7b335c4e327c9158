#pragma once

#include "displays/ChartSource.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace displays {

class CGraph;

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

} // namespace displays
