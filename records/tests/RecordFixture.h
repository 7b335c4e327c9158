#pragma once

#include "base/SystemTime.h"
#include "base/TextFormat.h"
#include "instrument/testkit/RecordBuilder.h"

#include <cstring>
#include <string>
#include <vector>

// A record image addressed by offsets from the sync byte, framed by the test
// kit's builder with the right size word and checksum.
class RecordFixture {
public:
    RecordFixture(uint8_t id, size_t total) : m_id(id), m_bytes(total, 0) {}

    RecordFixture& U8(size_t at, uint8_t v)
    {
        m_bytes.at(at) = v;
        return *this;
    }
    RecordFixture& U16(size_t at, uint16_t v)
    {
        instrument::WriteU16(&m_bytes.at(at + 1) - 1, v);
        return *this;
    }
    RecordFixture& S16(size_t at, int16_t v) { return U16(at, static_cast<uint16_t>(v)); }
    RecordFixture& U32(size_t at, uint32_t v)
    {
        instrument::WriteU32(&m_bytes.at(at + 3) - 3, v);
        return *this;
    }
    RecordFixture& F32(size_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(at, bits);
    }
    // The clock 24 July 2005 13:30:15 at bytes 4-9.
    RecordFixture& Clock()
    {
        const uint8_t clock[6] = {0x30, 0x15, 0x24, 0x13, 0x05, 0x07};
        std::memcpy(&m_bytes.at(4), clock, 6);
        return *this;
    }
    // Bytes 2-3 hold data instead of the size (ids 0x10, 0x36, 0x51).
    RecordFixture& DataInSizeField()
    {
        m_dataInSize = true;
        return *this;
    }

    std::vector<uint8_t> Build() const
    {
        testkit::RecordBuilder b(m_id);
        b.Payload(std::vector<uint8_t>(m_bytes.begin() + 4, m_bytes.end() - 2));
        if (m_dataInSize)
            b.SizeWords(instrument::ReadU16(&m_bytes[2]));
        return b.Build();
    }

private:
    uint8_t m_id;
    std::vector<uint8_t> m_bytes;
    bool m_dataInSize = false;
};

// Dates and times pinned for golden lines.
class PinnedLocale : public base::CLocaleFormat {
public:
    PinnedLocale() { base::SetLocaleFormat(this); }
    ~PinnedLocale() override { base::SetLocaleFormat(nullptr); }
    std::string ShortDate(const base::SYSTEMTIME& t) const override
    {
        return base::FormatText("%2.2d.%2.2d.%4.4d", t.wDay, t.wMonth, t.wYear);
    }
    std::string Time(const base::SYSTEMTIME& t) const override
    {
        return base::FormatText("%2.2d:%2.2d:%2.2d", t.wHour, t.wMinute, t.wSecond);
    }
};

// An NMEA-style sentence whose checksum is the XOR of every character
// between "$" and "*", computed here independently of the program's routine.
inline bool NmeaChecksumHolds(const std::string& sentence)
{
    const size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 4 != sentence.size() ||
        sentence.back() != '\n')
        return false;
    unsigned x = 0;
    for (size_t i = 1; i < star; ++i)
        x ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return sentence.compare(star + 1, 2, hex) == 0;
}

// The lines of a text, each with its line end.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}
