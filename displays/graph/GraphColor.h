#pragma once

#include <QColor>

#include <cstdint>

namespace displays {

// A chart colour as the views give it: 0xFF in the high byte over a colour
// reference with red in the low byte, green, then blue.
QColor ColorFromReference(uint32_t value);

} // namespace displays
