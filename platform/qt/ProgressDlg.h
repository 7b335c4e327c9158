#pragma once

#include "platform/Progress.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {

// The modeless progress window of long link operations: a bar, its
// percentage, a status line and Cancel. While it exists its owner window is
// disabled; Cancel only raises a request that the operation polls.
class CProgressDlg final : public QDialog, public platform::Progress {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* owner = nullptr);
    ~CProgressDlg() override;

    void SetOwner(QWidget* owner) { m_owner = owner; }
    bool Create(QWidget* parent);

    // platform::Progress
    bool Create() override { return Create(m_owner); }
    void Destroy() override;
    bool Exists() const override { return m_created; }
    void SetTitle(const std::string& title) override;
    void SetStatus(const std::string& status) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    void SetPos(int position) override;
    void StepIt() override;
    int GetPos() const override;
    void UpdatePercent(int position) override;
    bool CheckCancel() override;
    void SetCancelText(const std::string& text) override;

    void OnCancel() { m_cancelRequested = true; }
    QString PercentText() const;
    QString StatusText() const;

    int m_titleId = 2103;

protected:
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_status;
    QPushButton* m_cancel;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    bool m_cancelRequested = false;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_disabledOwner;
    bool m_created = false;
};

} // namespace platform
