#pragma once

#include "displays/calib/CalibDlg.h"
#include "link/QzComm.h"

#include <cstdio>
#include <functional>
#include <map>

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
    int PointIndex() const { return m_pointIndex; }
    const devlink::CQzComm::CompassCalibrationResult& Result() const { return m_result; }
    QString Text(int controlId) const;

    // Whether Ctrl is held at Start (a run that logs its samples); tests answer.
    std::function<bool()> m_ctrlHeld;

protected:
    bool OnInitDialog() override;
    CalibChartLayout ChartLayout() const override;

private:
    void ShowResult();
    void ShowSample(const records::SensorValues& sample);
    void OpenLog();
    void CloseLog();
    // Tells the user why a run gives nothing to store.
    void ExplainNoResult();
    QLabel* ValueField(int id, const QString& initial);

    bool m_showSave;
    bool m_offerScaling;
    bool m_running = false;
    bool m_firstSample = true;
    int m_pointIndex = 0;
    devlink::CQzComm::CompassCalibrationResult m_result;
    std::FILE* m_log = nullptr;

    std::map<int, QLabel*> m_fields;
    QPushButton* m_start;
    QPushButton* m_save;
    QCheckBox* m_tilt;
    QCheckBox* m_resetScaling;
};

// Writes the link's head block, with a fresh checksum, to `path`; the
// system's error text when it failed, else empty.
std::string SaveHeadConfiguration(devlink::CQzComm& link, const std::string& path);

} // namespace displays
