#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// Command ids the program refers to by name.
namespace cmd {
constexpr uint32_t kFileNew = 57600;
constexpr uint32_t kFileOpen = 57601;
constexpr uint32_t kFileSave = 57603;
constexpr uint32_t kFileSaveAs = 57604;
constexpr uint32_t kFilePrint = 57607;
constexpr uint32_t kFilePrintDirect = 57608;
constexpr uint32_t kFilePrintPreview = 57609;
constexpr uint32_t kViewFormat = 32870;
constexpr uint32_t kRecentFirst = 57616;
constexpr uint32_t kRecentLast = 57623;
constexpr uint32_t kAppAbout = 57664;
constexpr uint32_t kAppAbout2 = 32832;
constexpr uint32_t kAppExit = 57665;
constexpr uint32_t kViewToolbar = 59392;
constexpr uint32_t kSerialPort = 32771;
constexpr uint32_t kConnect = 32915;
constexpr uint32_t kStartDataCollection = 32780;
constexpr uint32_t kStartWithRecorder = 32806;
constexpr uint32_t kStartTest = 32889;
constexpr uint32_t kMagnetometerCalibration = 32898;
constexpr uint32_t kTemperatureCalibration = 32899;
constexpr uint32_t kZeroPressure = 32895;
constexpr uint32_t kStartSensors = 32911;
constexpr uint32_t kTavrinUpgrade = 32970;
constexpr uint32_t kResetWorkspace = 33026;
constexpr uint32_t kLargeButtons = 32800;
constexpr uint32_t kModem = 32848;
constexpr uint32_t kDialModem = 32849;
constexpr uint32_t kHangUp = 32850;
constexpr uint32_t kSdMemoryCard = 32968;
constexpr uint32_t kStartRangeCheck = 32838;
constexpr uint32_t kBrimloweDeployment = 32980;
constexpr uint32_t kPlaybackFile = 33006;
constexpr uint32_t kPlaybackStopAndRewind = 33007;
constexpr uint32_t kPlaybackPlay = 33009;
constexpr uint32_t kPlaybackPause = 33010;
constexpr uint32_t kPlaybackStep = 33011;
constexpr uint32_t kPlaybackSpare1 = 33008;
constexpr uint32_t kPlaybackSpare2 = 33012;
constexpr uint32_t kTerminal = 32772;
constexpr uint32_t kFirmwareUpgrade = 32778;
constexpr uint32_t kSensorHead = 32779;
constexpr uint32_t kDorvanelProbe = 32902;
constexpr uint32_t kGainTable = 32903;
constexpr uint32_t kCTSensor = 32900;
} // namespace cmd

// The toolbar's pictures; the frame draws each from the desktop's icon set.
enum class ToolbarImage : int8_t {
    kNone = -1,
    kNew,
    kOpen,
    kSave,
    kSerialPort,
    kConnect,
    kPlanning,
    kRecorderDeployment,
    kStartCollection,
    kStopCollection,
    kStartRecording,
    kStopRecording,
    kBrimlowe,
    kAbout,
    kRewind,
    kPlay,
    kPause,
    kStep,
};

// One entry of the menus, the toolbar and the accelerators. Menus list
// their entries in table order; an id of 0 is a separator. `menu` is the
// path of popups ("&Deployment/&Planning"); an empty path keeps the command
// off the menu bar, and a path starting with '#' names a context menu.
struct CommandEntry {
    uint32_t id;
    std::string_view text;        // the menu text, without the accelerator
    std::string_view accelerator; // "Ctrl+G", "F7", or empty
    std::string_view menu;
    ToolbarImage image = ToolbarImage::kNone;
    // Where the toolbar shows it; buttons run from 0, a gap before a new group.
    int8_t toolbarSlot = -1;
};

inline constexpr std::string_view kLogViewMenu = "#LogView";

// A button of the small playback toolbar: its command and its picture's resource number.
struct ToolbarButton {
    uint32_t id;
    int resource;
    ToolbarImage image;
};

// Every command of the program, in menu order.
std::span<const CommandEntry> Commands();
// The playback toolbar's buttons, left to right.
std::span<const ToolbarButton> PlaybackToolbar();
// The entry of a command, or none.
const CommandEntry* FindCommand(uint32_t id);
// The text as a menu shows it: "&Connect\tAlt+C".
std::string MenuText(const CommandEntry& entry);

} // namespace resources
