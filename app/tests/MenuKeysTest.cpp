#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "resources/Commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The letter after a lone '&', as the keyboard reaches the entry; 0 without one.
QChar Mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// Entries of one menu level that share a mnemonic, as "letter: text, text".
std::vector<std::string> MnemonicClashes(const QString& level, const QList<QAction*>& actions)
{
    std::map<QChar, QStringList> byLetter;
    for (QAction* action : actions)
        if (action->isVisible() && !action->isSeparator())
            if (const QChar letter = Mnemonic(action->text()); !letter.isNull())
                byLetter[letter] << action->text();
    std::vector<std::string> clashes;
    for (const auto& [letter, texts] : byLetter)
        if (texts.size() > 1)
            clashes.push_back((level + " " + letter + ": " + texts.join(", ")).toStdString());
    return clashes;
}

void WalkMenu(QMenu* menu, const QString& path, std::vector<std::string>& clashes)
{
    emit menu->aboutToShow(); // the frame prunes a menu as it opens
    for (const std::string& clash : MnemonicClashes(path, menu->actions()))
        clashes.push_back(clash);
    for (QAction* action : menu->actions())
        if (action->menu() && action->isVisible())
            WalkMenu(action->menu(), path + "/" + action->text(), clashes);
}

class MenuKeys : public app::testkit::AppTest {};

TEST_F(MenuKeys, EveryShortcutIsUniqueAndEveryMnemonicUniqueOnItsLevel)
{
    // the options that show every entry the menus can hold
    app::CDeployApp& program = Start({"/x", "/mag", "/prod"});
    app::CMainFrame& frame = program.Frame();

    std::vector<std::string> clashes = MnemonicClashes("menu bar", frame.menuBar()->actions());
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->isVisible())
            WalkMenu(top->menu(), top->text(), clashes);
    // menus the frame builds elsewhere, such as the log view's, from their table
    std::map<std::string_view, QList<QAction*>> hidden;
    for (const resources::CommandEntry& entry : resources::Commands())
        if (!entry.menu.empty() && entry.menu.front() == '#' && entry.id != 0)
            hidden[entry.menu] << frame.findChild<QAction*>(QString::number(entry.id));
    for (const auto& [menu, actions] : hidden)
        for (const std::string& clash : MnemonicClashes(QString::fromUtf8(menu.data(), menu.size()), actions))
            clashes.push_back(clash);
    EXPECT_TRUE(clashes.empty()) << testing::PrintToString(clashes);

    // A key is one command's: the menu bar's Alt+letters, every action's
    // shortcut (the toolbars' buttons are the same actions) and every shortcut object.
    std::map<QString, QStringList> byKey;
    for (QAction* top : frame.menuBar()->actions())
        if (top->isVisible())
            if (const QChar letter = Mnemonic(top->text()); !letter.isNull())
                byKey[QKeySequence(QStringLiteral("Alt+") + letter).toString()] << "menu " + top->text();
    for (QAction* action : frame.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            byKey[key.toString()] << action->text();
    for (QShortcut* shortcut : frame.findChildren<QShortcut*>())
        byKey[shortcut->key().toString()] << "shortcut " + shortcut->objectName();
    std::vector<std::string> shared;
    for (const auto& [key, owners] : byKey)
        if (owners.size() > 1)
            shared.push_back((key + ": " + owners.join(", ")).toStdString());
    EXPECT_TRUE(shared.empty()) << testing::PrintToString(shared);

    // the toolbars hold only commands of the table, each once
    for (QToolBar* bar : frame.findChildren<QToolBar*>()) {
        std::map<QString, int> seen;
        for (QAction* action : bar->actions()) {
            if (!action->isSeparator()) {
                EXPECT_EQ(++seen[action->objectName()], 1) << action->text().toStdString();
            }
        }
    }
}

} // namespace
