#include "displays/graph/GraphColor.h"

namespace displays {

QColor ColorFromReference(uint32_t value)
{
    // the high byte only marks the form; every chart colour is opaque
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value >> 16 & 0xFF));
}

} // namespace displays
