/*
 * Registers the colour scheme, log, help and web commands, each with a handler that calls the
 * document. The scheme commands and the show-last command also have a rule that reads their
 * enabled and checked state from the document, which must outlive the router's use of it.
 */
#include "app/display/DisplayCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"

#include <QAction>

namespace app {

namespace {

constexpr uint32_t kShowLast = 32865;
constexpr uint32_t kViewLog = 32843;
constexpr uint32_t kQuickGuide = 32881;
constexpr uint32_t kReleaseNotes = 32969;
constexpr uint32_t kOnTheWeb = 32896;
constexpr uint32_t kSupport = 33013;

} // namespace

void RegisterDisplayCommands(CCommandRouter& commands, CDeployDoc& doc)
{
    for (uint32_t id = kFirstSchemeCommand; id < kFirstSchemeCommand + kSchemeCount; ++id) {
        // The id is captured by value, so each pair of lambdas keeps its own command after the
        // loop has moved on.
        commands.Register(
            id, [&doc, id] { doc.OnColorScheme(id); },
            [&doc, id] {
                const CDeployDoc::CommandState state = doc.SchemeCommandState(id);
                return CommandState{state.enabled, state.checked};
            });
        // The router may have no action for an id, so the pointer is tested first.
        if (QAction* action = commands.Action(id))
            action->setCheckable(true);
    }
    commands.Register(
        kShowLast, [] {},
        [&doc] {
            return CommandState{!doc.m_bCollecting, doc.m_bShowLast};
        });
    commands.Register(kViewLog, [&doc] { doc.OnViewLog(); });
    commands.Register(kQuickGuide, [&doc] { doc.OnQuickGuide(); });
    commands.Register(kReleaseNotes, [&doc] { doc.OnReleaseNotes(); });
    commands.Register(kOnTheWeb, [&doc] { doc.OnWebPage(false); });
    commands.Register(kSupport, [&doc] { doc.OnWebPage(true); });
}

} // namespace app
