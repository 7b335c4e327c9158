#pragma once

#include "link/MicroCatComm.h"
#include "platform/qt/QtMessageTarget.h"
#include "records/CTDData.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace platform {
class Prompt;
}

namespace devlink {

// "Serial CT Sensor Configuration": port, model and averaging of the outside
// CT sensor; starts it and shows conductivity, temperature and salinity.
// However it closes, the poller is stopped and joined before the port closes.
class CCTSensorConfigDlg final : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        std::string portName = "COM1";
        uint32_t baudRate = 9600;
        int32_t model = CMicroCatComm::kModelSI;
        int32_t averaging = 1;
    };
    static constexpr int kMinAveraging = 1;
    static constexpr int kMaxAveragingSI = 50;
    static constexpr int kMaxAveragingSM = 10;

    CCTSensorConfigDlg(Settings settings, std::vector<std::string> portNames, platform::Prompt* prompt,
                       QWidget* parent = nullptr);
    ~CCTSensorConfigDlg() override;

    // What the user chose, read from the controls at Done.
    const Settings& GetSettings() const { return m_settings; }
    CMicroCatComm& Link() { return m_link; }

    void OnConfigureAndStart();
    void done(int result) override;

private:
    void ReadSettings();
    void SetAveragingLimits();
    intptr_t OnAuxRecord(const platform::Message& message);
    void StopAndClose();
    void Tell(const char* text);

    Settings m_settings;
    platform::Prompt* m_prompt;
    CMicroCatComm m_link;
    records::CCTDData m_sample;
    platform::QtMessageTarget m_target;
    QComboBox* m_port;
    QComboBox* m_sensor;
    QComboBox* m_baud;
    QSpinBox* m_averaging;
    QPushButton* m_start;
    QLabel* m_conductivity;
    QLabel* m_temperature;
    QLabel* m_salinity;
};

} // namespace devlink
