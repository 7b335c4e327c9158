#pragma once

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// The settings entries (auxiliary devices, analog inputs, filter, Zun
// processing, modem) and the logger's SD card and firmware, with their update
// rules; the document's dialogs of those commands on the frame.
void RegisterDeviceCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame);

} // namespace app
