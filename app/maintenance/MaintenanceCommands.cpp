/*
 * Connects the maintenance commands to the document and gives the document its dialogs.
 * Registration first installs the dialog callbacks, then registers a run action and an enable rule
 * for each table row. A command goes from the router to the document, which calls back here when
 * it needs a dialog. The callbacks hold references, so the document, frame and prompt must outlive
 * them.
 */
#include "app/maintenance/MaintenanceCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/maintenance/MaintenanceChoices.h"
#include "link/ui/CTSensorConfigDlg.h"
#include "link/ui/TermDlg.h"
#include "resources/Commands.h"

#include <QFileDialog>

namespace app {

namespace {

namespace cmd = resources::cmd;

const QString kBinaryFilter = QStringLiteral("Binary Files (*.bin);;All Files (*.*)");

struct MaintenanceCommand {
    uint32_t id;
    void (*run)(CDeployDoc&);
};

// Two ids lead to OnHeadConfiguration. The rows hold no enable rule; that comes from the
// document's UpdateCommand, asked by id.
constexpr MaintenanceCommand kCommands[] = {
    {cmd::kTerminal, [](CDeployDoc& d) { d.OnTerminal(); }},
    {cmd::kFirmwareUpgrade, [](CDeployDoc& d) { d.OnFirmwareUpgrade(); }},
    {cmd::kSensorHead, [](CDeployDoc& d) { d.OnHeadConfiguration(); }},
    {cmd::kDorvanelProbe, [](CDeployDoc& d) { d.OnHeadConfiguration(); }},
    {cmd::kGainTable, [](CDeployDoc& d) { d.OnGainTable(); }},
    {cmd::kCTSensor, [](CDeployDoc& d) { d.OnCTSensor(); }},
};

void SetDialogs(CDeployDoc& doc, CMainFrame& frame, platform::Prompt& prompt,
                std::function<std::vector<std::string>()> ports)
{
    doc.m_chooseBinaryFile = [&frame](const std::string& title) {
        // A cancelled chooser gives an empty string, which the document takes as no file.
        return QFileDialog::getOpenFileName(&frame, QString::fromStdString(title), {}, kBinaryFilter).toStdString();
    };
    doc.m_runTerminal = [&doc, &frame, &prompt] {
        devlink::CTermDlg dialog(&doc.m_link, &prompt, &frame);
        dialog.SetStatusPane(
            [&frame](const std::string& text) { frame.SetStatusText(CDocumentHost::kPaneConnection, text); });
        dialog.exec();
    };
    // ports() runs at each opening, so the dialog lists what the provider returns at that moment.
    doc.m_runCTSensorDialog = [&frame, &prompt, ports = std::move(ports)](CTSensorChoice& c) {
        devlink::CCTSensorConfigDlg dialog({c.port, c.baudRate, c.model, c.averaging}, ports(), &prompt, &frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const devlink::CCTSensorConfigDlg::Settings& chosen = dialog.GetSettings();
        // chosen refers into the dialog, so its values are copied out before the dialog is
        // destroyed.
        c = {chosen.portName, chosen.baudRate, chosen.model, chosen.averaging};
        return true;
    };
}

} // namespace

void RegisterMaintenanceCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame, platform::Prompt& prompt,
                                 std::function<std::vector<std::string>()> ports)
{
    SetDialogs(doc, frame, prompt, std::move(ports));
    for (const MaintenanceCommand& command : kCommands)
        commands.Register(
            command.id, [&doc, run = command.run] { run(doc); },
            [&doc, id = command.id] {
                return CommandState{doc.UpdateCommand(static_cast<int>(id)).enabled, false};
            });
}

} // namespace app
