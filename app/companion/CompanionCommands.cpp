/*
 * Connects the Brimlowe menu commands and the document's companion hooks to the user interface.
 * The document calls plain functions for its dialogs, the program start and the window title, and
 * the functions set here carry those calls to the frame and to Qt. They keep references to the
 * document and the frame, so both must outlive every use of the hooks and commands.
 */
#include "app/companion/CompanionCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/companion/BrimloweDeploymentDlg.h"
#include "app/companion/CompanionDeployment.h"
#include "planning/ui/ConfirmDlg.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace app {

namespace {

constexpr uint32_t kStartBrimloweDeployment = 32980;
constexpr uint32_t kStartBrimloweProgram = 32981;

void SetDialogs(CDeployDoc& doc, CMainFrame& frame)
{
    // The choice is both input and output; it is written back only after the dialog was accepted,
    // so a cancel returns false with the choice unchanged.
    doc.m_runBrimloweDeploymentDialog = [&doc, &frame](BrimloweChoice& choice) {
        CBrimloweDeploymentDlg dialog(&frame);
        dialog.m_utcText = [&doc](const platform::CivilTime& local) {
            return doc.FormatDateTime(base::CSystemTime(doc.LocalToUtc(local)).GetSystemTime());
        };
        dialog.m_strDataFolder = choice.folder;
        dialog.SetLocalStart(choice.start);
        dialog.m_strComments = choice.comment;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.folder = dialog.m_strDataFolder;
        choice.start = dialog.LocalStart();
        choice.comment = dialog.m_strComments;
        return true;
    };
    doc.m_confirmBrimloweDeployment = [&frame](const std::string& summary, const std::string& details) {
        planning::CConfirmBLDlg dialog(&frame);
        dialog.SetSummary(summary);
        dialog.SetDetails(details);
        return dialog.exec() == QDialog::Accepted;
    };
    doc.m_startProgram = StartDetachedProgram;
    doc.m_setTitleSuffix = [&frame](const std::string& suffix) { frame.SetTitleSuffix(suffix); };
    doc.CompanionDeployment().m_desktopFolder =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

} // namespace

bool StartDetachedProgram(const std::vector<std::string>& args, const std::string& folder)
{
    if (args.empty())
        return false;
    // The arguments stay a list and are never joined into a command line, so a folder with spaces
    // reaches the program as one argument.
    QStringList arguments;
    for (size_t i = 1; i < args.size(); ++i)
        arguments << QString::fromStdString(args[i]);
    return QProcess::startDetached(QString::fromStdString(args[0]), arguments, QString::fromStdString(folder));
}

void RegisterCompanionCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame)
{
    SetDialogs(doc, frame);
    commands.Register(
        kStartBrimloweDeployment, [&doc] { doc.StartBrimloweDeployment(); },
        [&doc] {
            return CommandState{!doc.m_bCollecting && !doc.CompanionDeployment().IsServiceLinkBusy(), false};
        });
    commands.Register(
        kStartBrimloweProgram, [&doc] { doc.StartBrimloweProgram(); },
        [&doc] {
            // Unlike the deployment command, this one stays enabled while data is being collected,
            // so the program can be opened again during a running deployment.
            return CommandState{!doc.CompanionDeployment().IsServiceLinkBusy(), false};
        });
}

} // namespace app
