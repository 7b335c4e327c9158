#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace devlink {
class CQzComm;
}
namespace platform {
class Prompt;
}

// "SD Memory Card": the data logger's file list and the card's space, as the
// link read them. Failures are told in message boxes; the list stays empty.
class CKrxRecorderDlg final : public QDialog {
    Q_OBJECT
public:
    CKrxRecorderDlg(devlink::CQzComm* link, platform::Prompt* prompt, QWidget* parent = nullptr);

    // Reads the list from the module and fills the dialog.
    bool FillList();

protected:
    // The list is read when the dialog opens.
    void showEvent(QShowEvent* event) override;

private:
    void Tell(const char* text);

    devlink::CQzComm* m_link;
    platform::Prompt* m_prompt;
    QTreeWidget* m_files;
    QLabel* m_usedBytes;
    QLabel* m_usedMb;
    QLabel* m_freeBytes;
    QLabel* m_freeMb;
    QLabel* m_capacityBytes;
    QLabel* m_capacityMb;
    bool m_filled = false;
};
