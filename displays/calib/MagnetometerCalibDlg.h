#pragma once

#include "base/Matrix.h"
#include "displays/calib/CalibDlg.h"

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace displays {

// Dialog 240 "Magnetometer Calibration": a turn about the Z axis pointing
// down, then one with it pointing up, give the soft-iron matrix and the
// hard-iron offsets, offered for the instrument once both computed and the
// instrument was held as each step asks. Between runs it shows the live
// field as delivered or with the shown calibration undone.
class CMagnetometerCalibDlg final : public CCalibDlg {
    Q_OBJECT
public:
    static constexpr int kPoints = 5000;
    enum Selection : int {
        kStepZDown = 0,
        kStepZUp = 1,
        kStepY = 2, // hidden: selected after an update, so that no visible step is
        kStepX = 3,
        kShowProcessed = 4,
        kShowRaw = 5,
    };
    // Posted to itself when a step's first sample shows the wrong orientation.
    static constexpr int kWantZDown = 1001;
    static constexpr int kWantZUp = 1002;

    CMagnetometerCalibDlg(const CalibDlgContext& context, QWidget* parent = nullptr);

    void OnStartStop();
    void Start();
    void Stop();
    // A radio button of the group from 1370.
    void Select(int selection);
    void OnRecordArrived(int recordId) override;
    void OnSample(const records::SensorValues& sample);
    void OnCommError(int code) override;
    void OnSave();

    int Selection() const { return m_selection; }
    bool IsRunning() const { return m_running; }
    bool OrientationError() const { return m_orientationError; }
    // Whether a value field stands out (white on blue) for the selected step.
    bool IsHighlighted(int controlId) const;

protected:
    bool OnInitDialog() override;
    CalibChartLayout ChartLayout() const override;

private:
    void FetchShownSet();
    void ComputeInverse();
    // The fields, the instruction and the highlighting for the selection.
    void ShowSelection();
    void ShowSet();

    int m_selection = kStepZDown;
    bool m_running = false;
    bool m_orientationCheck = false;
    bool m_orientationError = false;
    std::array<double, 9> m_matrix{};
    std::array<double, 3> m_offsets{};
    size_t m_samples = 0;
    int32_t m_offAxis = 0;
    math::matrix m_inverse{3, 3};

    std::array<QRadioButton*, 6> m_radios{};
    QLabel* m_instruction;
    QPushButton* m_start;
};

} // namespace displays
