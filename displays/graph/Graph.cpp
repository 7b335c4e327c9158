/*
 * Helpers over the CGraph interface: two write an axis range through whichever property numbers
 * the axis carries, and one packs calendar fields into a serial date.
 */
#include "displays/graph/Graph.h"

#include "base/SystemTime.h"

namespace displays {

void SetAxisRange(CGraph& graph, const graphprop::AxisProperties& axis, double min, double max)
{
    graph.SetInt(axis.scale, kScaleManual);
    graph.SetDouble(axis.min, min);
    graph.SetDouble(axis.max, max);
}

void ShowAxisRange(CGraph& graph, const graphprop::AxisProperties& axis, double min, double max)
{
    SetAxisRange(graph, axis, min, max);
    // SetAxisRange leaves the visible ends alone, so an earlier zoom would last without these two.
    graph.SetDouble(axis.visibleMin, min);
    graph.SetDouble(axis.visibleMax, max);
}

double SerialDate(int month, int day, int yearSince1900, int hour, int minute, int second)
{
    base::SYSTEMTIME t{};
    // Years arrive counted from 1900: 124 becomes 2024.
    t.wYear = static_cast<uint16_t>(yearSince1900 + 1900);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    double date = 0;
    return base::SystemTimeToOleDate(t, date) ? date : 0.0;
}

} // namespace displays
