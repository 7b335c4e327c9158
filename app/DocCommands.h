#pragma once

#include <cstdint>
#include <span>

namespace app {

class CCommandRouter;
class CDeployDoc;

// A menu command the document carries out, enabled by its UpdateCommand rule.
struct DocCommand {
    uint32_t id;
    void (*run)(CDeployDoc&);
};

void RegisterDocCommands(CCommandRouter& commands, CDeployDoc& doc, std::span<const DocCommand> table);

} // namespace app
