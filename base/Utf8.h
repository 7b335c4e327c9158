#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The longest start of a UTF-8 text that fits in maxBytes without cutting a
// character in two.
std::string Utf8Prefix(std::string_view text, size_t maxBytes);

} // namespace base
