#pragma once

#include "displays/DataSweepView.h"

namespace displays {

// The quantity a sweep shows; the numbers between these are not used.
enum SweepKind : int {
    kSweepVelocity = 0,
    kSweepAmplitude = 1,
    kSweepBattery = 4,
    kSweepSoundSpeed = 5,
    kSweepTemperature = 6,
    kSweepPressure = 7,
    kSweepHeading = 8,
    kSweepPitch = 9,
    kSweepRoll = 10,
    kSweepAnalogInputs = 15,
    kSweepDistance = 17,
};

// A sweep of one quantity of the document's records.
class CSingleSweepView final : public CDataSweepView {
    Q_OBJECT
public:
    // The longest span a sweep keeps, and the most points of a subset.
    static constexpr unsigned kMaxTimeSpan = 86400;
    static constexpr unsigned kMaxPoints = 100000;
    static constexpr int kMarkerColor = static_cast<int32_t>(0xFF00FFFF);

    explicit CSingleSweepView(CChartSource* source, QWidget* parent = nullptr);

    void UpdateTitle() override;
    void ApplyColors() override;
    void ApplyScales() override;
    void SetDefaultScales() override;
    void SetTimeSpan(int seconds) override;
    void SetKind(int kind, CGraphTabbedView* holder) override;
    void UpdateData(QWidget* activeView) override;

    // Title, labels, subsets and (when asked) colours from the present plan.
    void SetupChart(bool applyColors);
    void UpdateAnalogScales();
    // The points each second of time span the plan gives.
    double PointsPerSecond() const;
    void OnCustomized() override;

    int m_kind = kSweepVelocity;
    int m_beams = 3;
    int m_cells = 1;

protected:
    void OnScaling() override;

private:
    bool TwoAxes() const { return m_kind == kSweepAnalogInputs || m_kind == kSweepDistance; }
    bool SensorsOnly() const;
    bool ZCell() const;
    // The cell index from a bin number the user typed, within the cells.
    int CellIndexFromBin(int bin) const;
    // The shortest span the instrument's output allows: four profile intervals.
    unsigned MinTimeSpan() const;
    double Value(int subset) const;
};

} // namespace displays
