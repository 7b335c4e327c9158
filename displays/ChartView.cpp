/*
 * Shows two charts side by side over distance: velocity and amplitude by beam or component, or
 * else speed and direction. SetKind() creates the graphs and gives them their titles, scales and
 * distance axis. UpdateDistanceAxis() derives the cell count and spacing from the plan, and
 * UpdateData() relies on both when it plots the current record. A right click notes the graph it
 * came from, and the commands then act on that graph and its entry in m_scales.
 */
#include "displays/ChartView.h"

#include "displays/ChartSource.h"
#include "displays/GraphSetup.h"
#include "displays/ScalingDialogs.h"
#include "displays/graph/QtChartsGraph.h"
#include "instrument/BeamGeometry.h"
#include "planning/Config.h"
#include "records/CurrentData.h"

#include <QHBoxLayout>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace displays {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// A double because SetArray() takes doubles; a 32-bit colour fits into one exactly.
constexpr double kGreen = 0xFF00FF00;

const char* const kEnuLabels[] = {"East", "North", "Up", "Beam 4"};
const char* const kXyzLabels[] = {"X", "Y", "Z", "Beam 4"};
const char* const kBeamLabels[] = {"Beam 1", "Beam 2", "Beam 3", "Beam 4"};

// Turns 0.4698 into 0.47, for example.
double RoundToMillimetre(double metres)
{
    return std::round(metres * 1000.0) / 1000.0; // half away from zero
}

} // namespace

