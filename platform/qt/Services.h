#pragma once

#include "platform/LogFont.h"

#include <string>
#include <vector>

class QWidget;

namespace platform {

// RunProcessAndWait for the window's thread: the windows repaint and their
// timers run while the process runs, but keyboard and mouse input to them is
// dropped, so no command can start meanwhile.
int RunProcessAndWaitBlockingInput(const std::vector<std::string>& args, const std::string& folder);

// The folder picker opened at `initialFolder`; the initial folder when the
// user cancels.
std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& initialFolder);

// Opens a document (an absolute path) or a web page (an address) in the
// desktop's viewer for it; false when none took it.
bool OpenWithDesktop(const std::string& target);

// The desktop's general font in the logical-font form the settings keep: a
// negative height in pixels, the weight 100 to 900, the family as face name.
LogFont GetMessageFont();

} // namespace platform
