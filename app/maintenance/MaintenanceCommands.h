#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Prompt;
}

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// Terminal, firmware upgrade, head and gain-table loading and the serial CT
// sensor, with their update rules; their dialogs on the frame.
void RegisterMaintenanceCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame, platform::Prompt& prompt,
                                 std::function<std::vector<std::string>()> ports);

} // namespace app
