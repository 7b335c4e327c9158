#pragma once

namespace app {

class CCommandRouter;
class CDeployDoc;
class CMainFrame;

// Data Conversion, Open File and Data Record with their update rules.
void RegisterConversionCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame);

} // namespace app
