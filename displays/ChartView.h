#pragma once

#include "displays/ChartCommands.h"

#include <QWidget>

#include <array>

class QMenu;

namespace displays {

class CChartSource;
class CGraph;
class CGraphTabbedView;

// The profile charts: two graphs side by side, each one value per cell
// against the cell's vertical distance. Kind 0 shows velocity and
// amplitude, kind 1 speed and direction.
class CChartView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstGraphId = 200;
    static constexpr int kGraphs = 2;
    static constexpr int kProfile = 0;
    static constexpr int kSpeedDirection = 1;

    explicit CChartView(CChartSource* source, QWidget* parent = nullptr);

    void SetKind(int kind, CGraphTabbedView* holder);
    void SetupCharts(bool applyColors);
    void UpdateDistanceAxis();
    void UpdateData();
    void ApplyScales();
    void ClearData();
    void Redraw();

    // The distance of a cell from the instrument (m).
    double CellDistance(int cell) const;
    void FillContextMenu(QMenu& menu) const;
    // A command on the graph last right-clicked.
    void OnCommand(int command);
    void OnRightClick(int controlId);

    CGraph* Graph(int index) const { return m_graphs[static_cast<size_t>(index)]; }

    int m_kind = kProfile;
    int m_points = 0;
    std::array<int, kGraphs> m_subsets{1, 1};
    double m_cellStep = 1.0;
    double m_firstCellOffset = 0.0;
    struct Scale {
        int automatic = 1;
        double min = 0;
        double max = 0;
    };
    std::array<Scale, kGraphs> m_scales{};
    int m_clickedGraph = kFirstGraphId;

    DialogRunner m_runDialog = RunModal;

private:
    void CreateGraphs();
    CGraph* Clicked() const;
    Scale& ClickedScale();

    CChartSource* m_source;
    CGraphTabbedView* m_holder = nullptr;
    std::array<CGraph*, kGraphs> m_graphs{};
};

} // namespace displays
