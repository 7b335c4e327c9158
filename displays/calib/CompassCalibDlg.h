#pragma once

#include "displays/calib/CalibDlg.h"
#include "link/QzComm.h"

#include <cstdio>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace records {
struct SensorValues;
}

namespace displays {

// Dialog 237 "Compass Calibration": one slow turn about the Z axis gives
// new offsets (and, asked for, new x/y axis scaling), offered for the
// instrument once the turn computed.
class CCompassCalibDlg final : public CCalibDlg {
    Q_OBJECT
public:
    static constexpr int kPoints = 5000;

    // `showSave` shows "Sa&ve..." (option `mag`), `offerScaling` the
    // "&Reset axis scaling" box (option `x`).
    CCompassCalibDlg(const CalibDlgContext& context, bool showSave, bool offerScaling, QWidget* parent = nullptr);
    ~CCompassCalibDlg() override;

    // Button 1371: Start or Stop.
    void OnStartStop();
    void Start();
    void Stop();
    void OnRecordArrived(int recordId) override;
    // One sensor record, as the link's reader left it.
    void OnSample(const records::SensorValues& sample);
    // Button 1388: the head configuration into a file.
    void OnSave();

    bool IsRunning() const { return m_running; }
    const devlink::CQzComm::CompassCalibrationResult& Result() const { return m_result; }

    // Whether Ctrl is held at Start (a run that logs its samples); tests answer.
    std::function<bool()> m_ctrlHeld;

protected:
    bool OnInitDialog() override;
    CalibChartLayout ChartLayout() const override;

private:
    void ShowResult();
    void OpenLog();
    void CloseLog();

    bool m_showSave;
    bool m_offerScaling;
    bool m_running = false;
    devlink::CQzComm::CompassCalibrationResult m_result;
    std::FILE* m_log = nullptr;

    QPushButton* m_start;
    QPushButton* m_save;
    QCheckBox* m_tilt;
    QCheckBox* m_resetScaling;
};

} // namespace displays
