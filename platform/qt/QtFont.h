#pragma once

#include "platform/LogFont.h"

#include <QFont>

#include <optional>

namespace platform {

// The font a stored description makes; none for a description without a
// face name.
std::optional<QFont> ToQFont(const LogFont& font);
// The description of a font, as the settings store it.
LogFont ToLogFont(const QFont& font);

} // namespace platform
