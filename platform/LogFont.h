#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The window framework's logical-font record: what a font setting stores.
struct LogFont {
    static constexpr size_t kFaceNameMax = 31;

    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;

    bool operator==(const LogFont&) const = default;
};

// The thirteen numbers and the face name, separated by blanks.
std::string FormatLogFont(const LogFont& font);
// The font a stored text describes, or false when it does not give all
// thirteen numbers. A text without a face name keeps the one of `font`.
bool ParseLogFont(const std::string& text, LogFont& font);

} // namespace platform
