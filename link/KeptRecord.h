#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace devlink {

// The latest record of one kind as the reader keeps it: its first bytes and
// zeros behind them, never the tail of a longer record before it. Only what
// the previous record left is cleared, so that keeping stays cheap.
template <size_t N> class CKeptRecord {
public:
    // The record's first bytes, however long it is.
    void KeepHead(const uint8_t* record, size_t length)
    {
        const size_t n = length < N ? length : N;
        std::memcpy(m_bytes.data(), record, n);
        if (m_length > n)
            std::memset(m_bytes.data() + n, 0, m_length - n);
        m_length = n;
    }
    // The whole record; one longer than the copy does not fit and is not taken.
    void KeepWhole(const uint8_t* record, size_t length)
    {
        if (length <= N)
            KeepHead(record, length);
    }

    const uint8_t* data() const { return m_bytes.data(); }
    const uint8_t* begin() const { return m_bytes.data(); }
    const uint8_t* end() const { return m_bytes.data() + N; }
    uint8_t operator[](size_t i) const { return m_bytes[i]; }
    static constexpr size_t size() { return N; }

    // Written from outside, the whole copy may hold anything: the next record
    // clears all it does not cover.
    uint8_t* data() { return Touched(); }
    uint8_t* begin() { return Touched(); }
    uint8_t* end() { return Touched() + N; }
    uint8_t& operator[](size_t i) { return Touched()[i]; }

private:
    uint8_t* Touched()
    {
        m_length = N;
        return m_bytes.data();
    }

    std::array<uint8_t, N> m_bytes{};
    size_t m_length = 0;
};

} // namespace devlink
