#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// printf-style number fields appended to a line without a stream or a format
// string per value; the results equal "%W.Pd" and "%W.Pf".
namespace datafiles::text {

// Room that any one field below needs at most; widths beyond it are cut.
// The ...To forms write at `dst`, which must have this much room (they may
// touch all of it), and return the field's end.
constexpr size_t kFieldRoom = 112;

// Copies the field built at [p, end) to `dst`, right-aligned in `width`.
inline char* Place(char* dst, const char* p, const char* end, int width)
{
    const auto n = static_cast<int>(end - p);
    for (int i = n; i < width && i < static_cast<int>(kFieldRoom); ++i)
        *dst++ = ' ';
    std::memcpy(dst, p, static_cast<size_t>(n));
    return dst + n;
}

constexpr double kScale[] = {1.0, 0.1, 0.01, 0.001, 0.0001};
constexpr double kPower[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// Digits of m, at least `least`.
inline int DigitCount(unsigned long long m, int least)
{
    int digits = 1;
    for (unsigned long long limit = 10; digits < 20 && m >= limit; limit *= 10)
        ++digits;
    return digits > least ? digits : least;
}

// Writes m's last `digits` digits ending at `last`, backwards, two at a time.
inline char* DigitsBackwards(char* last, unsigned long long& m, int digits)
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    for (; digits >= 2; digits -= 2) {
        last -= 2;
        std::memcpy(last, kPairs + 2 * (m % 100), 2);
        m /= 100;
    }
    if (digits > 0) {
        *--last = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    return last;
}

// Blanks that right-align a field of `length` characters in `width`; the
// field's room takes a whole run of them at once.
inline char* Blanks(char* dst, int length, int width)
{
    const int w = width < static_cast<int>(kFieldRoom) ? width : static_cast<int>(kFieldRoom);
    if (length >= w)
        return dst;
    if (w - length <= 16) {
        std::memcpy(dst, "                ", 16);
        return dst + (w - length);
    }
    for (int i = length; i < w; ++i)
        *dst++ = ' ';
    return dst;
}

// "%W.Md": at least `minDigits` digits, right-aligned in `width`.
inline char* IntTo(char* dst, long long value, int width, int minDigits = 1)
{
    unsigned long long m = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    const int digits = DigitCount(m, minDigits < 46 ? minDigits : 46);
    const int length = digits + (value < 0);
    dst = Blanks(dst, length, width);
    char* const end = dst + length;
    char* p = DigitsBackwards(end, m, digits);
    if (value < 0)
        *--p = '-';
    return end;
}

// "%W.Pf" of count x 10^-decimals from the count's own digits.
inline char* ScaledDigitsTo(char* dst, long long count, int decimals, int width)
{
    unsigned long long m = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : count;
    const int digits = DigitCount(m, decimals + 1);
    const int length = digits + (decimals > 0) + (count < 0);
    dst = Blanks(dst, length, width);
    char* const end = dst + length;
    char* p = DigitsBackwards(end, m, decimals);
    if (decimals > 0)
        *--p = '.';
    p = DigitsBackwards(p, m, digits - decimals);
    if (count < 0)
        *--p = '-';
    return end;
}

// "%W.Pf" of a double, through the C library's rules: the value rounds half
// to even on its exact binary value, so only near-ties take the slow path.
inline char* FixedTo(char* dst, double value, int width, int precision)
{
    if (precision >= 0 && precision <= 4 && value > -1e12 && value < 1e12) {
        const double scaled = (value < 0 ? -value : value) * kPower[precision];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (fraction < 0.5 - 1e-6 || fraction > 0.5 + 1e-6) {
            const long long n = static_cast<long long>(whole) + (fraction > 0.5);
            if (n != 0 || !(value < 0))
                return ScaledDigitsTo(dst, value < 0 ? -n : n, precision, width);
        }
    }
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc{}) {
        // Only absurd magnitudes get here; fall back to the C library.
        const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value);
        const size_t k = n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1) : 0;
        std::memcpy(dst, buffer, k);
        return dst + k;
    }
    return Place(dst, buffer, r.ptr, width);
}

// "%W.Pf" of count x 10^-decimals, the way the instrument stores scaled
// values. With P equal to the scale's decimals the digits are the count's own,
// so they are written without floating point (the result is the same).
inline char* ScaledTo(char* dst, long long count, int decimals, int width, int precision)
{
    if (precision != decimals || decimals < 0 || decimals > 4)
        return FixedTo(dst, static_cast<double>(count) * kScale[decimals < 0 || decimals > 4 ? 0 : decimals], width,
                       precision);
    return ScaledDigitsTo(dst, count, decimals, width);
}

// The same fields appended to a line.
inline void Int(std::string& out, long long value, int width, int minDigits = 1)
{
    char b[kFieldRoom];
    out.append(b, static_cast<size_t>(IntTo(b, value, width, minDigits) - b));
}

inline void Fixed(std::string& out, double value, int width, int precision)
{
    char b[kFieldRoom];
    out.append(b, static_cast<size_t>(FixedTo(b, value, width, precision) - b));
}

inline void Scaled(std::string& out, long long count, int decimals, int width, int precision)
{
    char b[kFieldRoom];
    out.append(b, static_cast<size_t>(ScaledTo(b, count, decimals, width, precision) - b));
}

} // namespace datafiles::text
