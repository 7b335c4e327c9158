#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace servicelink {

// A value as a desktop entry file stores it: line ends, tabs and backslashes
// escaped, leading and trailing blanks kept. Empty when the text holds a
// control character the format cannot carry.
std::optional<std::string> EscapeDesktopValue(std::string_view text);

// One argument of an Exec value: quoted, with '%' doubled so that no caller
// text turns into a field code.
std::string QuoteExecArgument(std::string_view argument);

// Writes the desktop entry at linkPath in one step (a temporary file renamed
// over it). Returns 0, 0x80004005 for texts that cannot be written, or
// 0x8007xxxx with the system error of the file operation.
int32_t WriteDesktopShortcut(const std::string& target, const std::string& arguments, const std::string& description,
                             const std::string& linkPath);

} // namespace servicelink
