#pragma once

#include <algorithm>
#include <charconv>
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
    char digits[24];
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const size_t n = static_cast<size_t>(end - digits);
    const size_t zeros = static_cast<size_t>(minDigits) > n ? minDigits - n : 0;
    Pad(out, n + zeros + (value < 0), static_cast<size_t>(width));
    if (value < 0)
        out.push_back('-');
    out.append(zeros, '0');
    out.append(digits, n);
}

// "%W.Pf" of a double.
inline void Fixed(std::string& out, double value, int width, int precision)
{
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

constexpr double kScale[] = {1.0, 0.1, 0.01, 0.001, 0.0001};

// "%W.Pf" of count x 10^-decimals, the way the instrument stores scaled
// values. With P equal to the scale's decimals the digits are the count's own,
// so they are written without floating point (the result is the same).
inline void Scaled(std::string& out, long long count, int decimals, int width, int precision)
{
    if (precision != decimals || decimals <= 0 || decimals > 4) {
        Fixed(out, static_cast<double>(count) * kScale[decimals], width, precision);
        return;
    }
    char digits[24];
    const unsigned long long magnitude = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : count;
    auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    size_t n = static_cast<size_t>(end - digits);
    // Leading zeros so that at least one digit stands before the point.
    const size_t need = static_cast<size_t>(decimals) + 1;
    const size_t zeros = n < need ? need - n : 0;
    const size_t length = (count < 0) + zeros + n + 1;
    Pad(out, length, static_cast<size_t>(width));
    if (count < 0)
        out.push_back('-');
    char all[32];
    size_t k = 0;
    for (size_t i = 0; i < zeros; ++i)
        all[k++] = '0';
    for (size_t i = 0; i < n; ++i)
        all[k++] = digits[i];
    out.append(all, k - static_cast<size_t>(decimals));
    out.push_back('.');
    out.append(all + k - decimals, static_cast<size_t>(decimals));
}

} // namespace datafiles::text
