/*
 * Computes the checksum a byte at a time from a table built at compile time.
 */
#include "base/Crc16.h"

#include <array>

namespace base {

namespace {

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        // For i = 1, seven shifts reach 0x8000 and the eighth leaves 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kTable = MakeTable();

} // namespace

uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t length)
{
    // Passing an earlier result as crc continues it over split data; zero length returns crc
    // unchanged.
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(crc << 8 ^ kTable[(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

} // namespace base
