#pragma once

#include <QDialog>

#include <functional>

class QMenu;

namespace displays {

// The chart views' context-menu commands.
namespace chartcmd {
constexpr int kClear = 32817;
constexpr int kUndoZoom = 32836;
constexpr int kFreeze = 32839;
constexpr int kFreezeAll = 32845;
constexpr int kPreserve = 32943;
constexpr int kScaling = 32825;
constexpr int kCustomization = 32821;
constexpr int kExport = 32822;
} // namespace chartcmd

// The menus the views open on a right click: the sweeps' and probes', and the profile charts'.
constexpr int kSweepMenu = 162;
constexpr int kProfileMenu = 196;

// Runs a dialog modally; true on OK. Tests answer in its place.
using DialogRunner = std::function<bool(QDialog&)>;
inline bool RunModal(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

// One item of a context menu: its command, text and state.
struct MenuItem {
    int command;
    const char* text;
    bool enabled = true;
    bool checked = false;
};

// Fills `menu` with the items; each item's action carries its command as data.
void FillMenu(QMenu& menu, std::initializer_list<MenuItem> items);

// The items of menu 162, which the sweeps and the probes share, by their state.
struct SweepMenuState {
    bool clear = true;
    bool freeze = false, frozen = false;
    bool freezeAll = false, frozenAll = false;
    bool preserve = false, preserved = false;
    const char* scalingText = "&Scaling...";
};
void FillSweepMenu(QMenu& menu, const SweepMenuState& state);

// Opens a context menu at the cursor, filled by `fill`; the chosen command goes to `run`.
void RunContextMenu(QWidget* owner, const std::function<void(QMenu&)>& fill, const std::function<void(int)>& run);

} // namespace displays
