/*
 * Connects the recorder commands of the menu to the document and gives the document its dialogs.
 * The document does not create windows for these steps: it calls std::function members, which are
 * filled here with lambdas that run a dialog over the main frame and copy the result back on
 * acceptance. A command thus goes from the router through the table to a document method, and from
 * there back into these lambdas.
 */
#include "app/recorder/RecorderCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/DocumentHost.h"
#include "app/MainFrame.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/recorder/RecorderDeployment.h"
#include "app/recorder/StartSDI12Dlg.h"
#include "link/ui/DataRetrievalDlg.h"
#include "planning/ui/ConfirmDlg.h"

#include <QFileDialog>

namespace app {

namespace {

const QString kDeploymentFilter = QStringLiteral("Deployment Files (*.dep);;All Files (*)");

// Gives an empty string on cancel, which OfferDeploymentSave takes as going on without a file. The
// suffix is added by Qt when the user types a name without one.
std::string ChooseSavePath(QWidget* parent, const QString& proposed, const QString& filter, const QString& extension)
{
    QFileDialog dialog(parent, {}, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

struct RecorderCommand {
    uint32_t id;
    void (*run)(CDeployDoc&);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. A new command needs just a row here.
constexpr RecorderCommand kCommands[] = {
    {32774, [](CDeployDoc& d) { d.StartRecorderDeployment(); }},
    {32876, [](CDeployDoc& d) { d.StartSDI12Deployment(); }},
    {32804, [](CDeployDoc& d) { d.StopRecorderDeployment(); }},
    {32775, [](CDeployDoc& d) { d.OnRecorderDataRetrieval(); }},
};

// The callbacks hold references to the document, the frame and the prompt, so these must live as
// long as the callbacks can be called. The prompt pointer is dereferenced at once and must be set
// in the services before registration.
void SetDialogs(CDeployDoc& doc, CMainFrame& frame, std::function<void(const std::string&)> addRecentFile)
{
    platform::Prompt& prompt = *doc.GetServices().prompt;
    doc.m_runDeploymentDialog = [&frame, &prompt](DeploymentChoice& choice) {
        CDeploymentDlg dialog(choice, prompt, &frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Copied only on acceptance, so a cancelled dialog leaves the caller's choice as it was.
        choice = dialog.Choice();
        return true;
    };
    doc.m_runSdi12Dialog = [&frame](std::string& address, bool& rs485) {
        CStartSDI12Dlg dialog(&frame);
        dialog.m_strAddress = address;
        dialog.m_bRs485 = rs485;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        address = dialog.m_strAddress;
        rs485 = dialog.m_bRs485;
        return true;
    };
    doc.m_chooseDeploymentSavePath = [&frame](const std::string& proposed) {
        return ChooseSavePath(&frame, QString::fromStdString(proposed), kDeploymentFilter, QStringLiteral("dep"));
    };
    doc.m_addRecentFile = std::move(addRecentFile);
    doc.m_runRetrievalDialog = [&doc, &frame, &prompt](RetrievalChoice& choice) {
        devlink::CDataRetrievalDlg dialog(&doc.m_link, &prompt, &frame);
        dialog.m_nNormalBaudRate = doc.m_link.GetBaudRate();
        dialog.m_nRetrievalBaudRate = static_cast<uint32_t>(doc.m_settings.m_highBaudRate);
        dialog.m_bSplitFile = choice.splitFile;
        dialog.m_bIncludeHeader = choice.includeHeader;
        dialog.m_dMaxSize = choice.maxFileSize;
        dialog.m_bKeepBaudRate = doc.Options().m_bAm;
        dialog.m_setStatusText = [&doc](const std::string& text) {
            // The host is looked up at each status text, since the document may have none.
            if (doc.GetHost())
                doc.GetHost()->SetStatusText(CDocumentHost::kPanePort, text);
        };
        dialog.m_chooseSavePath = [&frame](const devlink::CDataRetrievalDlg::SaveRequest& request) {
            return ChooseSavePath(&frame, QString::fromStdString(request.proposedName),
                                  QString::fromStdString(request.filter),
                                  QString::fromStdString(request.defaultExtension));
        };
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice = {dialog.m_bSplitFile, dialog.m_bIncludeHeader, dialog.m_dMaxSize};
        return true;
    };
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
    // The dialogs are set before the commands are registered, so no command can run without them.
    SetDialogs(doc, frame, std::move(addRecentFile));
    // Reads m_bCollecting whenever the router asks, not once at registration, so the command state
    // follows the document.
    const auto notCollecting = [&doc] { return CommandState{!doc.m_bCollecting, false}; };
    for (const RecorderCommand& command : kCommands)
        commands.Register(
            command.id, [&doc, run = command.run] { run(doc); }, notCollecting);
}

} // namespace app
