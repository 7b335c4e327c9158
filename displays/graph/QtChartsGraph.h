#pragma once

#include "displays/graph/CutLines.h"
#include "displays/graph/Graph.h"
#include "displays/graph/GraphState.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLineSeries;
class QPrinter;

namespace displays {

// A graph window drawn with Qt's chart module; the only place that knows
// it. Cells go to the graph's own arrays; a 10 Hz refresh pushes what
// changed to the lines of a visible graph, cut to what the chart's pixel
// columns can show, block by block so that only the blocks new samples fall
// in are drawn again.
class CQtChartsGraph final : public QWidget, public CGraph {
public:
    static constexpr int kRefreshMs = 100;
    // Earlier traces a preserving draw keeps on show.
    static constexpr int kMaxLayers = 8;

    CQtChartsGraph(QWidget* parent, int controlId);
    ~CQtChartsGraph() override;

    void SetInt(int property, int32_t value) override;
    int32_t GetInt(int property) const override { return m_state.GetInt(property); }
    void SetDouble(int property, double value) override;
    double GetDouble(int property) const override { return m_state.GetDouble(property); }
    void SetText(int property, const std::string& text) override { m_state.SetText(property, text); }
    std::string GetText(int property) const override { return m_state.GetText(property); }
    void SetArray(int property, const std::vector<double>& values) override;
    std::vector<double> GetArray(int property) const override;
    void SetElement(int property, int index, double value) override;
    void SetElementText(int property, int index, const std::string& text) override;
    void SetCell(int property, int subset, int point, double value) override;
    double GetCell(int property, int subset, int point) const override
    {
        return m_state.GetCell(property, subset, point);
    }

    void Reinitialize() override;
    void Rebuild() override;
    void DrawPoints(int first, int count) override;
    bool Customize() override;
    bool Export() override;
    void UndoZoom() override;

    QWidget* Widget() override { return this; }
    int GetControlId() const override { return m_controlId; }

    bool ExportPng(const QString& path);
    bool ExportCsv(const QString& path) const;
    bool Print(QPrinter& printer);

    // What is on show, for tests: each drawn line with its colour.
    struct Line {
        int subset = 0;
        bool layer = false; // an earlier trace kept by a preserving draw
        bool right = false; // drawn against the right axis
        QColor colour;
        std::vector<QPointF> points;
    };
    std::vector<Line> DrawnLines() const;
    std::pair<double, double> XRange() const;
    std::pair<double, double> YRange() const;
    std::pair<double, double> RightRange() const;
    // The ranges the axes show now, a zoom included (x as serial dates when it holds dates).
    std::pair<double, double> ShownXRange() const;
    std::pair<double, double> ShownYRange() const;
    int LayerCount() const;
    // The marker lines on show: whether vertical, and where.
    std::vector<std::pair<bool, double>> DrawnMarkers() const;
    QString Title() const;
    const CGraphState& State() const { return m_state; }
    // Lines cut to the pixel columns (as always) or every point handed on, for comparing pictures.
    void SetCutting(bool on);

private:
    struct Chart;
    void PushData();
    void ApplyRanges();
    void ApplyLooks();
    void ApplySchemeColours();
    void DrawMarkers();
    void TakeLayer();
    void SchedulePush();
    ColumnGrid Grid() const;
    QLineSeries* NewLine(bool inLegend);
    void DropLines(std::vector<QLineSeries*>& lines);
    void ShowBlock(int subset, int block);
    void Restyle();

    CGraphState m_state;
    const int m_controlId;
    bool m_dirty = false;
    bool m_restyle = true;
    bool m_pushQueued = false;
    bool m_datesOnX = false;
    CCutLines m_cut;
    std::unique_ptr<Chart> m_chart;
};

} // namespace displays
