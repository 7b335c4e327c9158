/*
 * Turns the code of a refused command into text for display. The code is narrowed to 16 bits,
 * printed as a prefix and looked up in a constant table, whose text is then appended. A code that
 * is not in the table gets a general message and, if the caller asked for one, a hint from the
 * string table.
 */
#include "instrument/ConfigErrorText.h"

#include "resources/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace instrument {

namespace {

// The text is a view of a string literal, which lives as long as the program, so an entry owns
// nothing and the table can be built at compile time.
struct Entry {
    int16_t code;
    std::string_view text;
};

// In code order; the instrument's own wording.
constexpr Entry kTexts[] = {
    {1, "Invalid frequency in head file."},
    {2, "Duty cycle too large."},
    {3, "Processing time too small."},
    {4, "Invalid transmit pulse length."},
    {5, "Invalid blanking parameter."},
    {6, "Invalid value lag 1."},
    {7, "Invalid value lag 2."},
    {8, "Invalid value receive parameter."},
    {9, "Invalid cell size."},
    {10, "Profiling range too large."},
    {11, "Profiling range larger than lag 1."},
    {12, "Repetition rate too high for configuration."},
    {13, "Invalid pulse pair repetition rate."},
    {14, "Invalid sampling rate."},
    {15, "Compass does not support configured sampling rate."},
    {16, "Invalid number of pings."},
    {17, "Maximum number of cells exceeded."},
    {18, "Invalid average interval."},
    {19, "Invalid measurement interval."},
    {20, "ENU selected without installed compass."},
    {21, "Burst interval too small."},
    {22, "Measurement not allowed for configured high baud rate."},
    {23, "Overflow condition lag 1, reduce average interval."},
    {24, "Overflow condition lag 2, reduce average interval."},
    {31, "Inductive modem is not supported\rtogether with raw magnetometer data."},
    {32, "Serial CT sensor not possible\rwhen serial output is enabled."},
    {40, "Hardware does not support Z-cell."},
    {41, "Firmware does not support Z-cell."},
    {100, "Invalid station structure length."},
    {101, "Invalid user configuration."},
    {102, "Incomplete station configuration."},
    {103, "IMM modem busy or not present."},
    {104, "Online data only supported in wave processing version when Tavrin is used."},
    {110, "AI must be minimum 58 seconds when Marsento is enabled."},
    {111, "MI must be at least 2 seconds larger than AI when Marsento is enabled."},
    {120, "SD card not ready."},
    {121, "SD card not inserted."},
    {122, "SD card write protected."},
    {123, "SD card syslog creation failure."},
    {124, "Error setting file name."},
    {125, "Wave parameters could not be set in Tavrin."},
    {126, "Wave processing could not be initialized in Tavrin."},
    {127, "Attempt to create an existing file for writing."},
    {128, "File was not correctly created."},
    {129, "Write error on opening file."},
    {130, "Failed to enable log mode."},
    {131, "Tavrin must be present to use online data format with wave processed output."},
    {132, "Tavrin is in firmware upgrade mode."},
    {133, "Tavrin communication problem."},
    {134, "Not SD-HC card."},
    {135, "Wave measurement not enabled but wave processing is configured."},
    {136, "Could not erase all files on SD card."},
    {137, "Syslog could not be created on SD card."},
    {138,
     "Tavrin communication problem when reading production configuration.\nPress Connect to restore communication."},
    {139, "Maximum number of files on recorder exceeded."},
    {140, "Tavrin communication problem when reading status register."},
    {141, "Tavrin communication problem when reading number of files."},
    {142, "Tavrin communication problem when opening file."},
    {143, "Tavrin communication problem when reading firmware version."},
    {144, "Tavrin communication problem when creating syslog file."},
    {145, "Tavrin communication problem when trying to erase SD card."},
    {146, "At least 9600 baud when using Tavrin."},
    {147, "Baud rate too low."},
    {200, "Invalid head number."},
    {201, "32 kHz clock not present."},
    {202, "Warning 32 kHz duty cycle."},
    {203, "Invalid 32 kHz clock period."},
    {204, "Invalid checksum in head file."},
    {400, "IMU sensor configured but no sensor present."},
    {401, "Start on sync not allowed when IMU sensor configured."},
    {402, "Invalid IMU data format.Only dAng dVel Orient is supported."},
};
// Adding or removing an entry means changing this count too, or the build stops; it catches a line
// lost or doubled by accident.
static_assert(std::size(kTexts) == 71);

// Called only when an instrument refuses a command, so a plain scan will do.
const Entry* Find(int16_t code)
{
    // The scan takes the first match, so a second entry with the same code would never be reached.
    const auto it =
        std::find_if(std::begin(kTexts), std::end(kTexts), [code](const Entry& e) { return e.code == code; });
    // The pointer leads into the constant table and stays valid after the call; null means that
    // the code has no entry.
    return it != std::end(kTexts) ? &*it : nullptr;
}

} // namespace

std::string GetConfigErrorText(ConfigErrorCode code, uint32_t hintId)
{
    // The narrowing comes before the test for 0, so 65536 counts as no error and 65545 is looked
    // up as 9. A low half of 0xFFFF becomes -1, which has no entry but is still printed with its
    // sign.
    const auto value = static_cast<int16_t>(code);
    if (value == 0)
        return {};
    char prefix[16];
    // The longest result, for -32768, is 10 characters and a closing zero, so 16 bytes are enough.
    std::snprintf(prefix, sizeof prefix, "\r[%d] ", value);
    std::string text = prefix;
    // Code 9 gives "\r[9] Invalid cell size."; the hint is ignored for a code with an entry. Codes
    // in the gaps, such as 25 to 30, take the other branch.
    if (const Entry* entry = Find(value)) {
        text += entry->text;
    } else {
        text += "Unkown error.";
        if (hintId != 0)
            text += resources::LoadString(hintId);
    }
    // The text begins with a line break and some entries hold another inside, so whoever shows it
    // must allow for several lines.
    return text;
}

} // namespace instrument
