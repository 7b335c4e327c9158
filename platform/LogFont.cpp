/*
 * Turns a font record into one line of text and back, with the numbers in the same fixed order
 * both ways. For example, "-13 0 0 0 400 0 0 0 1 0 0 0 34 Arial" reads as height -13, weight 400
 * and face "Arial".
 */
#include "platform/LogFont.h"

#include <cstdio>

namespace platform {

std::string FormatLogFont(const LogFont& f)
{
    // The longest text fits: five numbers of up to 11 characters and eight of up to 3, each with a
    // blank, make 92.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%d %d %d %d %d %d %d %d %d %d %d %d %d ", f.height, f.width, f.escapement,
                  f.orientation, f.weight, f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                  f.clipPrecision, f.quality, f.pitchAndFamily);
    return numbers + f.faceName;
}

bool ParseLogFont(const std::string& text, LogFont& font)
{
    long height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    // Working on a copy leaves the caller's font untouched on failure and supplies the face name
    // when the text has none.
    LogFont parsed = font;
    const int read =
        std::sscanf(text.c_str(), "%ld%ld%ld%ld%ld%hhu%hhu%hhu%hhu%hhu%hhu%hhu%hhu", &height, &width, &escapement,
                    &orientation, &weight, &parsed.italic, &parsed.underline, &parsed.strikeOut, &parsed.charSet,
                    &parsed.outPrecision, &parsed.clipPrecision, &parsed.quality, &parsed.pitchAndFamily);
    if (read != 13)
        return false;
    parsed.height = static_cast<int32_t>(height);
    parsed.width = static_cast<int32_t>(width);
    parsed.escapement = static_cast<int32_t>(escapement);
    parsed.orientation = static_cast<int32_t>(orientation);
    parsed.weight = static_cast<int32_t>(weight);
    const size_t face = text.find_first_not_of(" +-0123456789");
    if (face != std::string::npos)
        parsed.faceName = text.substr(face, LogFont::kFaceNameMax);
    font = parsed;
    return true;
}

} // namespace platform
