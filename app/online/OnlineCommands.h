#pragma once

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// The Online menu's commands, Set Clock and their update rules; the
// document's dialogs of those commands on the frame.
void RegisterOnlineCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame);

} // namespace app
