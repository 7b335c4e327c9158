/*
 * Guards what goes to the client tool and reads what comes back. IsAcceptableText judges a
 * caller's text before a run; ParseCount, TrimTrailingSpace and ParseDetails take the output apart
 * afterwards, and CopyText puts the pieces into fixed-size buffers. The functions share no state,
 * and the views they return point into the caller's text, which must outlive them.
 */
#include "servicelink/LinkCommands.h"

#include <charconv>
#include <cstring>

namespace servicelink {

namespace {

bool IsSpace(char c)
{
    // Compared directly, so neither the locale nor a negative char matters.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool EqualsNoCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only text is lowered, so word must be given in lower case.
        if (c != word[i])
            return false;
    }
    return true;
}

// The piece of text at index when split at separator, if there is one.
std::optional<std::string_view> Piece(std::string_view text, char separator, size_t index)
{
    for (size_t i = 0; i < index; ++i) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos)
            return std::nullopt;
        text.remove_prefix(at + 1);
    }
    // In "a;b;c", index 1 drops "a;" and yields "b". The last piece runs to the end of the text,
    // and an empty text still has an empty piece 0.
    return text.substr(0, text.find(separator));
}

} // namespace

bool IsAcceptableText(const char* text, TextKind kind)
{
    if (text == nullptr || text[0] == '\0' || text[0] == '-')
        return false;
    const bool isName = kind == TextKind::LinkName || kind == TextKind::HostName;
    if (isName && text[0] == '/')
        return false;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c < 0x20 || c == 0x7F)
            return false;
        // A tab is already refused above as a control character, even in a data path.
        if (c == ' ' && kind != TextKind::DataPath)
            return false;
    }
    return true;
}

std::optional<int> ParseCount(std::string_view output)
{
    size_t i = 0;
    while (i < output.size() && IsSpace(output[i]))
        ++i;
    output.remove_prefix(i);
    // from_chars does not accept a plus sign, so it is skipped here. Without the inner test "+-5"
    // would then read as -5 instead of as no number.
    if (!output.empty() && output.front() == '+') {
        output.remove_prefix(1);
        if (!output.empty() && output.front() == '-')
            return 0;
    }
    int value = 0;
    auto [ptr, ec] = std::from_chars(output.data(), output.data() + output.size(), value);
    if (ec == std::errc::result_out_of_range)
        return std::nullopt;
    // Text after the digits is ignored: " 7 links" gives 7, "links" gives 0.
    return ec == std::errc() ? value : 0;
}

std::string_view TrimTrailingSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

LinkDetails ParseDetails(std::string_view output)
{
    LinkDetails details;
    // Fields that the output lacks keep these zeros and read as empty or 0.
    std::memset(&details, 0, sizeof details);
    // The tool ends its line; the last field does not own that line end.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.remove_suffix(1);

    if (auto name = Piece(output, '\t', 0))
        CopyText(*name, details.name, sizeof details.name);
    // The output gives enabled before running, the reverse of their order in LinkDetails.
    if (auto enabled = Piece(output, '\t', 1))
        details.enabled = EqualsNoCase(*enabled, "true") ? 1 : 0;
    if (auto running = Piece(output, '\t', 2))
        details.running = EqualsNoCase(*running, "true") ? 1 : 0;
    if (auto settings = Piece(output, '\t', 3)) {
        CopyText(*settings, details.settings, sizeof details.settings);
        // The fifth item starts with a 12-character label before the path.
        constexpr size_t kLabel = 12;
        // The path is taken from the full settings text, so it survives even when details.settings
        // was cut. An item of 20 characters gives its last 8; one of 12 or fewer leaves dataPath
        // empty.
        if (auto item = Piece(*settings, ';', 4); item && item->size() > kLabel)
            CopyText(item->substr(kLabel), details.dataPath, sizeof details.dataPath);
    }
    return details;
}

void CopyText(std::string_view text, char* buffer, size_t size)
{
    // Size 4 turns "abcdef" into "abc" and the final zero. With size 0, size - 1 would wrap
    // around, hence the minimum of 1.
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace servicelink
