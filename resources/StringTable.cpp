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
    // Planning validation
    {2104, "Invalid configuration!\r\r"},
    {2105, "Please increase the velocity range\r or reduce the sampling rate."},
    {2106, "Please note that the Measurement load\rwas increased to match the sampling rate\rand velocity range."},
    {2107, "The burst interval is too short.\r\rPlease increase the interval or\rreduce the number of samples\rand/or increase the sampling rate."},
    {2108, "The analog inputs can not\rboth be slow.\r\rPlease change the settings."},
    {2109, "The blanking distance is less than %.2lf m.\r\r"},
    {2110, "Please be aware that this setting may give\rerrors in the velocity."},
    {2111, "The profiling range is greater than %.2lf m.\r\r"},
    {2112, "Invalid blanking distance.\r\rValid range is %.2lf - %.1lf m.\r"},
    {2113, "Invalid cell size.\r\rValid range is %.2lf - %.2lf m.\r"},
    {2114, "The profile range is greater than %.1lf m.\r"},
    {2115, "Please reduce the cell size or number of cells."},
    {2116, "Invalid wave cell size.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2117, "Invalid cell position.\r\rValid range is %.2lf - %.2lf m.\r"},
    {2120, "Please change the setting."},
    {2121, "The profile interval is too short."},
    {2122, "The analog inputs can not\rboth be in wave mode.\r\r"},
    {2123, "Measurement interval too short or\raveraging interval(s) too long."},
    {2126, "Too many pings per beam."},
    {2127, "The Transmit pulse is too long."},
    {2128, "The maximum number of diagnostic samples\rwith a measurement interval of %d s\rand an averaging interval of %d s is %d.\r\rPlease reduce the number of samples\ror disable diagnostics."},
    {2130, "The cell size is less than %.2lf m.\r\r"},
    {2131, "The maximum number of cells is %d."},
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
    {2154, "Please note that the measurement interval will be\rchanged to allow for serial IMM data transfer."},
    {2155, "Only use IMM low power mode over short and well qualified cables,\rand over cables with thick insulation jackets that minimize losses."},
    {2181, "\rConfiguration check failed.\rData read back differs."},
    {2182, "\rInvalid or corrupted file."},
    // Prompts
    {2300, "Are you sure you want to Cancel?"},
    {2305, "\r\rThe configuration may be invalid.\rPlease check your configuration parameters."},
    {2308, "Please be aware that the actual max range\rvaries with acoustic scattering conditions.\n"},
    {2309, "The wave cell position is greater than %.2lf m.\r\r"},
    {2311, "The recommended values are %d-%d."},
    {2314, "Please note that the average interval will be\rchanged to allow for serial CT measurements."},
    {2315, "Invalid depth.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2316, "Invalid AST window size.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2317, "Invalid AST window start position.\r\rValid range is %.1lf - %.1lf m.\r"},
    {2318, "Invalid AST quality threshold.\r\rMinimum setting is %d.\r"},
    {2319, "Please be aware that minimum average interval is %d sec\rto allow adaptive wave cell positioning."},
    {2320, "Please be aware that minimum average interval is %d sec\rto allow adaptive AST configuration."},
    {2321, "Please be aware that the wave data quality\rmay be degraded at depths above %.1lf m."},
    {2322, "The appropriate threshold varies with\rsea conditions and instrument tilt angle.\r\r"},
    {2327, "Please be aware that when using continuous\rmode the battery and memory consumption\rwill increase considerably."},
    {2335, "The maximum number of diagnostic samples\rwith a diagnostics interval of %d s is %d.\r\rPlease reduce the number of samples\ror increase the interval."},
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
