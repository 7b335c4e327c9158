#pragma once

#include "displays/calib/ReadingCalibDlg.h"

class QLineEdit;

namespace displays {

// Dialog 289 "Set Pressure Offset": with the sensor at a known depth the
// instrument measures, and every second reading lets the link move the
// pressure offset until the reading matches the depth ("Offset OK!").
class CPressureCalibDlg final : public CReadingCalibDlg {
    Q_OBJECT
public:
    static constexpr double kMaxDepth = 30000.0;

    // `showCoefficients` appends the head's pressure coefficients to the
    // chart's subtitle (option `prod`).
    CPressureCalibDlg(const CalibDlgContext& context, bool showCoefficients, QWidget* parent = nullptr);
    ~CPressureCalibDlg() override;

    // Button 1371: Start, Stop or Cancel.
    void OnStartStop();
    void Start();
    // Stop or Cancel of a run; false when the user kept it running.
    bool Stop();
    // The depth field lost the focus: kept within 0 .. 30000 m.
    void OnDepthEdited();
    void OnRecordArrived(int recordId) override;
    // One pressure reading, in dbar, at the serial date `date`.
    void OnMeasurement(double pressure, double date);

    double Depth() const { return m_depth; }
    double Pressure() const { return m_pressure; }

protected:
    bool OnInitDialog() override;
    CalibChartLayout ChartLayout() const override;
    bool OnClosing() override;
    void ReadControls() override { OnDepthEdited(); }

private:
    // The chart's title and subtitle, the button and the field for the state.
    void ShowTexts();
    std::string Coefficients();
    bool AskCancelRunning();
    // One adjustment of the offset; a failed one is shown in the link's words.
    void OffsetStep(double pressure);
    // Tells the user when the offset is not known to be good.
    void WarnIfUncalibrated();

    bool m_showCoefficients;
    bool m_ran = false;
    double m_depth = 0.0;
    double m_pressure = 0.0;
    QLineEdit* m_depthEdit;
};

} // namespace displays
