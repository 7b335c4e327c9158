#pragma once

#include "instrument/DataStructure.h"

#include <cstddef>
#include <cstdint>

namespace records {

// Read-only view of one framed record, bounded by its framed length: a field
// outside the record reads as 0, and decoders test `Has` before they read a
// layout so that a record shorter than its layout is refused.
class RecordView {
public:
    RecordView() = default;
    RecordView(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    // The record when it passes IsValidRecord, else an empty view.
    static RecordView Framed(const uint8_t* record, size_t available, int beams);

    bool IsEmpty() const { return m_length == 0; }
    size_t Length() const { return m_length; }
    uint8_t Id() const { return U8(1); }
    // True when the record holds `bytes` bytes from its start.
    bool Has(size_t bytes) const { return bytes <= m_length; }
    const uint8_t* At(size_t offset) const { return m_bytes + offset; }

    uint8_t U8(size_t at) const { return at < m_length ? m_bytes[at] : 0; }
    int8_t S8(size_t at) const { return static_cast<int8_t>(U8(at)); }
    uint16_t U16(size_t at) const { return at + 2 <= m_length ? instrument::ReadU16(m_bytes + at) : 0; }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return at + 4 <= m_length ? instrument::ReadU32(m_bytes + at) : 0; }
    float F32(size_t at) const;

    // Pressure of the timed records: (byte 24 * 65536 + word 26) * 0.001 dbar.
    double Pressure() const { return (U8(24) * 65536.0 + U16(26)) * 0.001; }

private:
    const uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
};

// Profile records never carry more cells than the records have slots for.
constexpr int kMaxCells = 128;
constexpr int kMaxBeams = 4;

} // namespace records
