/*
 * Keeps the menus, the main toolbar and the shortcuts in one constant table, with a second small
 * table for the playback toolbar. Callers walk the tables through Commands and PlaybackToolbar, or
 * go from a command id to its entry with FindCommand and on to its menu label with MenuText.
 * Everything is built at compile time and never changes, so spans, entry pointers and the string
 * views inside them stay valid for the whole run and need no locking.
 */
#include "resources/Commands.h"

#include <algorithm>
#include <string>

namespace resources {

namespace {

using I = ToolbarImage;

// A popup is known by its text alone, so these constants keep each path spelled the same in all
// its entries; one differing letter would name another popup.
constexpr std::string_view kFile = "&File";
constexpr std::string_view kDeployment = "&Deployment";
// The part before the slash repeats kDeployment exactly, ampersand included, so that the submenu
// belongs to that popup. Its P does not clash with the P of kPlayback, because it is a letter
// inside the Deployment popup and not on the menu bar.
constexpr std::string_view kPlanning = "&Deployment/&Planning";
constexpr std::string_view kOnline = "&Online";
// Menu-bar letters differ from each other and from the commands' Alt keys.
constexpr std::string_view kCommunication = "Co&mmunication";
// C is taken by the Alt+C of kConnect, O by Online and F by File, hence the G.
constexpr std::string_view kConfiguration = "Confi&guration";
constexpr std::string_view kPlayback = "&Playback";
constexpr std::string_view kView = "&View";
// Nested like kPlanning: the first part must stay equal to kView.
constexpr std::string_view kColorScheme = "&View/Color scheme";
constexpr std::string_view kBrimlowe = "&Brimlowe";
constexpr std::string_view kHelp = "&Help";
// Entries with this path also have an empty text. They appear in no menu, yet FindCommand still
// finds them, so a non-null result does not mean that there is a label to show.
constexpr std::string_view kNoMenu = "";

// clang-format off
constexpr CommandEntry kCommands[] = {
    {cmd::kFileNew, "&New", "Ctrl+N", kFile, I::kNew, 0},
    {cmd::kFileOpen, "&Open...", "Ctrl+O", kFile, I::kOpen, 1},
    {cmd::kFileSave, "&Save", "Ctrl+S", kFile, I::kSave, 2},
    {cmd::kFileSaveAs, "Save &As...", "", kFile},
    {0, "", "", kFile},
    {cmd::kFilePrint, "&Print...", "Ctrl+P", kFile},
    {cmd::kFilePrintPreview, "Print Pre&view", "", kFile},
    {cmd::kFilePrintDirect, "Print &Direct", "", kFile},
    {0, "", "", kFile},
    {57616, "Recent File", "", kFile},
    {57617, "Recent File 2", "", kFile},
    {57618, "Recent File 3", "", kFile},
    {57619, "Recent File 4", "", kFile},
    {57620, "Recent File 5", "", kFile},
    {57621, "Recent File 6", "", kFile},
    {57622, "Recent File 7", "", kFile},
    {57623, "Recent File 8", "", kFile},
    {0, "", "", kFile},
    {cmd::kAppExit, "E&xit", "", kFile},

    {32831, "Use &Existing", "Ctrl+D", kPlanning, I::kPlanning, 8},
    {32828, "Load From &File...", "", kPlanning},
    {32830, "Load From &Instrument", "", kPlanning},
    {0, "", "", kDeployment},
    {32774, "&Start Recorder Deployment...", "", kDeployment, I::kRecorderDeployment, 9},
    {32876, "Start S&DI-12 Mode...", "", kDeployment},
    {32804, "S&top Recorder Deployment", "", kDeployment},
    {32777, "&Erase Recorder...", "", kDeployment},
    {0, "", "", kDeployment},
    {32775, "Recorder Data &Retrieval...", "Ctrl+A", kDeployment},
    {32776, "Data &Conversion...", "", kDeployment},

    {cmd::kStartDataCollection, "&Start Data Collection", "Ctrl+G", kOnline, I::kStartCollection, 11},
    {cmd::kStartWithRecorder, "Start &With Recorder", "", kOnline},
    {cmd::kStartSensors, "Start Se&nsors", "", kOnline},
    {32904, "St&art Distance Check", "Ctrl+K", kOnline},
    {32901, "Start S&ingle Wave Burst ", "", kOnline},
    {32834, "Start Pro&be Check", "Ctrl+L", kOnline},
    {cmd::kStartRangeCheck, "Start R&ange Check", "", kOnline},
    {32869, "Start &Level Check", "", kOnline},
    {cmd::kStartTest, "Start &Test", "", kOnline},
    {32781, "St&op Data Collection", "Ctrl+H", kOnline, I::kStopCollection, 12},
    {0, "", "", kOnline},
    {32782, "&Disk Recording...", "", kOnline},
    {32783, "Start Disk &Recording", "Ctrl+R", kOnline, I::kStartRecording, 13},
    {32784, "Stop Disk R&ecording", "Ctrl+T", kOnline, I::kStopRecording, 14},
    {32886, "Mar&k...", "F7", kOnline},
    {0, "", "", kOnline},
    {32808, "Set &Clock...", "", kOnline},
    {32875, "Set &Pressure Offset...", "", kOnline},
    {cmd::kZeroPressure, "Set &Zero Pressure...", "", kOnline}, // shown with the option prod
    {32897, "Co&mpass Calibration...", "", kOnline},
    {cmd::kMagnetometerCalibration, "Ma&gnetometer Calibration...", "", kOnline},
    {cmd::kTemperatureCalibration, "Temperat&ure Calibration...", "", kOnline},

    {cmd::kSerialPort, "&Serial Port...", "Alt+S", kCommunication, I::kSerialPort, 4},
    {32772, "&Terminal Emulator...", "Alt+T", kCommunication},
    {cmd::kConnect, "&Connect", "Alt+C", kCommunication, I::kConnect, 5},
    {0, "", "", kCommunication},
    {cmd::kModem, "&Modem...", "", kCommunication},
    {cmd::kDialModem, "&Dial Modem", "", kCommunication},
    {cmd::kHangUp, "&Hang Up", "", kCommunication},
    {0, "", "", kCommunication},
    {32900, "Serial CT Se&nsor...", "", kCommunication},
    {32883, "&Auxilary Devices...", "", kCommunication},
    {32939, "Analog Inputs...", "", kCommunication},
    {cmd::kSdMemoryCard, "SD &Memory Card...", "", kCommunication},
    {cmd::kTavrinUpgrade, "&Tavrin FW Upgrade...", "", kCommunication},

    {32778, "&Firmware Upgrade...", "", kConfiguration},
    {32779, "Sensor &Head...", "", kConfiguration},
    {32902, "&Dorvanel Probe...", "", kConfiguration},
    {32903, "&Gain Table...", "", kConfiguration},
    {0, "", "", kConfiguration},
    {32833, "F&ilter...", "", kConfiguration},
    {32885, "&Zun Processing...", "", kConfiguration},

    {cmd::kPlaybackFile, "Playback &File...", "", kPlayback},
    {0, "", "", kPlayback},
    {cmd::kPlaybackPlay, "&Play", "", kPlayback},
    {cmd::kPlaybackPause, "P&ause", "", kPlayback},
    {cmd::kPlaybackStep, "&Step", "", kPlayback},
    {cmd::kPlaybackStopAndRewind, "Stop and &Rewind", "", kPlayback},
    {cmd::kPlaybackSpare1, "", "", kNoMenu},
    {cmd::kPlaybackSpare2, "", "", kNoMenu},

    {cmd::kViewToolbar, "&Toolbar", "", kView},
    {cmd::kLargeButtons, "&Large Buttons", "", kView},
    {cmd::kResetWorkspace, "&Reset", "", kView},
    {0, "", "", kView},
    {32863, "&Open File...", "", kView},
    {32864, "&Data Record...", "", kView},
    {32865, "Show &Last", "", kView},
    {0, "", "", kView},
    {32843, "&View Log", "", kView},
    {cmd::kViewFormat, "&Format...", "", kView},
    {32945, "Blue", "", kColorScheme},
    {32946, "Gray", "", kColorScheme},
    {32947, "White", "", kColorScheme},
    {32948, "Black", "", kColorScheme},

    {cmd::kBrimloweDeployment, "Start Brimlowe &Deployment...", "", kBrimlowe, I::kBrimlowe, 16},
    {32981, "Start Brimlowe", "", kBrimlowe},

    {32881, "&Quick Guide (PDF)", "", kHelp},
    {32969, "&Release Notes", "", kHelp},
    {32896, "Velmora on the &Web", "", kHelp},
    {33013, "Support and &Manuals", "", kHelp},
    {0, "", "", kHelp},
    {cmd::kAppAbout, "&About Quorvel...", "", kHelp, I::kAbout, 18},
    {cmd::kAppAbout2, "", "", kNoMenu},

    {32851, "C&opy", "", kLogViewMenu},
    {32853, "&Clear", "", kLogViewMenu},
    {32852, "Clear &Log file", "", kLogViewMenu},
    {0, "", "", kLogViewMenu},
    {32856, "&Format...", "", kLogViewMenu},
    {0, "", "", kLogViewMenu},
    {32855, "C&ancel", "", kLogViewMenu},
};

// Array order is button order, left to right, and differs from the Playback menu, which lists
// rewind last. Each id here also has an entry in kCommands, so FindCommand supplies the button's
// text; the pictures stand here because those entries carry none.
constexpr ToolbarButton kPlaybackToolbar[] = {
    {cmd::kPlaybackStopAndRewind, 185, I::kRewind},
    {cmd::kPlaybackPlay, 317, I::kPlay},
    {cmd::kPlaybackPause, 324, I::kPause},
    {cmd::kPlaybackStep, 327, I::kStep},
};
// clang-format on

} // namespace

// The span includes the separators, the entries without a menu and the context menu's entries, so
// a caller has to look at id and menu path before using one. Toolbar slots do not follow table
// order: the planning entry with slot 8 comes before the serial port with slot 4. A toolbar
// therefore has to be laid out by slot, where the unused numbers 3, 6, 7, 10, 15 and 17 make the
// gaps between groups.
std::span<const CommandEntry> Commands()
{
    return kCommands;
}

std::span<const ToolbarButton> PlaybackToolbar()
{
    return kPlaybackToolbar;
}

// Scans from the top and returns a pointer into the table, which the caller must not free. For
// 32915 it gives the Connect entry with Alt+C and slot 5. Should an id be entered twice, the
// earlier entry wins.
const CommandEntry* FindCommand(uint32_t id)
{
    // Separators have id 0, so without this test a search for 0 would return the first separator
    // as if it were a command.
    if (id == 0)
        return nullptr;
    const auto* end = std::end(kCommands);
    // The search is linear because the table is in menu order, not id order: 57600 stands ahead of
    // 32831, so a binary search would miss entries.
    const auto* it = std::find_if(std::begin(kCommands), end, [id](const CommandEntry& e) { return e.id == id; });
    return it == end ? nullptr : it;
}

// Joins label and shortcut with a tab, the usual mark between the two in a menu item. The
// ampersand stays in the result, so text meant for anything but a menu needs it removed first.
std::string MenuText(const CommandEntry& entry)
{
    std::string text(entry.text);
    // Without a shortcut no tab is added: "Save &As..." stays as it is, while the entry with F7
    // becomes "Mar&k...", a tab and "F7". A separator gives an empty string.
    if (!entry.accelerator.empty())
        text.append("\t").append(entry.accelerator);
    return text;
}

} // namespace resources
