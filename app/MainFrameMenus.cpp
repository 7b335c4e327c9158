/*
 * Turns rows of the command table into menus and toolbar buttons, asking the command router for
 * the action that belongs to each id. Popups are created on demand from slash-separated paths and
 * kept in m_menus, so rows with the same path land in the same popup. Entries the options rule out
 * are taken away once after the menus are filled and again whenever a popup is about to open,
 * after the router has refreshed its commands. Pruning recognises a command by the number in its
 * action's object name, so that name must stay the decimal id.
 */
#include "app/MainFrame.h"

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "displays/DataTabbedView.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/QtFont.h"
#include "resources/Commands.h"
#include "resources/DialogIds.h"

#include <QAction>
#include <QFontDialog>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <vector>

// The frame's menu bar and toolbars, built from the command table, and the
// commands the frame handles itself.

namespace app {

using resources::CommandEntry;
using resources::ToolbarImage;
namespace cmd = resources::cmd;

namespace {

QStyle::StandardPixmap PixmapOf(ToolbarImage image)
{
    switch (image) {
    case ToolbarImage::kNew:
        return QStyle::SP_FileIcon;
    case ToolbarImage::kOpen:
        return QStyle::SP_DialogOpenButton;
    case ToolbarImage::kSave:
        return QStyle::SP_DialogSaveButton;
    case ToolbarImage::kSerialPort:
        return QStyle::SP_DriveNetIcon;
    case ToolbarImage::kConnect:
        return QStyle::SP_DialogApplyButton;
    case ToolbarImage::kPlanning:
        return QStyle::SP_FileDialogDetailedView;
    case ToolbarImage::kRecorderDeployment:
        return QStyle::SP_ArrowDown;
    case ToolbarImage::kStartCollection:
        return QStyle::SP_MediaPlay;
    case ToolbarImage::kStopCollection:
        return QStyle::SP_MediaStop;
    case ToolbarImage::kStartRecording:
        return QStyle::SP_DriveHDIcon;
    case ToolbarImage::kStopRecording:
        return QStyle::SP_BrowserStop;
    case ToolbarImage::kBrimlowe:
        return QStyle::SP_ComputerIcon;
    case ToolbarImage::kAbout:
        return QStyle::SP_MessageBoxInformation;
    case ToolbarImage::kRewind:
        return QStyle::SP_MediaSkipBackward;
    case ToolbarImage::kPlay:
        return QStyle::SP_MediaPlay;
    case ToolbarImage::kPause:
        return QStyle::SP_MediaPause;
    case ToolbarImage::kStep:
        return QStyle::SP_MediaSeekForward;
    case ToolbarImage::kNone:
        break;
    }
    // Reached for kNone; SP_CustomBase is where a style's own pixmaps begin, so it stands for none
    // of the standard pictures.
    return QStyle::SP_CustomBase;
}

// The commands a menu shows only when an option asks for them.
bool IsPruned(uint32_t id, const CCmdLineInfo& options)
{
    // True means the entry goes. The first groups go only while their option is off, the long
    // group goes whatever the options say, and an id not listed stays.
    switch (id) {
    case cmd::kStartTest:
        return !options.m_bX;
    case cmd::kMagnetometerCalibration:
        return !options.m_bMag;
    case cmd::kTemperatureCalibration:
    case cmd::kZeroPressure:
    case cmd::kStartSensors:
        return !options.m_bProd;
    case cmd::kTavrinUpgrade:
    case cmd::kResetWorkspace:
    case cmd::kLargeButtons:
    case cmd::kModem:
    case cmd::kDialModem:
    case cmd::kHangUp:
    case cmd::kSdMemoryCard:
    case cmd::kStartRangeCheck:
        return true;
    default:
        return false;
    }
}

// Gives 0 for an action whose object name is not a decimal number, such as a separator or a
// submenu's own action without a name; PruneMenu leaves those in place.
uint32_t CommandIdOf(const QAction* action)
{
    bool ok = false;
    const uint32_t id = action->objectName().toUInt(&ok);
    return ok ? id : 0;
}

} // namespace

// ---- menus and toolbar

QMenu* CMainFrame::MenuFor(const std::string& path)
{
    if (const auto it = m_menus.find(path); it != m_menus.end())
        return it->second;
    // The last part of the path is the title and the rest names the parent: "A/B/C" gives title
    // "C" under "A/B". A path without a slash becomes a top-level menu.
    const size_t slash = path.rfind('/');
    const QString title = QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
    // The recursion creates and stores missing parents first, so a table row may name a nested
    // menu before any row names its parent.
    QMenu* menu =
        slash == std::string::npos ? menuBar()->addMenu(title) : MenuFor(path.substr(0, slash))->addMenu(title);
    // Runs at every opening. The data pane gets the focus before the update rules run, and m_upper
    // is tested because it is null until the panes exist.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        if (m_upper)
            m_upper->setFocus();
        m_commands->UpdateAll();
        PruneMenu(menu);
    });
    m_menus[path] = menu;
    return menu;
}

void CMainFrame::CreateMenus()
{
    for (const CommandEntry& entry : resources::Commands()) {
        // Rows with an empty menu path, or one starting with '#', get no menu entry here; they can
        // still have a toolbar slot.
        if (entry.menu.empty() || entry.menu.front() == '#')
            continue;
        QMenu* menu = MenuFor(std::string(entry.menu));
        if (entry.id == 0)
            menu->addSeparator();
        else
            menu->addAction(m_commands->Action(entry.id));
    }
    // m_menus also holds the nested popups that PruneMenu reaches by recursion, so some are
    // visited twice; the second visit finds nothing left to remove.
    for (const auto& [path, menu] : m_menus)
        PruneMenu(menu);
}

