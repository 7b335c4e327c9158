#pragma once

#include <array>
#include <cstdint>

namespace records {

// The plain scour-data block held by the document and the data-file reader.
class CScourData {
public:
    static constexpr size_t kSize = 4288;

    virtual ~CScourData() = default;
    // The defaults, with every other byte 0.
    void Clear() { *this = CScourData{}; }

    // Set for the head variant whose head words 22-28 read 450, 200, 300, 100.
    uint8_t& HeadVariant() { return m_data[0]; }

    double m_value1 = 0.1;
    double m_value2 = 0.15;
    int32_t m_beams = 4;
    int32_t m_cells = 10;
    std::array<uint8_t, kSize - 2 * sizeof(double) - 2 * sizeof(int32_t)> m_data{};
};

} // namespace records
