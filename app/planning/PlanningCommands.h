#pragma once

#include "app/CommandRouter.h"

class QWidget;

namespace platform {
class Prompt;
}

namespace app {

class CCmdLineInfo;
class CDeployDoc;

// The Deployment menu's planning entries and the recorder erase, on the
// document's commands; the sheet runs over `parent`.
void RegisterPlanningCommands(CCommandRouter& commands, CDeployDoc& doc, const CCmdLineInfo& options,
                              platform::Prompt& prompt, QWidget* parent);

} // namespace app
