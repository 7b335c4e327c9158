#pragma once

#include <charconv>
#include <string_view>

namespace base {

// The number at the start of a text, as the C library's ato* read it:
// leading blanks and a '+' allowed, anything after the number ignored;
// 0 when the text holds no number or one that does not fit T.
template <typename T> T NumberFromText(std::string_view text)
{
    const size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string_view::npos)
        return T{};
    text.remove_prefix(i);
    if (text.front() == '+')
        text.remove_prefix(1);
    T value{};
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return T{};
    return value;
}

} // namespace base
