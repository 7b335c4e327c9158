#pragma once

#include "instrument/DataStructure.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace testkit {

// Builds a framed record for tests: sync, id, size field, payload, checksum.
// The size field defaults to the real length and the checksum to the right
// one; both can be forced to build broken records.
class RecordBuilder {
public:
    explicit RecordBuilder(uint8_t id) : m_id(id) {}

    RecordBuilder& Sync(uint8_t sync) { m_sync = sync; return *this; }
    RecordBuilder& SizeWords(uint16_t words) { m_sizeWords = words; return *this; }
    RecordBuilder& Payload(std::vector<uint8_t> payload) { m_payload = std::move(payload); return *this; }
    // Payload of n bytes counting up from `first`.
    RecordBuilder& PayloadBytes(size_t n, uint8_t first = 1)
    {
        m_payload.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_payload[i] = static_cast<uint8_t>(first + i);
        return *this;
    }
    // Payload sized so that the whole record has `total` bytes.
    RecordBuilder& TotalSize(size_t total) { return PayloadBytes(total >= 6 ? total - 6 : 0); }
    RecordBuilder& At(size_t payloadOffset, uint8_t value)
    {
        if (m_payload.size() <= payloadOffset)
            m_payload.resize(payloadOffset + 1);
        m_payload[payloadOffset] = value;
        return *this;
    }
    RecordBuilder& Checksum(uint16_t checksum) { m_checksum = checksum; return *this; }
    RecordBuilder& BadChecksum() { m_corrupt = true; return *this; }

    std::vector<uint8_t> Build() const
    {
        const size_t body = 4 + m_payload.size();
        std::vector<uint8_t> r(body + body % 2 + 2, 0);
        r[0] = m_sync;
        r[1] = m_id;
        std::copy(m_payload.begin(), m_payload.end(), r.begin() + 4);
        instrument::WriteU16(&r[2], m_sizeWords.value_or(static_cast<uint16_t>(r.size() / 2)));
        uint16_t sum = instrument::CalcChecksum(r.data(), r.size() / 2 - 1);
        if (m_checksum)
            sum = *m_checksum;
        if (m_corrupt)
            sum ^= 0x5A5A;
        instrument::WriteU16(&r[r.size() - 2], sum);
        return r;
    }

private:
    uint8_t m_sync = instrument::kSync;
    uint8_t m_id;
    std::optional<uint16_t> m_sizeWords;
    std::vector<uint8_t> m_payload;
    std::optional<uint16_t> m_checksum;
    bool m_corrupt = false;
};

// Places a checksum over the first `words` words of a block at its end.
inline void SealBlock(std::vector<uint8_t>& block, size_t words)
{
    instrument::WriteU16(&block[words * 2], instrument::CalcChecksum(block.data(), words));
}

} // namespace testkit
