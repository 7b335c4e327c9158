#pragma once

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// The Playback menu's commands and their update rules; the document's
// playback dialog on the frame.
void RegisterPlaybackCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame);

} // namespace app
