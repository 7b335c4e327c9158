#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace app {

// Dialog 146 "Communication": the instrument link's port, rates, time-out,
// break kind, baud search and latency timer. The caller fills the members,
// and reads them back after OK.
class CCommDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRates[] = {300,   600,   1200,   2400,   4800,    9600,   19200,
                                     38400, 57600, 115200, 600000, 1200000, 1250000};
    static constexpr int kStandardRateCount = 10;  // up to 115200
    static constexpr int kUsbSerialRateCount = 12; // 1250000 is never offered

    // `ports`: the PC's port names; `usbSerialPresent`: a USB-serial adapter
    // with a latency timer is attached; `allRates`: option x.
    CCommDlg(std::vector<std::string> ports, bool usbSerialPresent, bool allRates, QWidget* parent = nullptr);

    // Shows the members.
    void OnInitDialog();
    // Takes the controls into the members; false keeps the dialog open.
    bool OnOK();

    std::string m_strPortName;
    int m_nBaudRate = 9600;
    int m_nHighBaudRate = 115200;
    int m_nBusy = 0;
    bool m_bHardBreak = false;
    int m_nLatencyTimer = 1;
    int m_nTimeout = 5;
    bool m_bBaudSearch = false;
    bool m_bSdCard = false;
    bool m_bEnableRts = false;

public:
    // OK: the dialog closes only when its values pass.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void FillRates(QComboBox* list, int count, int selected);

    std::vector<std::string> m_ports;
    bool m_usbSerial;
    bool m_allRates;
    bool m_initialised = false;
    QComboBox* m_port;
    QComboBox* m_baud;
    QComboBox* m_highBaud;
    QCheckBox* m_hardBreak;
    QLabel* m_latencyLabel;
    QSpinBox* m_latency;
    QSpinBox* m_timeout;
    QCheckBox* m_search;
    QCheckBox* m_sdCard;
    QCheckBox* m_rts;
};

} // namespace app
