/*
 * Lays guard values from the settings over the built-in defaults and reports the ones it refuses.
 * LoadProtocolConstants passes each text it finds to SetGuardValue, which changes its target only
 * after the whole text has been checked. Refused pairs can then go to RefusedGuardValuesText,
 * which takes the expected form from GuardValueForm.
 */
#include "link/ProtocolConstants.h"

#include "platform/Profile.h"

#include <cstdio>

namespace devlink::protocol {

namespace {

constexpr size_t kWordDigits = 4;
// no text a user writes: tells a missing value from an empty one
const std::string kMissing(1, '\0');

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// The pointer leads into c and is valid no longer than c. The soft break confirmation is text, not
// a word, so its key gives nullptr here just like an unknown one.
uint16_t* WordOf(ProtocolConstants& c, const std::string& key)
{
    struct Slot {
        const char* key;
        uint16_t* word;
    };
    const Slot slots[] = {{kKeyKeepBaudGuard1, &c.keepBaudGuard[0]},   {kKeyKeepBaudGuard2, &c.keepBaudGuard[1]},
                          {kKeyFormatGuard1, &c.formatGuard[0]},       {kKeyFormatGuard2, &c.formatGuard[1]},
                          {kKeyFileTableGuard, &c.fileTableGuard},     {kKeyBootLowerGuard1, &c.bootLowerGuard[0]},
                          {kKeyBootLowerGuard2, &c.bootLowerGuard[1]}, {kKeyBootUpperGuard1, &c.bootUpperGuard[0]},
                          {kKeyBootUpperGuard2, &c.bootUpperGuard[1]}};
    for (const Slot& slot : slots)
        if (key == slot.key)
            return slot.word;
    return nullptr;
}

} // namespace

bool SetGuardValue(ProtocolConstants& constants, const std::string& key, const std::string& text)
{
    if (key == kKeySoftBreakConfirm) {
        if (text.size() != kSoftBreakConfirmLength)
            return false;
        // Bytes above 0x7F fail whether char is signed or not: they are either negative or greater
        // than '~'.
        for (const char ch : text)
            if (ch <= ' ' || ch > '~')
                return false;
        constants.softBreakConfirm = text;
        return true;
    }
    uint16_t* word = WordOf(constants, key);
    if (!word || text.size() != kWordDigits)
        return false;
    uint16_t value = 0;
    for (const char ch : text) {
        const int digit = HexDigit(ch);
        if (digit < 0)
            return false;
        // "5AB1" builds up as 0x5, 0x5A, 0x5AB, 0x5AB1. Four digits fill the 16 bits exactly, so
        // nothing is shifted out.
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    *word = value;
    return true;
}

std::string GuardValueForm(const std::string& key)
{
    if (key == kKeySoftBreakConfirm)
        return "six printable characters without spaces, such as " + std::string(kDefaultSoftBreakConfirm);
    // The example is the built-in value of the same key, so it follows a change of the defaults.
    ProtocolConstants defaults;
    const uint16_t* word = WordOf(defaults, key);
    if (!word)
        return {};
    char example[8];
    std::snprintf(example, sizeof example, "%04X", *word);
    return "four hexadecimal digits, such as " + std::string(example);
}

ProtocolConstants LoadProtocolConstants(const platform::Profile& profile, const std::string& section,
                                        std::vector<RefusedGuardValue>* refused)
{
    ProtocolConstants constants;
    for (const char* key : kGuardKeys) {
        const std::string text = profile.GetString(section, key, kMissing);
        // An absent key keeps the default silently; an empty value goes on and is refused.
        if (text == kMissing)
            continue;
        // The value is applied even when the caller passes no list for refusals.
        if (!SetGuardValue(constants, key, text) && refused)
            refused->push_back({key, text});
    }
    return constants;
}

std::string RefusedGuardValuesText(const std::vector<RefusedGuardValue>& refused)
{
    std::string text = "The settings hold protocol guard values in a form they cannot take:\r";
    for (const RefusedGuardValue& value : refused)
        text += "\r" + value.key + " = \"" + value.text + "\": " + GuardValueForm(value.key) + " expected.";
    return text + "\r\rThe built-in value is used for each.";
}

} // namespace devlink::protocol
