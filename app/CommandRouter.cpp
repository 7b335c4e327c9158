/*
 * Keeps two maps under the same command id: the actions, made once from the command table, and the
 * handlers and rules registered later. A triggered action and a direct call both end in Execute,
 * which asks State, raises the running count, runs the handler and lowers the count again. Both
 * changes of the count refresh the actions, so guarded commands are greyed while another command
 * runs.
 */
#include "app/CommandRouter.h"

#include "resources/Commands.h"

#include <QAction>
#include <QKeySequence>

namespace app {

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent)
{
    for (const resources::CommandEntry& entry : resources::Commands()) {
        // Entries with id 0 get no action, so Action(0) returns null.
        if (entry.id == 0)
            continue;
        auto* action = new QAction(QString::fromUtf8(entry.text.data(), static_cast<int>(entry.text.size())), this);
        action->setObjectName(QString::number(entry.id));
        if (!entry.accelerator.empty())
            action->setShortcut(
                QKeySequence(QString::fromUtf8(entry.accelerator.data(), static_cast<int>(entry.accelerator.size()))));
        action->setEnabled(false);
        const uint32_t id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
        m_actions[id] = action;
    }
}

void CCommandRouter::Register(uint32_t id, Handler handler, UpdateRule rule, Kind kind)
{
    // A second registration replaces the first. The rule is called before this returns when the
    // table has the id, so whatever the rule uses must already exist.
    m_commands[id] = Command{std::move(handler), std::move(rule), kind};
    if (QAction* action = Action(id)) {
        const CommandState state = State(id);
        action->setEnabled(state.enabled);
        action->setChecked(state.checked);
    }
}

QAction* CCommandRouter::Action(uint32_t id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

CommandState CCommandRouter::State(uint32_t id) const
{
    const auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.handler)
        return {false, false};
    CommandState state = it->second.rule ? it->second.rule() : CommandState{};
    // Only `enabled` is overridden; the check mark from the rule stays as it is.
    if (IsCommandRunning() && it->second.kind == Kind::kGuarded)
        state.enabled = false;
    return state;
}

bool CCommandRouter::Execute(uint32_t id)
{
    if (!State(id).enabled)
        return false;
    // A copy: the handler may register commands again.
    const Handler handler = m_commands[id].handler;
    // The destructor lowers the count even when the handler throws. It is a count and not a flag
    // because a free command may run inside a guarded one: 1, 2, then back to 1, which still
    // blocks the others.
    struct Running {
        CCommandRouter& router;
        explicit Running(CCommandRouter& r) : router(r)
        {
            ++router.m_running;
            router.UpdateAll();
        }
        ~Running()
        {
            --router.m_running;
            router.UpdateAll();
        }
    } running(*this);
    handler();
    return true;
}

void CCommandRouter::UpdateAll()
{
    for (const auto& [id, action] : m_actions) {
        const CommandState state = State(id);
        action->setEnabled(state.enabled);
        if (state.checked != action->isChecked()) {
            // setChecked needs a checkable action, so this comes first; commands that never show a
            // mark stay plain. Setting the mark emits toggled, not triggered, so it does not run
            // the command.
            action->setCheckable(true);
            action->setChecked(state.checked);
        }
    }
}

} // namespace app
