#pragma once

#include "displays/ChartCommands.h"

#include <QWidget>

#include <array>

class QMenu;

namespace displays {

class CChartSource;
class CGraph;
class CGraphTabbedView;

// One time-series chart of the lower pane in a sweep: the time axis spans a
// fixed time span, each record writes the next point, and after the last
// point the next record starts again at point 0. Holds the graph, the sweep
// state, the scales and the context-menu commands.
class CDataSweepView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGraphId = 100;
    static constexpr int kAxisRanges = 6;

    CDataSweepView(CChartSource* source, QWidget* parent = nullptr);
    ~CDataSweepView() override;

    virtual void UpdateTitle() {}
    virtual void ApplyColors() {}
    virtual void ApplyScales() {}
    virtual void SetDefaultScales() {}
    virtual void SetTimeSpan(int seconds) { (void)seconds; }
    virtual void SetKind(int kind, CGraphTabbedView* holder) { (void)kind, (void)holder; }
    virtual void UpdateData(QWidget* activeView) { (void)activeView; }

    // Empties the graph and starts the sweep again at point 0.
    void Clear();
    // The context menu's items as they stand now, and one of its commands.
    void FillContextMenu(QMenu& menu) const;
    void OnCommand(int command);
    // After the customisation dialog: take back what the user changed there.
    virtual void OnCustomized() {}

    CGraph* Graph() const { return m_graph; }
    CGraphTabbedView* Holder() const { return m_holder; }
    bool IsActiveView() const;

    unsigned m_writeIndex = 0;
    unsigned m_points = 4;
    unsigned m_timeSpan = 60;
    double m_pointsPerSecond = 1.0;
    int m_frozen = 0;
    int m_frozenAll = 0;
    std::array<double, 2> m_timeRange{0, 60};
    std::array<double, 2> m_visibleTimeRange{0, 60};
    struct Range {
        double min = -5;
        double max = 5;
    };
    std::array<Range, kAxisRanges> m_left{};
    std::array<Range, kAxisRanges> m_right{};
    int m_valueAxes = 1;
    int m_subsets = 1;
    int m_cellIndex = 0;
    int m_lag2 = 0;
    int m_applyToAll = 0;

    // How the views run their dialogs; tests answer in their place.
    DialogRunner m_runDialog = RunModal;

protected:
    // Every point at the missing value but point 0 at (0, 0).
    void ClearData();
    // The Scaling command; the sweep kinds decide how its answers apply.
    virtual void OnScaling() {}
    void Redraw();
    void showEvent(QShowEvent* event) override;

    CChartSource* m_source;
    CGraph* m_graph = nullptr;
    CGraphTabbedView* m_holder = nullptr;
};

} // namespace displays
