#pragma once

#include "datafiles/RecordBrowser.h"
#include "platform/qt/QtPrompt.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QListWidget;
class QTimer;

namespace devlink {
class CQzComm;
}

namespace datafiles {

// The modeless dialog 200 "Data Record": the current-profile records of one
// data file by their times. The list fills a few hundred records at a time,
// so that the window stays responsive on a large file. The dialog deletes
// itself when its window closes, however it closes, and tells the opener.
class CDataRecordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataRecordDlg(QWidget* parent = nullptr);
    ~CDataRecordDlg() override;

    // Shows the window and starts filling the list; false when the file
    // does not open ("<path>\rFile not found.", the list stays empty).
    bool Create();
    bool OnInitDialog();
    // "&Update" and a double-click: remembers the chosen record and shows it.
    void OnUpdate();
    void OnOK();
    void OnCancel();
    bool IsFilling() const;
    int LineCount() const;

    devlink::CQzComm* m_pLink = nullptr;
    int64_t m_nSelectedPosition = -1;
    std::string m_strPath;
    // The record chosen, to be shown in the data views.
    std::function<void(const std::string& path, int64_t position)> m_showRecord;
    // The window is gone; the opener forgets the dialog.
    std::function<void()> m_closed;
    platform::Prompt* m_pPrompt;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillSome();
    void TellClosed();

    platform::QtPrompt m_shownPrompt;
    std::unique_ptr<CRecordBrowser> m_browser;
    QListWidget* m_list;
    QTimer* m_fill;
};

} // namespace datafiles
