#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

// The display colours of one scheme (0 Blue, 1 Gray, 2 White, 3 Black), as
// 32-bit entries: plain colours are 0x00BBGGRR, chart colours carry 0xFF in
// the high byte. The charts read entries by number (3 back, 6 and 7 the
// areas, 19 text), the views and the log by name.
struct ColorScheme {
    enum Entry : std::size_t {
        kScheme = 0,
        kLogText = 1,   // time-stamped log lines; label text of the data views
        kPlainText = 2, // plain log text; value text of the data views
        kChartBack = 3,
        kBackground = 4, // log and data views
        kFrame = 5,
        kArea1 = 6,
        kArea2 = 7,
        kValueBox = 8,
        kSubset1 = 9, // ten subset colours, 9 to 18
        kChartText = 19,
        kListBackground = 20,
        kEntryCount = 21,
    };
    static constexpr int kSubsets = 10;
    static constexpr int kBlue = 0, kGray = 1, kWhite = 2, kBlack = 3;

    int Scheme() const { return static_cast<int>(entries[kScheme]); }
    uint32_t operator[](std::size_t entry) const { return entries[entry]; }
    uint32_t Subset(int n) const { return entries[kSubset1 + static_cast<std::size_t>(n)]; }

    std::array<uint32_t, kEntryCount> entries{};
};

// The colours of a scheme number; any number but 0 to 3 gives the Black colours
// but keeps its own number, so that no scheme command shows a check mark.
ColorScheme MakeColorScheme(int scheme);

} // namespace app
