#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

class QAction;

namespace app {

// What a command's update rule says of it now.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// One action per entry of the command table. Issues register a handler and
// an update rule by id; an entry without a handler stays disabled. While a
// command runs (a link command keeps the window alive by dispatching its
// events), no other command starts, except those registered as free.
class CCommandRouter final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using UpdateRule = std::function<CommandState()>;
    enum class Kind { kGuarded, kFree };

    explicit CCommandRouter(QObject* parent = nullptr);

    void Register(uint32_t id, Handler handler, UpdateRule rule = {}, Kind kind = Kind::kGuarded);
    bool IsRegistered(uint32_t id) const { return m_commands.count(id) != 0; }

    // The table's action of a command; null for an id the table lacks.
    QAction* Action(uint32_t id) const;
    CommandState State(uint32_t id) const;
    // Runs the command when it is registered and enabled; false otherwise.
    bool Execute(uint32_t id);
    bool IsCommandRunning() const { return m_running > 0; }
    // Applies every update rule to its action.
    void UpdateAll();

private:
    struct Command {
        Handler handler;
        UpdateRule rule;
        Kind kind = Kind::kGuarded;
    };

    std::map<uint32_t, QAction*> m_actions;
    std::map<uint32_t, Command> m_commands;
    int m_running = 0;
};

} // namespace app
