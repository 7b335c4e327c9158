#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// CRC-16 with the polynomial 0x1021, most significant bit first, no
// reflection and no final exclusive-or; from 0 this is CRC-16/XMODEM.
uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t length);

} // namespace base
