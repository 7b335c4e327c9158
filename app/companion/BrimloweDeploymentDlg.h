#pragma once

#include "platform/Clock.h"

#include <QDate>
#include <QDialog>
#include <QTime>

#include <functional>
#include <string>

class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace app {

// Dialog 294 "Brimlowe Deployment": the data folder, the local start date
// and time, the comment, and the start in UTC beside them.
class CBrimloweDeploymentDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 294,
        IDC_DATE = 1028,
        IDC_TIME = 1031,
        IDC_COMMENTS = 1128,
        IDC_BROWSE = 1196,
        IDC_FOLDER = 1577,
        IDC_EXPLANATION = 1578,
        IDC_UTC_START = 1590,
    };
    static constexpr int kCommentMax = 80;

    explicit CBrimloweDeploymentDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();
    // "...": the folder picker over the folder field.
    void OnBrowse();
    // The UTC text after the pickers.
    void UpdateUtcStart();

    // The start as the pickers hold it.
    platform::CivilTime LocalStart() const;
    void SetLocalStart(const platform::CivilTime& start);

    std::string m_strDataFolder;
    QDate m_startDate;
    QTime m_startTime;
    std::string m_strComments;
    std::string m_strUtcStart;

    // The UTC text of a local start; the document's time zone in the program.
    std::function<std::string(const platform::CivilTime& local)> m_utcText;
    // The folder picker: title and folder in, the chosen folder out.
    std::function<std::string(const std::string& title, const std::string& folder)> m_browseForFolder;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_folder;
    QDateEdit* m_datePicker;
    QTimeEdit* m_timePicker;
    QLineEdit* m_comments;
    QLineEdit* m_utcStart;
    bool m_initialised = false;
};

} // namespace app
