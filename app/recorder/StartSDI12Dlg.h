#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace app {

// Dialog 216 "Start SDI-12 mode": the instrument's SDI-12 address and
// whether it answers over RS-485.
class CStartSDI12Dlg : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 216, IDC_ADDRESS = 1168, IDC_RS485 = 1470 };

    explicit CStartSDI12Dlg(QWidget* parent = nullptr);
    void OnInitDialog();
    void OnOK();
    void accept() override;

    std::string m_strAddress;
    bool m_bRs485 = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_address;
    QCheckBox* m_rs485;
};

} // namespace app
