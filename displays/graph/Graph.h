#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace displays {

// The numbered properties of a graph window. Those named here have a role
// the views rely on; any other number is kept and read back as given.
namespace graphprop {
constexpr int kTitle = 2105;
constexpr int kSubtitle = 2110;
constexpr int kSubsets = 2115;
constexpr int kPoints = 2120;
constexpr int kSubsetLabels = 2125; // an element per subset
constexpr int kXData = 2135;        // a cell per subset and point
constexpr int kYData = 2140;        // float cells
constexpr int kSubsetColors = 2190; // 0xFF over a colour reference, red in the low byte
constexpr int kBackColor = 2320;    // the same colour form
constexpr int kTextColor = 2325;
constexpr int kMarkerLines = 3218;       // x of the vertical marker lines, an element each
constexpr int kHorizontalMarkers = 3213; // y of the horizontal marker lines
constexpr int kHorizontalMarkerColors = 3217;
constexpr int kMarkerColor = 3222; // of the vertical marker lines
constexpr int kTextLines = 2631;   // an element per line of text under the chart
constexpr int kXAxisLabel = 3000;
constexpr int kYAxisLabel = 3005;
constexpr int kRightAxisLabel = 3255;
constexpr int kXDateData = 3013; // x cells holding serial dates as doubles
constexpr int kXScale = 3615;
constexpr int kXMin = 3620;
constexpr int kXMax = 3625;
constexpr int kYScale = 3050;
constexpr int kYMin = 3055;
constexpr int kYMax = 3060;
constexpr int kRightSubsets = 3225; // the last subsets, drawn against the right axis
constexpr int kRightScale = 3240;
constexpr int kRightMin = 3245;
constexpr int kRightMax = 3250;
constexpr int kVisibleXMin = 3248;
constexpr int kVisibleXMax = 3249;
constexpr int kVisibleYMin = 3284;
constexpr int kVisibleYMax = 3285;
constexpr int kVisibleRightMin = 3073;
constexpr int kVisibleRightMax = 3074;
constexpr int kMissingY = 3268;
constexpr int kAppendY = 3276; // floats per subset appended at the end; the oldest points drop out
constexpr int kMissingX = 3656;
constexpr int kAppendX = 3659; // doubles, as kAppendY for the x cells
constexpr int kHelpFile = 2923;
constexpr int kPlotRectangle = 3049; // read only: left, top, right, bottom of the plotting area in pixels

// The properties that scale one axis: manual or automatic, its range, and the part of it in view.
struct AxisProperties {
    int scale, min, max, visibleMin, visibleMax;
};
constexpr AxisProperties kXAxis{kXScale, kXMin, kXMax, kVisibleXMin, kVisibleXMax};
constexpr AxisProperties kYAxis{kYScale, kYMin, kYMax, kVisibleYMin, kVisibleYMax};
constexpr AxisProperties kRightAxis{kRightScale, kRightMin, kRightMax, kVisibleRightMin, kVisibleRightMax};
} // namespace graphprop

constexpr int32_t kScaleAutomatic = 0;
constexpr int32_t kScaleManual = 3;
// The value of a cell that is not drawn.
constexpr double kMissingValue = -99999.0;
// The command that undoes a graph's zoom, and what a graph tells its owner.
constexpr int kUndoZoomCommand = 53053;
constexpr int kZoomedNotification = 3966;
constexpr int kRightClickNotification = 3968;

// A graph window: properties set by number, data cells, then a
// re-initialisation that re-reads the properties and a rebuild that draws.
// The views, the calibration dialogs and the document know graphs only
// through this.
class CGraph {
public:
    virtual ~CGraph() = default;

    virtual void SetInt(int property, int32_t value) = 0;
    virtual int32_t GetInt(int property) const = 0;
    virtual void SetDouble(int property, double value) = 0;
    virtual double GetDouble(int property) const = 0;
    virtual void SetText(int property, const std::string& text) = 0;
    // At most 64 characters, as the window keeps them.
    virtual std::string GetText(int property) const = 0;
    // A whole array; no values empties a data array, and its cells stay writable.
    virtual void SetArray(int property, const std::vector<double>& values) = 0;
    virtual std::vector<double> GetArray(int property) const = 0;
    virtual void SetElement(int property, int index, double value) = 0;
    virtual void SetElementText(int property, int index, const std::string& text) = 0;
    // One data cell; a cell outside the subsets and points is ignored (and reads as missing).
    virtual void SetCell(int property, int subset, int point, double value) = 0;
    virtual double GetCell(int property, int subset, int point) const = 0;

    virtual void Reinitialize() = 0;
    virtual void Rebuild() = 0;
    // Draws points onto the present image without clearing it.
    virtual void DrawPoints(int first, int count) = 0;
    // The customisation and export dialogs; true when the user accepted.
    virtual bool Customize() = 0;
    virtual bool Export() = 0;
    virtual void UndoZoom() = 0;

    virtual QWidget* Widget() = 0;
    virtual int GetControlId() const = 0;

    // Notifications to the owner.
    std::function<void()> onZoomed;
    std::function<void(int controlId)> onRightClick;
};

// A fixed range on the axis; a zoom may still show a part of it.
void SetAxisRange(CGraph& graph, const graphprop::AxisProperties& axis, double min, double max);
// A fixed range on the axis, all of it in view.
void ShowAxisRange(CGraph& graph, const graphprop::AxisProperties& axis, double min, double max);

// The serial date (days since 1899-12-30) of a local time; 0 when the
// fields form no date.
double SerialDate(int month, int day, int yearSince1900, int hour, int minute, int second);

} // namespace displays
