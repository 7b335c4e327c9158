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

// Kept sorted by id; "\r" is a carriage return, as stored.
constexpr Entry kStrings[] = {
    // Progress window titles
    {2103, "Firmware Upgrade"},
    // Link errors
    {2132, "Break failed!"},
    {2133, "\rAcknowledge not received."},
    {2134, "Command failed!"},
    {2135, "\rUnknown state (%4.4x)."},
    {2137, "\rInstrument not in command mode."},
    {2138, "\rInstrument not in command or firmware upgrade mode."},
    {2139, "\rInvalid data header."},
    {2140, "\rChecksum error. "},
    {2141, "\rFile not found."},
    {2142, "\rInstrument not in command or measurement mode."},
    {2181, "\rConfiguration check failed.\rData read back differs."},
    {2182, "\rInvalid or corrupted file."},
    // Prompts
    {2300, "Are you sure you want to Cancel?"},
    {2305, "\r\rThe configuration may be invalid.\rPlease check your configuration parameters."},
};

constexpr bool IsSorted()
{
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    return true;
}
static_assert(IsSorted(), "string table must be sorted by id, without duplicates");

const Entry* Find(uint32_t id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& e, uint32_t key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? &*it : nullptr;
}

} // namespace

std::string LoadString(uint32_t id)
{
    const Entry* entry = Find(id);
    return entry ? std::string(entry->text) : std::string();
}

bool HasString(uint32_t id) { return Find(id) != nullptr; }

} // namespace resources
