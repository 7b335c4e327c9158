#pragma once

#include <functional>
#include <string>

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// Start and Stop Recorder Deployment, Start SDI-12 Mode and Recorder Data
// Retrieval with their update rules; the document's dialogs of those
// commands on the frame. A saved deployment file goes to `addRecentFile`.
void RegisterRecorderCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame,
                              std::function<void(const std::string& path)> addRecentFile);

} // namespace app
