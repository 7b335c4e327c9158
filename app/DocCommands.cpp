/*
 * Binds a table of document commands to the router, pairing each entry's function with a state
 * query that goes through the document's UpdateCommand.
 */
#include "app/DocCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"

namespace app {

void RegisterDocCommands(CCommandRouter& commands, CDeployDoc& doc, std::span<const DocCommand> table)
{
    for (const DocCommand& command : table) {
        const uint32_t id = command.id;
        // Both lambdas refer to doc, which must outlive them; id and run are copied, so the table
        // may go.
        commands.Register(
            id, [&doc, run = command.run] { run(doc); },
            [&doc, id] {
                const CDeployDoc::CommandState state = doc.UpdateCommand(static_cast<int>(id));
                return CommandState{state.enabled, state.checked};
            });
    }
}

} // namespace app
