#pragma once

#include <string>
#include <vector>

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// The Brimlowe menu's commands and their rules; the document's dialogs,
// program start and desktop folder of the companion deployment on the frame.
void RegisterCompanionCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame);

// Starts args[0] with the other arguments, detached, in the working folder.
bool StartDetachedProgram(const std::vector<std::string>& args, const std::string& folder);

} // namespace app
