#pragma once

#include "displays/ChartCommands.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <span>

class QMenu;

namespace displays {

class CChartSource;
class CGraph;

// Raw echo data of one record on one graph: the range profile of the newest
// range record (0x42), or the sine/cosine scatter and the amplitudes of the
// newest probe-check record (id 3).
class CProbeView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGraphId = 100;
    static constexpr int kRangeProfile = 2;
    static constexpr int kSineCosine = 3;
    static constexpr int kAmplitude = 5;
    static constexpr int kProbeRecord = 3;
    static constexpr int kRangeRecord = 66;
    // The scatter keeps the newest points up to this many.
    static constexpr int kMaxScatterPoints = 20000;

    explicit CProbeView(CChartSource* source, QWidget* parent = nullptr);

    void SetType(int type);
    void UpdateData(int recordKind);
    void ApplyColors();
    void ApplyScales();
    // Clear: no points, the scatter starts again.
    void ClearPoints();
    void Redraw();

    // The samples a record copy holds, never more than its bytes carry.
    static int ProbeSamples(std::span<const uint8_t> record);
    static int RangeSamples(std::span<const uint8_t> record);

    void FillContextMenu(QMenu& menu) const;
    void OnCommand(int command);

    CGraph* Graph() const { return m_graph; }
    QWidget* m_holder = nullptr;

    int m_points = 0;
    int m_type = 0;
    int m_frozen = 0;
    int m_preserve = 0;
    int m_frozenAll = 0;
    struct Range {
        double min = 0;
        double max = 0;
    };
    Range m_x{}, m_y{}, m_right{};

    DialogRunner m_runDialog = RunModal;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateProbe(std::span<const uint8_t> record);
    void UpdateRange(std::span<const uint8_t> record);

    CChartSource* m_source;
    CGraph* m_graph = nullptr;
    int m_scatterNext = 0; // the scatter point the next sample overwrites once full
};

} // namespace displays