void CMainFrame::PruneMenu(QMenu* menu) const
{
    bool modemRemoved = false;
    // actions() returns a list by value, so removing an entry from the menu does not disturb this
    // loop.
    for (QAction* action : menu->actions()) {
        const uint32_t id = CommandIdOf(action);
        if (id != 0 && IsPruned(id, m_options)) {
            menu->removeAction(action);
            modemRemoved = modemRemoved || id == cmd::kModem || id == cmd::kDialModem || id == cmd::kHangUp;
        }
        if (action->menu())
            PruneMenu(action->menu());
    }
    // The '&' mnemonic mark is stripped before the title is compared. One separator goes along
    // with the modem entries, and only in the pass that removed them; without modemRemoved, each
    // opening of the menu would take another separator.
    if (modemRemoved && QString(menu->title()).remove('&').contains(QStringLiteral("Communication")))
        for (QAction* action : menu->actions())
            if (action->isSeparator()) {
                menu->removeAction(action);
                break;
            }
}

void CMainFrame::CreateToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Standard"));
    m_toolbar->setObjectName(platform::Id(resources::IDR_TOOLBAR));
    std::vector<const CommandEntry*> buttons;
    for (const CommandEntry& entry : resources::Commands())
        if (entry.toolbarSlot >= 0)
            buttons.push_back(&entry);
    // Table order need not be slot order, and the gap test below works only on ascending slots.
    std::sort(buttons.begin(), buttons.end(),
              [](const CommandEntry* a, const CommandEntry* b) { return a->toolbarSlot < b->toolbarSlot; });
    int next = 0;
    for (const CommandEntry* entry : buttons) {
        // A gap in the slot numbers becomes a separator: with slots 0, 1 and 3, next is 2 when
        // slot 3 comes, so one is added before it. While next is 0 no button has been placed,
        // which keeps a separator from leading the bar.
        if (entry->toolbarSlot > next && next > 0)
            m_toolbar->addSeparator();
        QAction* action = m_commands->Action(entry->id);
        action->setIcon(style()->standardIcon(PixmapOf(entry->image)));
        m_toolbar->addAction(action);
        next = entry->toolbarSlot + 1;
    }
}

void CMainFrame::CreatePlaybackToolbar()
{
    m_playbackToolbar = addToolBar(QStringLiteral("Playback"));
    m_playbackToolbar->setObjectName(QStringLiteral("Playback"));
    for (const resources::ToolbarButton& button : resources::PlaybackToolbar()) {
        QAction* action = m_commands->Action(button.id);
        action->setIcon(style()->standardIcon(PixmapOf(button.image)));
        m_playbackToolbar->addAction(action);
        // The button exists only once the action has been added. The resource name goes on the
        // button because the action's own name is what CommandIdOf reads.
        m_playbackToolbar->widgetForAction(action)->setObjectName(platform::Id(button.resource));
    }
}

void CMainFrame::HideTopLevelMenu(const QString& containing)
{
    // The match is case-sensitive and '&' is not stripped here: "File" is found in "&File" but not
    // in "F&ile". The menu is hidden, not deleted, so its pointer in m_menus stays valid.
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text().contains(containing)) {
            action->setVisible(false);
            return;
        }
}

void CMainFrame::RemoveToolbarButton(uint32_t id)
{
    // Detaches the action from the standard toolbar only; its menu entry and the playback toolbar
    // keep theirs.
    if (QAction* action = m_commands->Action(id))
        m_toolbar->removeAction(action);
}

void CMainFrame::OnToggleToolbar()
{
    // The flag changes first because the command's update rule reports it as the check state. The
    // playback toolbar is not affected.
    m_toolbarShown = !m_toolbarShown;
    m_toolbar->setVisible(m_toolbarShown);
    update();
}

void CMainFrame::RegisterFrameCommands()
{
    m_commands->Register(
        cmd::kViewToolbar, [this] { OnToggleToolbar(); },
        [this] {
            return CommandState{true, m_toolbarShown};
        },
        CCommandRouter::Kind::kFree);
    // Qt ignores a check state on an action that is not checkable.
    m_commands->Action(cmd::kViewToolbar)->setCheckable(true);
    // Leaving through close() sends the window a close event, so closeEvent runs for this command
    // too.
    m_commands->Register(cmd::kAppExit, [this] { close(); });
    m_commands->Register(cmd::kViewFormat, [this] { OnFormat(); });
    using Mode = displays::CDataTabbedView::PrintMode;
    // Each handler copies its mode, since the loop variable is gone when the command runs; m_upper
    // is read only at that time.
    for (const auto& [id, mode] :
         {std::pair{cmd::kFilePrint, Mode::kDialog}, std::pair{cmd::kFilePrintDirect, Mode::kDirect},
          std::pair{cmd::kFilePrintPreview, Mode::kPreview}})
        m_commands->Register(id, [this, mode = mode] { m_upper->Print(mode); });
}

void CMainFrame::OnFormat()
{
    bool ok = false;
    // A stored font that does not convert is replaced by the data pane's present font as the
    // starting choice.
    const QFont current = platform::ToQFont(m_doc.m_settings.m_tabFont).value_or(m_upper->font());
    const QFont chosen = QFontDialog::getFont(&ok, current, this, QStringLiteral("Font"));
    if (!ok)
        return;
    // Stored before the view is told, because the view is handed the address of the document's own
    // setting.
    m_doc.m_settings.m_tabFont = platform::ToLogFont(chosen);
    m_upper->SetViewFont(&m_doc.m_settings.m_tabFont);
}

} // namespace app
