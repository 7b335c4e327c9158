#pragma once

#include "datafiles/ConversionBatch.h"
#include "datafiles/ui/WindowPrompt.h"
#include "platform/qt/QtPrompt.h"
#include "platform/qt/QueuedCalls.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace planning {
class CConfig;
}

namespace platform {
class CProgressDlg;
}

namespace datafiles {

class CCustomConvertDlg;

// Dialog 144 "Data Conversion": gathers files, converts the selected ones
// with the options of dialog 229 and opens their outputs as text. Adding
// and converting run on a worker, one job at a time; the window stays
// responsive, its commands wait for the job, and Cancel ends it at the next
// record.
class CDataConversionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataConversionDlg(QWidget* parent = nullptr);
    ~CDataConversionDlg() override;

    // Set by the opener before the window shows.
    void SetDocument(CConversionHost* document);
    void SetPlan(planning::CConfig* plan) { m_batch.SetReferencePlan(plan); }
    void SetChecksumControl(bool on);

    void OnAddFile();
    void OnRemove();
    void OnSelectAll();
    void OnShowPathnames();
    void OnBrowseFolder();
    void OnConvert();
    void OnConvertedClick();
    void FillViewFileList();
    void OnViewFile();
    // True while a job runs.
    bool IsBusy() const { return m_worker.joinable(); }
    // Waits for the running job (tests); false when it outlasts `ms`.
    bool WaitForJob(int ms);
    // Cancels the job: the run ends at its next record, a pending question is
    // answered No.
    void CancelJob();

    CConversionBatch& Batch() { return m_batch; }

    // What the window asks the desktop for; tests replace them.
    std::function<QStringList()> m_chooseFiles;
    std::function<std::string(const std::string& title, const std::string& folder)> m_browseForFolder;
    std::function<bool(CCustomConvertDlg& dialog)> m_runOptions;
    std::function<bool(const std::string& path)> m_openAsText;
    std::function<bool(const std::string& folder)> m_openFolder;
    // The text viewer to name (a program and its arguments), starting from
    // the present one; nothing on Cancel.
    std::function<std::optional<std::string>(const std::string& present)> m_askTextViewer;
    // The window's questions and messages; the worker's reach it on the
    // window's thread. Null: message boxes over the dialog.
    void SetPrompt(platform::Prompt* prompt);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DoDataExchange(bool read);
    std::vector<size_t> SelectedRows(QTreeWidget* list) const;
    void ShowSources();
    void ShowConverted();
    void SelectLast(QTreeWidget* list);
    void SetCommandsEnabled(bool enabled);
    void RunJob(std::function<void()> work, std::function<void()> done);
    void OnJobDone();
    // No program showed `file`: says so and offers to name the viewer.
    bool OfferTextViewer(const std::string& file);
    void Progress(const std::string& file, int percent);
    void Close();

    CConversionBatch m_batch;
    CConversionHost* m_pDocument = nullptr;
    platform::QtPrompt m_shownPrompt;
    platform::Prompt* m_pPrompt;
    CWindowPrompt m_workerPrompt;
    // What the worker hands to the window's thread.
    platform::CQueuedCalls* m_calls = new platform::CQueuedCalls(this);
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    std::function<void()> m_jobDone;
    std::unique_ptr<platform::CProgressDlg> m_progress;

    QTreeWidget* m_sources;
    QTreeWidget* m_converted;
    QComboBox* m_viewFile;
    QCheckBox* m_showPathnames;
    QCheckBox* m_checksum;
    QCheckBox* m_burstFiles;
    QLineEdit* m_folder;
    QLineEdit* m_prefix;
    QLineEdit* m_postfix;
    QProgressBar* m_bar;
    QList<QPushButton*> m_commands;
};

} // namespace datafiles
