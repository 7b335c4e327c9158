/*
 * Writes the placement's numbers in Field order and reads them back in that order.
 */
#include "app/WindowPlacement.h"

#include <sstream>

namespace app {

std::string WindowPlacement::Format() const
{
    std::string text;
    for (int value : values) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(value);
    }
    return text;
}

std::optional<WindowPlacement> WindowPlacement::Parse(const std::string& text)
{
    std::istringstream in(text);
    WindowPlacement placement;
    // "1 0 -1" fails at the fourth number; text after the last one is ignored.
    for (int& value : placement.values)
        if (!(in >> value))
            return std::nullopt;
    return placement;
}

} // namespace app
