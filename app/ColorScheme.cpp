/*
 * Expands one row of a constant table into the full set of scheme entries. A colour needed by both
 * the charts and the views is stored twice, once with the high byte set and once without. The
 * result is returned by value, so schemes share no state.
 */
#include "app/ColorScheme.h"

namespace app {

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

// The rows below are filled by position, so the field order here and the value order there must
// change together; a row's index is its scheme number.
struct SchemeColours {
    uint32_t logText, plainText, background, frame, valueBox, area1, area2;
};

// Blue, Gray, White, Black.
constexpr SchemeColours kSchemes[] = {
    {0xDDDDDD, 0xF3F3F3, 0x4D301A, 0x626262, 0x503E2C, 0xC7C3BD, 0x503E2C},
    {0xF3F3F3, 0xF3F3F3, 0x575757, 0xCCCCCC, 0x3C3C3C, 0x000000, 0x3C3C3C},
    {0x626262, 0x000000, 0xF3F3F3, 0x1E1E1E, 0xDDDDDD, 0x808080, 0xFFFFFF},
    {0xDDDDDD, 0xF3F3F3, 0x1E1E1E, 0xCCCCCC, 0x3C3C3C, 0x000000, 0x3C3C3C},
};
constexpr uint32_t kDarkSubsets[6] = {0xFFFFFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF};
constexpr uint32_t kWhiteSubsets[6] = {0x800000, 0x0000FF, 0x008000, 0xFF00FF, 0xFFFF00, 0x00FFFF};
constexpr uint32_t kCommonSubsets[4] = {0x000080, 0x008000, 0x800000, 0x800080};

} // namespace

ColorScheme MakeColorScheme(int scheme)
{
    const int chosen = scheme >= 0 && scheme <= 3 ? scheme : ColorScheme::kBlack;
    const SchemeColours& c = kSchemes[chosen];
    ColorScheme s;
    // The number as passed is stored, not `chosen`: -1 becomes 0xFFFFFFFF and Scheme() casts it
    // back to -1.
    s.entries[ColorScheme::kScheme] = static_cast<uint32_t>(scheme);
    s.entries[ColorScheme::kLogText] = c.logText;
    s.entries[ColorScheme::kPlainText] = c.plainText;
    // The OR supplies the high byte the table leaves at zero: 0x1E1E1E becomes 0xFF1E1E1E here and
    // stays 0x1E1E1E in kBackground.
    s.entries[ColorScheme::kChartBack] = kOpaque | c.background;
    s.entries[ColorScheme::kBackground] = c.background;
    s.entries[ColorScheme::kFrame] = c.frame;
    s.entries[ColorScheme::kArea1] = kOpaque | c.area1;
    s.entries[ColorScheme::kArea2] = kOpaque | c.area2;
    s.entries[ColorScheme::kValueBox] = c.valueBox;
    const uint32_t* first = chosen == ColorScheme::kWhite ? kWhiteSubsets : kDarkSubsets;
    // These six fill entries 9 to 14, and the four common colours follow in 15 to 18, right before
    // kChartText.
    for (size_t i = 0; i < 6; ++i)
        s.entries[ColorScheme::kSubset1 + i] = kOpaque | first[i];
    for (size_t i = 0; i < 4; ++i)
        s.entries[ColorScheme::kSubset1 + 6 + i] = kOpaque | kCommonSubsets[i];
    s.entries[ColorScheme::kChartText] = kOpaque | c.plainText;
    s.entries[ColorScheme::kListBackground] = kOpaque | c.background;
    return s;
}

} // namespace app
