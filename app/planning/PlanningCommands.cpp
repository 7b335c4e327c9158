/*
 * Connects the document's planning functions to the user interface. It gives the document a
 * callback that runs the setup sheet and one that asks for a file, then registers four commands
 * that call the document. The callbacks hold references to the document, options and prompt, so
 * these must outlive them.
 */
#include "app/planning/PlanningCommands.h"

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "planning/ui/SetupPsh.h"

#include <QFileDialog>

namespace app {

namespace {

constexpr uint32_t kUseExisting = 32831;
constexpr uint32_t kLoadFromFile = 32828;
constexpr uint32_t kLoadFromInstrument = 32830;
constexpr uint32_t kEraseRecorder = 32777;

} // namespace

void RegisterPlanningCommands(CCommandRouter& commands, CDeployDoc& doc, const CCmdLineInfo& options,
                              platform::Prompt& prompt, QWidget* parent)
{
    doc.m_runPlanningSheet = [&options, &prompt, parent](planning::CConfig& plan) {
        planning::PlanningOptions sheetOptions;
        sheetOptions.hardware = options.m_bX;
        sheetOptions.editableSamples = options.m_bWs;
        planning::CSetupPsh sheet(plan, prompt, sheetOptions, parent);
        sheet.EnableUpdate(true);
        const int result = sheet.exec();
        // Copied back whatever the result, even after a cancel; EditPlanning decides whether to
        // keep it.
        plan = sheet.Plan();
        return result;
    };
    doc.m_chooseDeploymentFile = [parent] {
        // Cancelling gives an empty string, which OnPlanningLoadFromFile takes as nothing chosen.
        return QFileDialog::getOpenFileName(parent, "Load From File", {}, "Deployment Files (*.dep);;All Files (*)")
            .toStdString();
    };
    commands.Register(kUseExisting, [&doc] { doc.OnPlanningUseExisting(); });
    commands.Register(kLoadFromFile, [&doc] { doc.OnPlanningLoadFromFile(); });
    commands.Register(kLoadFromInstrument, [&doc] { doc.OnPlanningLoadFromInstrument(); });
    commands.Register(
        kEraseRecorder, [&doc] { doc.OnEraseRecorder(); },
        [&doc] {
            // Evaluated on each query, so it follows m_bCollecting as collection starts and stops.
            return CommandState{!doc.m_bCollecting, false};
        });
}

} // namespace app
