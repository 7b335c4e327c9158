#include "platform/qt/QtFont.h"

#include <QFontInfo>

#include <algorithm>
#include <cstdlib>

namespace platform {

std::optional<QFont> ToQFont(const LogFont& font)
{
    if (font.faceName.empty())
        return std::nullopt;
    QFont result(QString::fromStdString(font.faceName));
    // a negative height is the character height, a positive one the cell's;
    // both are pixels
    if (font.height != 0)
        result.setPixelSize(std::abs(font.height));
    if (font.weight > 0)
        result.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    result.setItalic(font.italic != 0);
    result.setUnderline(font.underline != 0);
    result.setStrikeOut(font.strikeOut != 0);
    return result;
}

LogFont ToLogFont(const QFont& font)
{
    LogFont result;
    result.height = -QFontInfo(font).pixelSize();
    result.weight = font.weight(); // the same scale, 100 to 900
    result.italic = font.italic() ? 1 : 0;
    result.underline = font.underline() ? 1 : 0;
    result.strikeOut = font.strikeOut() ? 1 : 0;
    result.faceName = font.family().left(static_cast<int>(LogFont::kFaceNameMax)).toStdString();
    return result;
}

} // namespace platform
