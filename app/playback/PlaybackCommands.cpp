/*
 * Connects the Playback menu's commands to the document and gives the document its dialog for file
 * and rate. The callbacks hold the document and the frame by reference, so both must outlive them.
 */
#include "app/playback/PlaybackCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/playback/PlaybackDlg.h"
#include "resources/Commands.h"

namespace app {

namespace cmd = resources::cmd;

void RegisterPlaybackCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame)
{
    doc.m_runPlaybackDialog = [&frame](std::string& file, int& rate) {
        CPlaybackDlg dialog(&frame);
        dialog.SetValues(file, rate);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // OnOK has already accepted this text through the same ReadRate, so no message is expected
        // here.
        std::string unused;
        file = dialog.File();
        return dialog.ReadRate(rate, unused);
    };
    const auto notCollecting = [&doc] { return CommandState{doc.CanControlPlayback(), false}; };
    commands.Register(
        cmd::kPlaybackFile, [&doc] { doc.OnPlaybackFile(); },
        [&doc] {
            return CommandState{doc.CanChoosePlaybackFile(), false};
        });
    commands.Register(
        cmd::kPlaybackStopAndRewind, [&doc] { doc.OnStopAndRewind(); }, notCollecting);
    commands.Register(
        cmd::kPlaybackPlay, [&doc] { doc.OnPlay(); }, notCollecting);
    commands.Register(
        cmd::kPlaybackPause, [&doc] { doc.OnPause(); }, notCollecting);
    commands.Register(
        cmd::kPlaybackStep, [&doc] { doc.OnStep(); }, notCollecting);
    // The spare commands do nothing when run, but follow the same update rule as the other
    // playback controls.
    for (const uint32_t spare : {cmd::kPlaybackSpare1, cmd::kPlaybackSpare2})
        commands.Register(
            spare, [] {}, notCollecting);
}

} // namespace app
