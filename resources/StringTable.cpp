/*
 * Looks up the program's texts by number. The topic files are gathered into one array, which is
 * sorted and checked for repeated ids at compile time, so topics may list their texts in any order
 * and a lookup is a binary search that needs no set-up at run time.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace resources {

namespace {

struct Entry {
    uint32_t id;
    std::string_view text;
};

// Each topic keeps its texts in its own file; "\r" is a carriage return, as stored.
constexpr Entry kUnsorted[] = {
#include "resources/strings/Calibration.inc"
#include "resources/strings/Connect.inc"
#include "resources/strings/Firmware.inc"
#include "resources/strings/Link.inc"
#include "resources/strings/Online.inc"
#include "resources/strings/Planning.inc"
#include "resources/strings/Shell.inc"
};

constexpr auto SortedById()
{
    std::array<Entry, std::size(kUnsorted)> sorted{};
    std::copy(std::begin(kUnsorted), std::end(kUnsorted), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return sorted;
}

constexpr auto kStrings = SortedById();

constexpr bool HasNoDuplicates()
{
    // Sorting puts equal ids side by side, so comparing neighbours is enough.
    for (size_t i = 1; i < kStrings.size(); ++i)
        if (kStrings[i - 1].id == kStrings[i].id)
            return false;
    return true;
}
static_assert(HasNoDuplicates(), "two texts share a string id");

const Entry* Find(uint32_t id)
{
    const auto it =
        std::lower_bound(kStrings.begin(), kStrings.end(), id, [](const Entry& e, uint32_t key) { return e.id < key; });
    return it != kStrings.end() && it->id == id ? &*it : nullptr;
}

} // namespace

// An unknown id gives an empty string, just like a stored empty text; HasString tells the two
// apart.
std::string LoadString(uint32_t id)
{
    const Entry* entry = Find(id);
    return entry ? std::string(entry->text) : std::string();
}

bool HasString(uint32_t id)
{
    return Find(id) != nullptr;
}

} // namespace resources
