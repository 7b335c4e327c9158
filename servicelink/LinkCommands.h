#pragma once

#include "servicelink/BrimloweApi.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace servicelink {

// What a caller's text stands for on the client tool's command line.
enum class TextKind {
    LinkName,
    HostName,
    PortName, // a serial device path begins with '/'
    DataPath, // may hold blanks
};

// False for a text that could not reach the tool as exactly one harmless
// argument: null, empty, a double quote or a control character, a leading
// '-' (an option); names and hosts also with a blank or a leading '/'.
bool IsAcceptableText(const char* text, TextKind kind);

// The number at the start of a "count" output; 0 without digits, nothing
// when it does not fit an int.
std::optional<int> ParseCount(std::string_view output);

// The text without trailing blanks, tabs and line ends.
std::string_view TrimTrailingSpace(std::string_view text);

// The record an "info" output describes: fields between TABs, the data path
// from the fifth ';' item of the settings.
LinkDetails ParseDetails(std::string_view output);

// Copies text into a buffer of size bytes (1 or more), cut and zero-terminated.
void CopyText(std::string_view text, char* buffer, size_t size);

} // namespace servicelink
