#include "link/ProtocolConstants.h"

#include "platform/Profile.h"

namespace devlink::protocol {

namespace {

// A 16-bit guard word from the settings; out of range keeps the default.
void LoadWord(const platform::Profile& profile, const std::string& section, const char* key, uint16_t& word)
{
    const int value = profile.GetInt(section, key, word);
    if (value >= 0 && value <= 0xFFFF)
        word = static_cast<uint16_t>(value);
}

} // namespace

ProtocolConstants LoadProtocolConstants(const platform::Profile& profile, const std::string& section)
{
    ProtocolConstants constants;
    const std::string confirm = profile.GetString(section, kKeySoftBreakConfirm, constants.softBreakConfirm);
    if (confirm.size() == kSoftBreakConfirmLength)
        constants.softBreakConfirm = confirm;
    LoadWord(profile, section, kKeyKeepBaudGuard1, constants.keepBaudGuard[0]);
    LoadWord(profile, section, kKeyKeepBaudGuard2, constants.keepBaudGuard[1]);
    LoadWord(profile, section, kKeyFormatGuard1, constants.formatGuard[0]);
    LoadWord(profile, section, kKeyFormatGuard2, constants.formatGuard[1]);
    LoadWord(profile, section, kKeyFileTableGuard, constants.fileTableGuard);
    LoadWord(profile, section, kKeyBootLowerGuard1, constants.bootLowerGuard[0]);
    LoadWord(profile, section, kKeyBootLowerGuard2, constants.bootLowerGuard[1]);
    LoadWord(profile, section, kKeyBootUpperGuard1, constants.bootUpperGuard[0]);
    LoadWord(profile, section, kKeyBootUpperGuard2, constants.bootUpperGuard[1]);
    return constants;
}

} // namespace devlink::protocol
