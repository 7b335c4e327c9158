#pragma once

#include "displays/calib/ReadingCalibDlg.h"

#include <cstdint>
#include <optional>

class QLineEdit;

namespace displays {

// Dialog 243 "Temperature Calibration": the instrument measures in water of
// a known temperature; on Stop the head's temperature offset can be moved so
// that the latest reading matches it.
class CTemperatureCalibDlg final : public CReadingCalibDlg {
    Q_OBJECT
public:
    CTemperatureCalibDlg(const CalibDlgContext& context, QWidget* parent = nullptr);

    // Button 1371: Start or Stop.
    void OnStartStop();
    void Start();
    void Stop();
    void OnRecordArrived(int recordId) override;
    // One temperature reading, in degrees Celsius, at the serial date `date`.
    void OnMeasurement(double temperature, double date);
    void OnChartCommand(int command) override;

    double KnownTemperature() const { return m_known; }

protected:
    bool OnInitDialog() override;
    CalibChartLayout ChartLayout() const override;
    bool OnClosing() override;
    void ReadControls() override;

private:
    void OfferUpdate();
    void ShowTitle(double temperature);

    double m_known = 20.0;
    // the reading of this run, none before its first record
    std::optional<double> m_reading;
    QLineEdit* m_knownEdit;
};

// The head's temperature offset word O' that makes a reading T read as the
// known temperature, with S the head's temperature scale: O - (T - known) x
// 100 x 65536 / S, rounded half away from zero and kept within 16 bits; none
// when S is 0.
std::optional<int16_t> CorrectedTemperatureOffset(int16_t offset, uint16_t scale, double reading, double known);

} // namespace displays
