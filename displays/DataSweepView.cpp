/*
 * Keeps the graph and state of one time sweep and carries out its context-menu commands. Clearing
 * resets the points, the write index and the marker together, so the next record starts from the
 * left edge. Clear and freeze-all go to the tab holder when there is one, while the other commands
 * act on this view alone. A hidden tab is not redrawn on clearing; it catches up in showEvent.
 */
#include "displays/DataSweepView.h"

#include "displays/ChartSource.h"
#include "displays/GraphSetup.h"
#include "displays/GraphTabbedView.h"
#include "displays/graph/Graph.h"

#include <QMenu>

namespace displays {

CDataSweepView::CDataSweepView(CChartSource* source, QWidget* parent) : QWidget(parent), m_source(source)
{
    if (m_source)
        m_timeSpan = static_cast<unsigned>(std::max(m_source->ChartTimeSpan(), 1));
    // Both ranges must be set after the span is known: a span of 120 gives 0 to 120, and a source
    // reporting 0 gives 0 to 1. Without a source the default of 60 stands.
    m_timeRange = m_visibleTimeRange = {0.0, static_cast<double>(m_timeSpan)};
    m_graph = FillWithGraph(*this, kGraphId, GraphFamily::Sweep, m_source, static_cast<int>(m_points));
    OpenMenuOnRightClick(*m_graph, *this);
}

CDataSweepView::~CDataSweepView() = default;

bool CDataSweepView::IsActiveView() const
{
    return m_holder && m_holder->currentWidget() == this;
}

void CDataSweepView::ClearData()
{
    for (int s = 0; s < m_subsets; ++s)
        for (unsigned p = 0; p < m_points; ++p) {
            const double value = p == 0 ? 0.0 : kMissingValue;
            m_graph->SetCell(graphprop::kXData, s, static_cast<int>(p), value);
            m_graph->SetCell(graphprop::kYData, s, static_cast<int>(p), value);
        }
}

void CDataSweepView::Clear()
{
    if (!m_source)
        return;
    ClearData();
    m_writeIndex = 0;
    m_graph->SetElement(graphprop::kMarkerLines, 0, 0.0);
    if (IsActiveView())
        Redraw();
}

void CDataSweepView::Redraw()
{
    m_graph->Reinitialize();
    m_graph->Rebuild();
    update();
}

void CDataSweepView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (IsActiveView())
        Redraw();
}

void CDataSweepView::FillContextMenu(QMenu& menu) const
{
    // With no source both flags are false, so freezing is off while clearing stays available.
    const bool collecting = m_source && m_source->IsCollecting();
    const bool modemCall = m_source && m_source->IsModemCallPending();
    FillSweepMenu(menu, {.clear = !modemCall,
                         .freeze = collecting,
                         .frozen = m_frozen != 0,
                         .freezeAll = collecting,
                         .frozenAll = m_frozenAll != 0,
                         .scalingText = "Scale/Data..."});
}

void CDataSweepView::OnCommand(int command)
{
    switch (command) {
    case chartcmd::kClear:
        if (m_holder)
            m_holder->ClearAll();
        else
            Clear();
        break;
    case chartcmd::kUndoZoom:
        m_graph->UndoZoom();
        break;
    case chartcmd::kFreeze:
        // The flag is an int, and negation keeps it at 0 or 1.
        m_frozen = !m_frozen;
        break;
    case chartcmd::kFreezeAll:
        if (m_holder)
            m_holder->FreezeAll();
        break;
    case chartcmd::kScaling:
        OnScaling();
        break;
    case chartcmd::kCustomization:
        // OnCustomized runs only if Customize returns true, so otherwise the view's own settings
        // stay as they were.
        if (m_graph->Customize())
            OnCustomized();
        break;
    case chartcmd::kExport:
        m_graph->Export();
        break;
    default:
        break;
    }
}

} // namespace displays
