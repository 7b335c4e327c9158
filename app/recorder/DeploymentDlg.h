#pragma once

#include "app/DeploymentChoice.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimeEdit;

namespace platform {
class Prompt;
}

namespace app {

// Dialog 154 "Deployment": the deployment's name, comment, start and outputs.
class CDeploymentDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 154,
        IDC_START_AT = 1059,
        IDC_START_NOW = 1063,
        IDC_DATE = 1028,
        IDC_TIME = 1031,
        IDC_PELLVANE = 1576,
        IDC_ACOUSTIC_MODEM = 1577,
        IDC_SERIAL_OUTPUT = 1464,
        IDC_NAME = 1130,
        IDC_COMMENTS = 1128,
    };

    CDeploymentDlg(DeploymentChoice choice, platform::Prompt& prompt, QWidget* parent = nullptr);
    const DeploymentChoice& Choice() const { return m_choice; }

    void OnInitDialog();
    // A click on 1576 or 1577.
    void OnOutputClicked(int id);
    // Takes the controls; false, with the reason told, when the name is refused.
    bool OnOK();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowOutputs(int clicked);
    void LimitComment();

    DeploymentChoice m_choice;
    platform::Prompt& m_prompt;
    QRadioButton* m_startAt;
    QRadioButton* m_startNow;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QCheckBox* m_pellvane;
    QCheckBox* m_acousticModem;
    QCheckBox* m_serialOutput;
    QLineEdit* m_name;
    QPlainTextEdit* m_comments;
    bool m_initialised = false;
};

} // namespace app
