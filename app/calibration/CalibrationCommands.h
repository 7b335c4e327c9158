#pragma once

namespace platform {
class Prompt;
}

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// The calibration commands of the Online menu and their update rules; the
// document's calibration dialogs on the frame.
void RegisterCalibrationCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame,
                                 platform::Prompt& prompt);

} // namespace app
