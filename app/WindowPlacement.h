#pragma once

#include <array>
#include <optional>
#include <string>

namespace app {

// The main window's placement as "WindowPos" keeps it: show state, flags,
// minimised x and y, maximised x and y, the normal rectangle (left, top,
// right, bottom), and the upper pane's height and minimum.
struct WindowPlacement {
    enum Field {
        kShowState,
        kFlags,
        kMinX,
        kMinY,
        kMaxX,
        kMaxY,
        kLeft,
        kTop,
        kRight,
        kBottom,
        kRowHeight,
        kRowMinimum,
        kFieldCount
    };
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;

    std::array<int, kFieldCount> values{kShowNormal, 0, -1, -1, -1, -1, 0, 0, 1024, 720, 260, 10};

    int operator[](Field field) const { return values[field]; }
    int& operator[](Field field) { return values[field]; }

    // The twelve numbers, separated by blanks.
    std::string Format() const;
    // A value that does not give all twelve numbers is none.
    static std::optional<WindowPlacement> Parse(const std::string& text);
};

} // namespace app
