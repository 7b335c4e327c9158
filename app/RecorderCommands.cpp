/*
 * Connects the recorder commands to the document and gives the document the dialogs it needs while
 * running them. The document calls back through stored functions that open modal dialogs on the
 * frame, and a cancelled dialog is reported as false or an empty string.
 */
#include "app/RecorderCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/DeploymentDlg.h"
#include "app/MainFrame.h"
#include "app/StartSDI12Dlg.h"
#include "planning/ui/ConfirmDlg.h"

#include <QFileDialog>

namespace app {

namespace {

const QString kDeploymentFilter = QStringLiteral("Deployment Files (*.dep);;All Files (*)");

// A plain function pointer is enough because the table's lambdas capture nothing, which also lets
// the table be constexpr.
struct RecorderCommand {
    uint32_t id;
    void (*run)(CDeployDoc&);
};

constexpr RecorderCommand kCommands[] = {
    {32774, [](CDeployDoc& d) { d.StartRecorderDeployment(); }},
    {32876, [](CDeployDoc& d) { d.StartSDI12Deployment(); }},
    {32804, [](CDeployDoc& d) { d.StopRecorderDeployment(); }},
};

void SetDialogs(CDeployDoc& doc, CMainFrame& frame, std::function<void(const std::string&)> addRecentFile)
{
    // The stored functions keep references to this prompt and to the frame, so both must live as
    // long as the document may call them. The prompt service must already be set here.
    platform::Prompt& prompt = *doc.GetServices().prompt;
    doc.m_runDeploymentDialog = [&frame, &prompt](DeploymentChoice& choice) {
        CDeploymentDlg dialog(choice, prompt, &frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The caller's choice is overwritten only on acceptance; a cancel leaves it as it was.
        choice = dialog.Choice();
        return true;
    };
    doc.m_runSdi12Dialog = [&frame](std::string& address, bool& rs485) {
        CStartSDI12Dlg dialog(&frame);
        // The arguments serve both ways: they fill the dialog and take its values back when it is
        // accepted.
        dialog.m_strAddress = address;
        dialog.m_bRs485 = rs485;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        address = dialog.m_strAddress;
        rs485 = dialog.m_bRs485;
        return true;
    };
    doc.m_chooseDeploymentSavePath = [&frame](const std::string& proposed) {
        QFileDialog dialog(&frame, {}, QString::fromStdString(proposed), kDeploymentFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets one: "site1" becomes "site1.dep".
        dialog.setDefaultSuffix(QStringLiteral("dep"));
        dialog.selectFile(QString::fromStdString(proposed));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
    doc.m_addRecentFile = std::move(addRecentFile);
    doc.m_runConfirmDialog = [&frame](const std::string& summary) {
        planning::CConfirmDlg dialog(&frame);
        dialog.SetSummary(summary);
        return dialog.exec() == QDialog::Accepted;
    };
}

} // namespace

void RegisterRecorderCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame,
                              std::function<void(const std::string& path)> addRecentFile)
{
    SetDialogs(doc, frame, std::move(addRecentFile));
    // Evaluated at each update, so the commands follow m_bCollecting; all of them, the stop
    // command included, are disabled while it is set.
    const auto notCollecting = [&doc] { return CommandState{!doc.m_bCollecting, false}; };
    for (const RecorderCommand& command : kCommands)
        commands.Register(
            command.id, [&doc, run = command.run] { run(doc); }, notCollecting);
}

} // namespace app
