#pragma once

#include <QTabWidget>

#include <array>
#include <vector>

namespace displays {

class CChartSource;
class CChartView;
class CDataSweepView;
class CProbeView;
class CSingleSweepView;

// The chart tabs of the lower pane: the profile charts, the time-series
// sweeps and, with the "dist" option, the distance sweep and the range
// profile. The document refreshes the charts only through it.
class CGraphTabbedView : public QTabWidget {
    Q_OBJECT
public:
    explicit CGraphTabbedView(CChartSource* source, QWidget* parent = nullptr);

    void UpdateProfileViews();
    void UpdateSensorViews();
    void UpdateWaveViews() {} // no wave charts in this edition
    void SetupCharts(bool applyColors);
    void ClearAll();
    void FreezeAll();
    void RedrawAll();
    // Every sweep gets the span, the profile charts their distance axis
    // again; returns the span the sweeps took (a long one is cut).
    int SetTimeSpan(int seconds);

    CChartView* Profile() const { return m_profile; }
    CChartView* VelDir() const { return m_velDir; }
    CSingleSweepView* Sweep(int kind) const;
    CProbeView* RangeProfile() const { return m_rangeProfile; }
    const std::vector<CSingleSweepView*>& Sweeps() const { return m_sweeps; }

private:
    void RedrawIfActive(CDataSweepView* sweep);

    CChartSource* m_source;
    CChartView* m_profile = nullptr;
    CChartView* m_velDir = nullptr;
    std::vector<CSingleSweepView*> m_sweeps; // tab order
    CProbeView* m_rangeProfile = nullptr;
};

// The lower pane while a probe, range or stage check runs: the probe's
// sine/cosine scatter and its amplitudes.
class CTestTabbedView : public QTabWidget {
    Q_OBJECT
public:
    explicit CTestTabbedView(CChartSource* source, QWidget* parent = nullptr);

    void UpdateProbeViews();
    // The scheme's colours on both probes, drawn again.
    void ApplyColors();

    CProbeView* SineCosine() const { return m_sineCosine; }
    CProbeView* Amplitude() const { return m_amplitude; }

private:
    CProbeView* m_sineCosine = nullptr;
    CProbeView* m_amplitude = nullptr;
};

} // namespace displays
