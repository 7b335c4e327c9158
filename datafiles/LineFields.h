#pragma once

#include "base/Codecs.h"
#include "base/SystemTime.h"
#include "datafiles/TextFormat.h"
#include "instrument/DataStructure.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// Fields of a record read inside its size only, and the columns they make:
// a field the record does not hold, or a value that is not a number, is
// written as the missing-value marker -9 in its column's format.
namespace datafiles::lines {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kMissingMarker = -9;

class Fields {
public:
    Fields(const uint8_t* record, int size) : m_r(record), m_size(record && size > 0 ? static_cast<size_t>(size) : 0) {}
    size_t Size() const { return m_size; }
    bool Has(size_t at, size_t width) const { return at + width <= m_size; }
    double U8(size_t at) const { return Has(at, 1) ? m_r[at] : kNone; }
    double S8(size_t at) const { return Has(at, 1) ? static_cast<int8_t>(m_r[at]) : kNone; }
    double U16(size_t at) const { return Has(at, 2) ? instrument::ReadU16(m_r + at) : kNone; }
    double S16(size_t at) const { return Has(at, 2) ? static_cast<int16_t>(instrument::ReadU16(m_r + at)) : kNone; }
    double U32(size_t at) const { return Has(at, 4) ? static_cast<double>(instrument::ReadU32(m_r + at)) : kNone; }
    double S32(size_t at) const
    {
        return Has(at, 4) ? static_cast<double>(static_cast<int32_t>(instrument::ReadU32(m_r + at))) : kNone;
    }
    // IEEE single precision, little-endian whatever the host.
    double F32(size_t at) const
    {
        return Has(at, 4) ? static_cast<double>(std::bit_cast<float>(instrument::ReadU32(m_r + at))) : kNone;
    }
    // A 16-bit field with its missing mark 0xFFFF, scaled.
    double Marked16(size_t at, double scale) const
    {
        const double v = U16(at);
        return v == 0xFFFF ? kMissingMarker : v * scale;
    }
    const uint8_t* Data() const { return m_r; }

private:
    const uint8_t* m_r;
    size_t m_size;
};

// An empty line with room for its columns, so that it grows without copies.
inline std::string NewLine()
{
    std::string line;
    line.reserve(256);
    return line;
}

inline double Marked(double v)
{
    return std::isfinite(v) ? v : kMissingMarker;
}

// Eight '0'/'1' characters of a byte, most significant bit first.
inline std::string BinaryText(double value)
{
    return base::ByteToBinaryText(std::isfinite(value) ? static_cast<int>(value) & 0xFF : 0);
}

// "%W.Pf" of a value, -9 when it is not a number.
inline void Fixed(std::string& out, double v, int width, int precision)
{
    text::Fixed(out, Marked(v), width, precision);
}

// "%Wd" of a whole value, -9 when it is missing.
inline void Int(std::string& out, double v, int width)
{
    text::Int(out, std::isfinite(v) ? static_cast<long long>(v) : -9, width);
}

// The same with a separator before the value.
inline void Fixed(std::string& out, const std::string& sep, double v, int width, int precision)
{
    out += sep;
    Fixed(out, v, width, precision);
}

inline void Int(std::string& out, const std::string& sep, double v, int width)
{
    out += sep;
    Int(out, v, width);
}

// Month, day, year, hour, minute and second.
inline void Date(std::string& out, const base::SYSTEMTIME& t, const std::string& sep)
{
    const int fields[] = {t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond};
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += sep;
        text::Int(out, fields[i], i == 2 ? 4 : 2, i == 2 ? 4 : 2);
    }
}

// The date, then the error and status codes as binary texts.
inline void DateAndCodes(std::string& out, const base::SYSTEMTIME& t, const std::string& sep, double error,
                         double status)
{
    Date(out, t, sep);
    out += sep;
    out += BinaryText(error);
    out += sep;
    out += BinaryText(status);
}

// The date with the milliseconds as three digits.
inline void DateWithMilliseconds(std::string& out, const base::SYSTEMTIME& t, int milliseconds, const std::string& sep)
{
    Date(out, t, sep);
    out += '.';
    text::Int(out, milliseconds, 3, 3);
}

} // namespace datafiles::lines
