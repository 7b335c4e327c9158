#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace platform {
class Prompt;
}

namespace app {

// Dialog 159 "Start With Recorder": the deployment's name and comment.
class CStartRecorderDlg : public QDialog {
    Q_OBJECT
public:
    explicit CStartRecorderDlg(platform::Prompt& prompt, QWidget* parent = nullptr);
    void OnInitDialog();
    // False, with the reason said, for a name the deployment cannot take.
    bool OnOK();

    std::string m_strName;
    std::string m_strComments;

public:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::Prompt& m_prompt;
    QLineEdit* m_name;
    QLineEdit* m_comments;
};

// Dialog 158 "Set Clock": keep the PC time (the default) or set a date and
// time of one's own. For a deployment its buttons read "Yes" and "No".
class CSetClockDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetClockDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    // The pickers follow the check box at once.
    void OnPcTimeClicked();
    void OnOK();

    double m_date = 0.0; // OLE date of both pickers
    bool m_bPcTime = true;
    bool m_bForDeployment = false;

public:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDateEdit* m_datePicker;
    QTimeEdit* m_timePicker;
    QCheckBox* m_pcTime;
    bool m_initialised = false;
};

} // namespace app
