/*
 * Builds the context menus of the chart views and runs them. The command number travels as the
 * action's data, so whoever fills a menu and whoever handles the choice share nothing but that
 * number.
 */
#include "displays/ChartCommands.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace displays {

void FillMenu(QMenu& menu, std::initializer_list<MenuItem> items)
{
    for (const MenuItem& item : items) {
        QAction* action = menu.addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        action->setObjectName(QString::number(item.command));
        action->setEnabled(item.enabled);
        // Qt ignores setChecked() on an action that is not checkable, so this comes first.
        // Unchecked items stay plain entries without a check box.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
}

void FillSweepMenu(QMenu& menu, const SweepMenuState& state)
{
    FillMenu(menu, {{chartcmd::kClear, "&Clear", state.clear},
                    {chartcmd::kUndoZoom, "Undo &Zoom"},
                    {chartcmd::kFreeze, "&Freeze", state.freeze, state.frozen},
                    {chartcmd::kFreezeAll, "Freeze &All", state.freezeAll, state.frozenAll},
                    {chartcmd::kPreserve, "&Preserve", state.preserve, state.preserved},
                    {chartcmd::kScaling, state.scalingText},
                    {chartcmd::kCustomization, "C&ustomization..."},
                    {chartcmd::kExport, "E&xport..."}});
}

void RunContextMenu(QWidget* owner, const std::function<void(QMenu&)>& fill, const std::function<void(int)>& run)
{
    QMenu menu(owner);
    fill(menu);
    // exec() returns null when the menu is dismissed, and then no command runs.
    if (QAction* chosen = menu.exec(QCursor::pos()))
        run(chosen->data().toInt());
}

} // namespace displays
