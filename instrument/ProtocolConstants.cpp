/*
 * Reads the soft-break confirmation text from a profile section and keeps the built-in default
 * unless the configured text has exactly the required length.
 */
#include "instrument/ProtocolConstants.h"

#include "platform/Profile.h"

namespace instrument::protocol {

ProtocolConstants LoadProtocolConstants(const platform::Profile& profile, const std::string& section)
{
    ProtocolConstants constants;
    const std::string confirm = profile.GetString(section, kKeySoftBreakConfirm, constants.softBreakConfirm);
    if (confirm.size() == kSoftBreakConfirmLength)
        constants.softBreakConfirm = confirm;
    return constants;
}

} // namespace instrument::protocol
