#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// printf-style number fields appended to a line without a stream or a format
// string per value; the results equal "%W.Pd" and "%W.Pf".
namespace datafiles::text {

inline void Pad(std::string& out, size_t length, size_t width)
{
    if (length < width)
        out.append(width - length, ' ');
}

// "%W.Md": at least `minDigits` digits, right-aligned in `width`.
inline void Int(std::string& out, long long value, int width, int minDigits = 1)
{
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    unsigned long long m = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    int digits = 0;
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
        ++digits;
    } while (m);
    for (; digits < minDigits && p > buffer + 1; ++digits)
        *--p = '0';
    if (value < 0)
        *--p = '-';
    while (end - p < width && p > buffer)
        *--p = ' ';
    out.append(p, static_cast<size_t>(end - p));
}

constexpr double kScale[] = {1.0, 0.1, 0.01, 0.001, 0.0001};
constexpr double kPower[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// "%W.Pf" of count x 10^-decimals from the count's own digits.
inline void ScaledDigits(std::string& out, long long count, int decimals, int width)
{
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    unsigned long long m = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : count;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    if (count < 0)
        *--p = '-';
    while (end - p < width && p > buffer)
        *--p = ' ';
    out.append(p, static_cast<size_t>(end - p));
}

// "%W.Pf" of a double, through the C library's rules: the value rounds half
// to even on its exact binary value, so only near-ties take the slow path.
inline void Fixed(std::string& out, double value, int width, int precision)
{
    if (precision >= 0 && precision <= 4 && value > -1e12 && value < 1e12) {
        const double scaled = (value < 0 ? -value : value) * kPower[precision];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (fraction < 0.5 - 1e-6 || fraction > 0.5 + 1e-6) {
            const long long n = static_cast<long long>(whole) + (fraction > 0.5);
            if (n != 0 || !(value < 0)) {
                ScaledDigits(out, value < 0 ? -n : n, precision, width);
                return;
            }
        }
    }
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc{}) {
        // Only absurd magnitudes get here; fall back to the C library.
        const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value);
        out.append(buffer, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1) : 0);
        return;
    }
    const size_t n = static_cast<size_t>(r.ptr - buffer);
    Pad(out, n, static_cast<size_t>(width));
    out.append(buffer, n);
}

// "%W.Pf" of count x 10^-decimals, the way the instrument stores scaled
// values. With P equal to the scale's decimals the digits are the count's own,
// so they are written without floating point (the result is the same).
inline void Scaled(std::string& out, long long count, int decimals, int width, int precision)
{
    if (precision != decimals || decimals < 0 || decimals > 4)
        Fixed(out, static_cast<double>(count) * kScale[decimals < 0 || decimals > 4 ? 0 : decimals], width, precision);
    else
        ScaledDigits(out, count, decimals, width);
}

} // namespace datafiles::text
