#pragma once

#include "platform/qt/Resize.h"

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace planning {

// "Start Deployment": the deployment summary, read-only but selectable, in a
// resizable dialog; OK confirms.
class CConfirmDlg final : public platform::CResizeDialog {
    Q_OBJECT
public:
    enum : int { IDD = 206, IDC_SUMMARY = 1157 };

    explicit CConfirmDlg(QWidget* parent = nullptr);

    void SetSummary(const std::string& text);
    std::string Summary() const;
    // The OK button's caption, "Confirm" unless set.
    void SetOkCaption(const std::string& caption);

protected:
    bool OnInitDialog() override;

private:
    QPlainTextEdit* m_summary;
    QPushButton* m_ok;
};

// "Start Brimlowe Deployment": the summary, with its details a click away.
class CConfirmBLDlg final : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 295, IDC_DETAILS = 1582, IDC_SUMMARY = 1583 };

    explicit CConfirmBLDlg(QWidget* parent = nullptr);

    void SetSummary(const std::string& text);
    void SetDetails(const std::string& text) { m_details = text; }
    // Shows the details in a "Start Deployment" dialog captioned "Ok"; its
    // answer changes nothing here.
    void ShowDetails();
    // How the details dialog runs; tests replace the modal run.
    std::function<int(QDialog&)> m_runDetails = [](QDialog& dialog) { return dialog.exec(); };

private:
    QTextEdit* m_summary;
    std::string m_details;
};

} // namespace planning
