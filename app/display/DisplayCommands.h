#pragma once

#include <cstdint>

namespace app {

class CCommandRouter;
class CDeployDoc;

// The View menu's colour scheme commands: Blue, Gray, White, Black.
constexpr uint32_t kFirstSchemeCommand = 32945, kSchemeCount = 4;

// The View menu's colour schemes and Show Last, the Help menu's documents
// and web pages, with their update rules.
void RegisterDisplayCommands(CCommandRouter& commands, CDeployDoc& doc);

} // namespace app
