#pragma once

#include "records/AuxDevice.h"

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;

namespace devlink {

// Page 224 "Port": the serial settings of one auxiliary device. It edits a
// copy of the device record; only the serial part (behind the first 8
// bytes) is taken back, the rest passes through unchanged.
class CPortSettingsPpg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

    // `ports`: the PC's port names, in the order the list shows them.
    CPortSettingsPpg(const records::AuxDeviceRecord& device, std::vector<std::string> ports, QWidget* parent = nullptr);

    // Fills the lists and selects the device's values.
    void OnInitDialog();
    // Takes the lists' selections into the copy.
    void OnOK();
    // Writes the serial part of the copy into the device.
    void CopySerialPartTo(records::AuxDeviceRecord& device) const;
    const records::AuxDeviceRecord& Device() const { return m_device; }

private:
    QComboBox* AddList(int id, const QString& label);

    records::AuxDeviceRecord m_device;
    std::vector<std::string> m_ports;
    QComboBox* m_port;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_parity;
    QComboBox* m_stopBits;
    QComboBox* m_flow;
};

} // namespace devlink