// The graphs are not made here, since their setup depends on the kind given to SetKind(). Until
// then the other methods must cope with null graph pointers.
CChartView::CChartView(CChartSource* source, QWidget* parent) : QWidget(parent), m_source(source)
{
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

// The ids count up from kFirstGraphId and come back in onRightClick, where Clicked() maps them to
// an index. Call this once per view: it adds a new pair to the layout.
void CChartView::CreateGraphs()
{
    for (int g = 0; g < kGraphs; ++g) {
        auto* graph = new CQtChartsGraph(this, kFirstGraphId + g);
        layout()->addWidget(graph); // side by side, half the width each
        m_graphs[static_cast<size_t>(g)] = graph;
        InitGraph(*graph, GraphFamily::Chart, m_source->MessageFontFace());
        graph->onRightClick = [this](int id) { OnRightClick(id); };
    }
}

// Without a source just the kind and holder are kept. The graphs must exist before SetupCharts(),
// which otherwise returns at once. The scales hold the automatic flag, minimum and maximum: a
// profile starts at -2 to 2 m/s and 0 to 256 counts, the other kind at 0 to 2 m/s and 0 to 360
// degrees.
void CChartView::SetKind(int kind, CGraphTabbedView* holder)
{
    m_kind = kind;
    m_holder = holder;
    if (!m_source)
        return;
    CreateGraphs();
    if (m_kind == kProfile)
        m_scales = {Scale{0, -2, 2}, Scale{0, 0, 256}};
    else
        m_scales = {Scale{0, 0, 2}, Scale{0, 0, 360}};
    SetupCharts(true);
    ApplyScales();
    UpdateDistanceAxis();
    for (CGraph* graph : m_graphs) {
        graph->Reinitialize();
        graph->Rebuild();
    }
}

// With applyColors false the scheme's general colours stay as they are, but the subset colours are
// still written.
void CChartView::SetupCharts(bool applyColors)
{
    if (!m_graphs[0] || !m_source)
        return;
    const ChartColors colors = m_source->Colors();
    if (applyColors)
        for (CGraph* graph : m_graphs)
            ApplyColors(graph, GraphFamily::Chart, colors);
    const planning::CConfig& plan = m_source->Plan();
    CGraph& first = *m_graphs[0];
    CGraph& second = *m_graphs[1];
    if (m_kind == kProfile) {
        // The label tables have four names, so kMaxBeams must not exceed four. The lower limit
        // keeps one subset on the chart even if the plan gives zero beams.
        const int beams = std::clamp<int>(plan.Get(planning::kBeams), 1, records::kMaxBeams);
        const int coordinates = plan.Get(planning::kCoordinates);
        const char* const* labels = coordinates == 0 ? kEnuLabels : coordinates == 1 ? kXyzLabels : kBeamLabels;
        first.SetText(graphprop::kTitle, "Velocity");
        first.SetText(graphprop::kXAxisLabel, "m/s");
        second.SetText(graphprop::kTitle, "Amplitude");
        second.SetText(graphprop::kXAxisLabel, "counts");
        for (int g = 0; g < kGraphs; ++g) {
            CGraph& graph = *m_graphs[static_cast<size_t>(g)];
            m_subsets[static_cast<size_t>(g)] = beams;
            graph.SetInt(graphprop::kSubsets, beams);
            if (beams == 1)
                graph.SetArray(2624, {0});
            graph.SetText(graphprop::kYAxisLabel, "Distance (m)");
            // Velocity is labelled by the coordinate system, but amplitude is measured per beam
            // and keeps the beam names.
            for (int s = 0; s < beams; ++s)
                graph.SetElementText(graphprop::kSubsetLabels, s, g == 0 ? labels[s] : kBeamLabels[s]);
            graph.SetArray(3271, std::vector<double>(static_cast<size_t>(beams), 0.0));
            graph.SetArray(graphprop::kSubsetColors,
                           std::vector<double>(colors.subsets.begin(), colors.subsets.begin() + beams));
        }
        return;
    }
    first.SetText(graphprop::kTitle, "Velocity");
    first.SetText(graphprop::kXAxisLabel, "m/s");
    second.SetText(graphprop::kTitle, "Direction");
    second.SetText(graphprop::kXAxisLabel, "deg");
    for (int g = 0; g < kGraphs; ++g) {
        CGraph& graph = *m_graphs[static_cast<size_t>(g)];
        m_subsets[static_cast<size_t>(g)] = 1;
        graph.SetInt(graphprop::kSubsets, 1);
        graph.SetText(graphprop::kYAxisLabel, "Distance (m)");
        graph.SetArray(graphprop::kSubsetColors, {kGreen});
    }
}

// With a step of 0.5 and an offset of 0.2, cells numbered from zero lie at 0, 0.7, 1.2 and so on;
// otherwise the first cell is already at 0.7 and the second at 1.2.
double CChartView::CellDistance(int cell) const
{
    if (m_source && m_source->Plan().AreCellsNumberedFromZero())
        return cell == 0 ? 0.0 : cell * m_cellStep + m_firstCellOffset;
    return (cell + 1) * m_cellStep + m_firstCellOffset;
}

// Has to run after a change of the plan's cells, cell size or blanking, because CellDistance() and
// UpdateData() use the members set here. The charts are empty afterwards until the next
// UpdateData().
void CChartView::UpdateDistanceAxis()
{
    if (!m_graphs[0] || !m_source)
        return;
    ClearData();
    const planning::CConfig& plan = m_source->Plan();
    m_points = std::clamp<int>(plan.Get(planning::kCells), 0, records::kMaxCells);
    // Lengths along the slanted beam are projected by its cosine. With a cosine of 0.9, a cell
    // size of 0.5 gives a step of 0.45 m, and a blanking of 20, scaled by 0.01, an offset of 0.18
    // m.
    const double c = std::cos(instrument::BeamAngle / kDegreesPerRadian);
    m_cellStep = RoundToMillimetre(plan.Get(planning::kCellSize) * c);
    m_firstCellOffset = RoundToMillimetre(plan.Get(planning::kBlanking) * 0.01 * c);
    // Leaves room beyond the last cell: in that example ten cells reach 4.68 m at most, and the
    // axis ends at 5.13 m.
    const double top = (m_points + 1) * m_cellStep + m_firstCellOffset;
    for (CGraph* graph : m_graphs) {
        ShowAxisRange(*graph, graphprop::kYAxis, 0, top);
        graph->SetInt(graphprop::kPoints, m_points);
    }
    ApplyScales();
}

void CChartView::ApplyScales()
{
    for (int g = 0; g < kGraphs && m_graphs[static_cast<size_t>(g)]; ++g) {
        CGraph& graph = *m_graphs[static_cast<size_t>(g)];
        const Scale& scale = m_scales[static_cast<size_t>(g)];
        // The stored limits are left alone, so they are still there for the scaling dialog.
        if (scale.automatic) {
            graph.SetInt(graphprop::kXScale, kScaleAutomatic);
            continue;
        }
        ShowAxisRange(graph, graphprop::kXAxis, scale.min, scale.max);
    }
}

void CChartView::UpdateData()
{
    if (!m_source || !m_graphs[0])
        return;
    ApplyScales(); // a zoom of the value axis lasts until the next profile
    const records::CCurrentData& current = m_source->CurrentData();
    const int coordinates = m_source->Plan().Get(planning::kCoordinates);
    // cells the record did not decode are not drawn
    const int decoded = std::min(current.CellCount(), records::kMaxCells);
    CGraph& first = *m_graphs[0];
    CGraph& second = *m_graphs[1];
    // Covers the planned cells, not the decoded ones. With 20 planned and 15 decoded, cells 15 to
    // 19 get a distance but a missing value, which also overwrites what an earlier record left
    // there.
    for (int j = 0; j < m_points; ++j) {
        const bool present = j < decoded;
        const auto& cell = current.m_cells[static_cast<size_t>(std::min(j, records::kMaxCells - 1))];
        const float distance = static_cast<float>(CellDistance(j));
        if (m_kind == kProfile) {
            for (int s = 0; s < m_subsets[0]; ++s) {
                first.SetCell(graphprop::kXData, s, j, present ? static_cast<float>(cell.velocity[s]) : kMissingValue);
                first.SetCell(graphprop::kYData, s, j, distance);
                second.SetCell(graphprop::kXData, s, j, present ? cell.amplitude[s] : kMissingValue);
                second.SetCell(graphprop::kYData, s, j, distance);
            }
            continue;
        }
        double speed = 0, direction = 0;
        // Speed and direction need two perpendicular components. Raw beam velocities are not, so
        // both stay 0 for them.
        if (coordinates == 0 || coordinates == 1) {
            const double a = cell.velocity[0], b = cell.velocity[1];
            speed = std::sqrt(a * a + b * b);
            if (a != 0 || b != 0) {
                // The arguments are swapped against the usual order, so the angle runs clockwise
                // from the second component: East 1, North 0 gives 90 degrees, and East -1, North
                // 0 gives -90, shifted to 270.
                direction = std::atan2(a, b) * kDegreesPerRadian;
                if (direction < 0)
                    direction += 360;
            }
        }
        first.SetCell(graphprop::kXData, 0, j, present ? static_cast<float>(speed) : kMissingValue);
        first.SetCell(graphprop::kYData, 0, j, distance);
        second.SetCell(graphprop::kXData, 0, j, present ? static_cast<float>(direction) : kMissingValue);
        second.SetCell(graphprop::kYData, 0, j, distance);
    }
    update();
}

// Null graphs are skipped, as the view may not have been given a kind yet.
void CChartView::ClearData()
{
    for (CGraph* graph : m_graphs)
        if (graph) {
            graph->SetArray(graphprop::kYData, {});
            graph->SetArray(graphprop::kXData, {});
        }
    Redraw();
}

void CChartView::Redraw()
{
    for (CGraph* graph : m_graphs)
        if (graph) {
            graph->Reinitialize();
            graph->Rebuild();
        }
    update();
}

// An id other than the second graph's falls back to the first. ClickedScale() must choose in the
// same way, or a command would change one graph with the other's limits.
CGraph* CChartView::Clicked() const
{
    return m_clickedGraph == kFirstGraphId + 1 ? m_graphs[1] : m_graphs[0];
}

CChartView::Scale& CChartView::ClickedScale()
{
    return m_scales[m_clickedGraph == kFirstGraphId + 1 ? 1 : 0];
}

void CChartView::FillContextMenu(QMenu& menu) const
{
    FillMenu(menu, {{chartcmd::kUndoZoom, "Undo &Zoom"},
                    {chartcmd::kScaling, "&Scaling..."},
                    {chartcmd::kCustomization, "C&ustomization..."},
                    {chartcmd::kExport, "E&xport..."}});
}

void CChartView::OnRightClick(int controlId)
{
    // Stored before the menu opens, because the chosen command looks up its graph through it.
    m_clickedGraph = controlId;
    RunContextMenu(
        this, [this](QMenu& menu) { FillContextMenu(menu); }, [this](int command) { OnCommand(command); });
}

void CChartView::OnCommand(int command)
{
    CGraph* graph = Clicked();
    if (!graph)
        return;
    // A reference into m_scales, so the assignments below last beyond this command.
    Scale& scale = ClickedScale();
    switch (command) {
    case chartcmd::kUndoZoom:
        graph->UndoZoom();
        break;
    case chartcmd::kScaling: {
        CPolarDlg dialog(this);
        dialog.m_automatic = scale.automatic;
        dialog.m_min = scale.min;
        dialog.m_max = scale.max;
        dialog.m_showTimeSpan = 0;
        // the hidden span must pass the range check, or OK could never close the dialog
        dialog.m_timeSpan =
            std::clamp(m_source ? m_source->HistoryTimeSpan() : 7, CPolarDlg::kMinDays, CPolarDlg::kMaxDays);
        // On Cancel the scale keeps its old values and nothing is redrawn.
        if (!m_runDialog(dialog))
            break;
        scale = {dialog.m_automatic, dialog.m_min, dialog.m_max};
        ApplyScales();
        Redraw();
        break;
    }
    case chartcmd::kCustomization:
        // Customize() may have changed the axis in the graph itself. The limits are read back,
        // since the next UpdateData() applies the stored scale and would otherwise undo the user's
        // choice.
        if (graph->Customize())
            scale = {graph->GetInt(graphprop::kXScale) == kScaleAutomatic ? 1 : 0, graph->GetDouble(graphprop::kXMin),
                     graph->GetDouble(graphprop::kXMax)};
        break;
    case chartcmd::kExport:
        graph->Export();
        break;
    default:
        break;
    }
}

} // namespace displays
