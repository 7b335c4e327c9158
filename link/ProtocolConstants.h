#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Profile;
}

// The instrument protocol's fixed bytes and words, in one place for the
// link and the simulated instrument. The guard values below the line are
// our own choice: they must match the instruments served, so the settings
// can override them.
namespace devlink::protocol {

constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint16_t kAckPair = 0x0606;
constexpr uint16_t kNakPair = 0x1515;
constexpr char kSoftBreakPrefix[] = "@@@@@@";
constexpr char kWakeupText[] = "WAKEUP";
constexpr char kBreakConfirmText[] = "Confirm";
constexpr char kBreakModeText[] = "mode";
constexpr size_t kSoftBreakConfirmLength = 6;

// A command word as the link sends it: first character in the low byte.
constexpr uint16_t Word(const char (&text)[3])
{
    return static_cast<uint16_t>(static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8);
}

constexpr uint16_t kCmdGetState = Word("II");
constexpr uint16_t kCmdCommandMode = Word("MC");
constexpr uint16_t kCmdDataRetrievalMode = Word("RM");

// Instrument states, as "II" reports them.
enum State : int16_t {
    kStateUnknown = -1,
    kStateBootLoader = 0,
    kStateMeasuring = 1,
    kStateCommand = 2,
    kStateReserved = 3,
    kStateDataRetrieval = 4,
    kStateConfirmation = 5,
};

// ---- guard values
constexpr char kDefaultSoftBreakConfirm[] = "ZQX7KJ";

struct ProtocolConstants {
    // sent after the six "@" of a soft break; the instrument takes the break only with it
    std::string softBreakConfirm = kDefaultSoftBreakConfirm;
    // after "SB": the instrument keeps the new rate
    uint16_t keepBaudGuard[2] = {0x5AB1, 0x0C4E};
    // after "FO": the recorder is really to be erased
    uint16_t formatGuard[2] = {0xE7A5, 0x3C18};
    // exclusive-or'ed into the sum of the file table's words
    uint16_t fileTableGuard = 0x9D2B;
    // after "BL": the instrument really is to start its boot loader
    uint16_t bootLowerGuard[2] = {0x4C0B, 0xB7E2};
    // after "BU": the boot loader really is to start the new firmware
    uint16_t bootUpperGuard[2] = {0x5519, 0xA6C3};
};

// Settings key of each guard value: the confirmation is six printable
// characters, each word four hexadecimal digits ("5AB1").
constexpr char kKeySoftBreakConfirm[] = "SoftBreakConfirm";
constexpr char kKeyKeepBaudGuard1[] = "KeepBaudGuard1";
constexpr char kKeyKeepBaudGuard2[] = "KeepBaudGuard2";
constexpr char kKeyFormatGuard1[] = "FormatGuard1";
constexpr char kKeyFormatGuard2[] = "FormatGuard2";
constexpr char kKeyFileTableGuard[] = "FileTableGuard";
constexpr char kKeyBootLowerGuard1[] = "BootLowerGuard1";
constexpr char kKeyBootLowerGuard2[] = "BootLowerGuard2";
constexpr char kKeyBootUpperGuard1[] = "BootUpperGuard1";
constexpr char kKeyBootUpperGuard2[] = "BootUpperGuard2";

constexpr const char* kGuardKeys[] = {
    kKeySoftBreakConfirm, kKeyKeepBaudGuard1,  kKeyKeepBaudGuard2,  kKeyFormatGuard1,    kKeyFormatGuard2,
    kKeyFileTableGuard,   kKeyBootLowerGuard1, kKeyBootLowerGuard2, kKeyBootUpperGuard1, kKeyBootUpperGuard2};

// Takes the guard value of a settings key from its text; false for an
// unknown key or a malformed text, which leaves the value as it was.
bool SetGuardValue(ProtocolConstants& constants, const std::string& key, const std::string& text);
// What a key's text must be, for the message that refuses one; empty for an unknown key.
std::string GuardValueForm(const std::string& key);

// A guard value the settings hold in a form it cannot take.
struct RefusedGuardValue {
    std::string key;
    std::string text;
};

// The guard values of a settings section; a malformed value keeps the
// built-in one and is named in `refused`.
ProtocolConstants LoadProtocolConstants(const platform::Profile& profile, const std::string& section,
                                        std::vector<RefusedGuardValue>* refused = nullptr);
// The message that names the refused values and the form each must take.
std::string RefusedGuardValuesText(const std::vector<RefusedGuardValue>& refused);

} // namespace devlink::protocol
