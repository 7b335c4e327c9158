#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// Texts copied in steps of this many bytes: source and destination have
// room for one step past the text's end.
constexpr size_t kCopyStep = 32;

inline char* CopyPadded(char* dst, std::string_view text)
{
    std::memcpy(dst, text.data(), kCopyStep);
    for (size_t i = kCopyStep; i < text.size(); i += kCopyStep)
        std::memcpy(dst + i, text.data() + i, kCopyStep);
    return dst + text.size();
}

// A separator or line end; most are one character, line ends two.
inline char* SeparatorTo(char* dst, std::string_view separator)
{
    if (separator.size() == 1) {
        *dst = separator[0];
        return dst + 1;
    }
    if (separator.size() == 2) {
        std::memcpy(dst, separator.data(), 2);
        return dst + 2;
    }
    std::memcpy(dst, separator.data(), separator.size());
    return dst + separator.size();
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

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

constexpr uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 1000000000};

// The same for a whole part below 100000 and a width of at most 16, without
// a branch on the digits: the whole part's five digits are made in one
// register, its leading zeros shifted out, and stored at once (the bytes
// past the digits are written over by the fraction or lie past the end).
template <int Decimals> inline char* FixedPointTo(char* dst, uint32_t m, bool negative, int width)
{
    static_assert(std::endian::native == std::endian::little);
    const uint32_t whole = m / kPowersOfTen[Decimals];
    uint32_t fraction = m % kPowersOfTen[Decimals];
    const int wholeDigits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000) + (whole >= 10000);
    const int length = (Decimals > 0 ? Decimals + 1 : 0) + wholeDigits + negative;
    const int field = length > width ? length : width;
    std::memcpy(dst, "                ", 16);
    uint16_t high = 0;
    uint16_t low = 0;
    std::memcpy(&high, kDigitPairs + 2 * (whole / 100 % 100), 2);
    std::memcpy(&low, kDigitPairs + 2 * (whole % 100), 2);
    uint64_t digits = (static_cast<uint64_t>('0' + whole / 10000)) | static_cast<uint64_t>(high) << 8 |
                      static_cast<uint64_t>(low) << 24;
    digits >>= 8 * (5 - wholeDigits);
    char* p = dst + field - length;
    *p = '-';
    p += negative;
    std::memcpy(p, &digits, 8);
    p += wholeDigits;
    if constexpr (Decimals > 0)
        *p++ = '.';
    if constexpr (Decimals % 2 == 1) {
        *p++ = static_cast<char>('0' + fraction / kPowersOfTen[Decimals - 1]);
        fraction %= kPowersOfTen[Decimals - 1];
    }
    if constexpr (Decimals >= 4) {
        std::memcpy(p, kDigitPairs + 2 * (fraction / 100), 2);
        p += 2;
    }
    if constexpr (Decimals >= 2)
        std::memcpy(p, kDigitPairs + 2 * (fraction % 100), 2);
    return dst + field;
}

// "%W.Pf" of count x 10^-decimals from the count's own digits, for any count.
inline char* LongScaledDigitsTo(char* dst, long long count, int decimals, int width)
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

// The distance from a rounding tie below which "%.Pf" needs the C library.
constexpr double kNearTie = 1e-6;

// The count of 10^-P steps that "%.Pf" prints for `value`, when it follows
// from the value's digits alone: false for near-ties, for values that print
// as "-0", and for precisions and magnitudes outside the shortcut.
inline __attribute__((always_inline)) bool RoundedCount(double value, int precision, long long& count)
{
    if (precision < 0 || precision > 4 || !(value > -1e12 && value < 1e12))
        return false;
    const double scaled = (value < 0 ? -value : value) * kPower[precision];
    // Below 1e16 and not negative: truncation is the floor.
    const double whole = static_cast<double>(static_cast<long long>(scaled));
    const double fraction = scaled - whole;
    // One test for both sides of the tie: a random last digit would defeat
    // a branch per side.
    if (!(std::fabs(fraction - 0.5) > kNearTie))
        return false;
    const long long n = static_cast<long long>(whole) + (fraction > 0.5);
    // A negative zero prints its sign, as whatever rounds to zero from below.
    if (n == 0 && std::signbit(value))
        return false;
    count = value < 0 ? -n : n;
    return true;
}

// "%W.Pf" of a double through the C library, for the values that
// RoundedCount leaves.
inline char* FixedSlowTo(char* dst, double value, int width, int precision)
{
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

// "%W.Pf" of a double, through the C library's rules: the value rounds half
// to even on its exact binary value, so only near-ties take the slow path.
// The two halves of the short fields, as tables: the whole part with its
// sign right-aligned in Width - Decimals - 1 characters, and "." with the
// decimals (nothing for none).
template <int Decimals, int Width> struct FieldHalves {
    static constexpr int kWholeWidth = Width - (Decimals > 0 ? Decimals + 1 : 0);
    // Whole parts below this fit their room with a minus sign.
    static constexpr uint32_t kWholeLimit = kPowersOfTen[kWholeWidth - 1];
    static constexpr uint32_t kFractions = kPowersOfTen[Decimals];
    // Slots of 8 characters, of which the first kWholeWidth count.
    std::array<std::array<char, 8>, 2 * kWholeLimit> whole{};
    std::array<std::array<char, 8>, kFractions> fraction{};

    FieldHalves()
    {
        for (uint32_t w = 0; w < kWholeLimit; ++w) {
            for (int negative = 0; negative < 2; ++negative) {
                char field[kFieldRoom];
                char* end = IntTo(field, negative ? -static_cast<long long>(w) : w, kWholeWidth);
                // "-0" is a whole part of its own: IntTo writes "0".
                if (negative && w == 0) {
                    std::memcpy(field, "        ", 8);
                    field[kWholeWidth - 2] = '-';
                    field[kWholeWidth - 1] = '0';
                    end = field + kWholeWidth;
                }
                std::memcpy(whole[2 * w + static_cast<uint32_t>(negative)].data(), end - kWholeWidth, kWholeWidth);
            }
        }
        for (uint32_t f = 0; f < kFractions; ++f) {
            auto& slot = fraction[f];
            slot[0] = '.';
            uint32_t rest = f;
            for (int i = Decimals; i >= 1; --i) {
                slot[static_cast<size_t>(i)] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
        }
    }
};

template <int Decimals, int Width> inline const FieldHalves<Decimals, Width> kFieldHalves{};

template <int Decimals> char* CountTo(char* dst, long long count, int width);

// Whole parts wider than this take their digits one by one: their table
// would be too large to make in every program that links these fields.
constexpr int kWidestTableWhole = 5;

// "%W.Pf" of count x 10^-P ("%Wd" for P = 0) for a width that every field
// of the lines fills: two table halves, no digit arithmetic.
template <int Decimals, int Width> inline __attribute__((always_inline)) char* FieldTo(char* dst, long long count)
{
    using Halves = FieldHalves<Decimals, Width>;
    static_assert(Halves::kWholeWidth >= 2 && Halves::kWholeWidth <= 8 && Decimals <= 3);
    if constexpr (Halves::kWholeWidth > kWidestTableWhole) {
        return CountTo<Decimals>(dst, count, Width);
    } else {
        const Halves& halves = kFieldHalves<Decimals, Width>;
        const auto m = static_cast<unsigned long long>(count < 0 ? -count : count);
        const unsigned long long whole = m / Halves::kFractions;
        if (whole >= Halves::kWholeLimit)
            return LongScaledDigitsTo(dst, count, Decimals, Width);
        std::memcpy(dst, halves.whole[2 * whole + (count < 0)].data(), 8);
        if constexpr (Decimals > 0)
            std::memcpy(dst + Halves::kWholeWidth, halves.fraction[m % Halves::kFractions].data(), 8);
        return dst + Width;
    }
}

// "%W.Pf" of count x 10^-P ("%Wd" for P = 0), as ScaledDigitsTo.
template <int Decimals> char* CountTo(char* dst, long long count, int width)
{
    const auto m = static_cast<unsigned long long>(count < 0 ? -count : count);
    if (m < 100000ULL * kPowersOfTen[Decimals] && width <= 16)
        return FixedPointTo<Decimals>(dst, static_cast<uint32_t>(m), count < 0, width);
    return LongScaledDigitsTo(dst, count, Decimals, width);
}

// "%W.Pf" of count x 10^-decimals from the count's own digits.
inline char* ScaledDigitsTo(char* dst, long long count, int decimals, int width)
{
    switch (decimals) {
    case 0:
        return CountTo<0>(dst, count, width);
    case 1:
        return CountTo<1>(dst, count, width);
    case 2:
        return CountTo<2>(dst, count, width);
    case 3:
        return CountTo<3>(dst, count, width);
    case 4:
        return CountTo<4>(dst, count, width);
    default:
        return LongScaledDigitsTo(dst, count, decimals, width);
    }
}

// "%W.Pf" with precision and width fixed, for the fields of every cell.
template <int Precision, int Width> inline __attribute__((always_inline)) char* FixedTo(char* dst, double value)
{
    long long count = 0;
    if (!RoundedCount(value, Precision, count))
        return FixedSlowTo(dst, value, Width, Precision);
    if constexpr (Precision <= 3)
        return FieldTo<Precision, Width>(dst, count);
    else
        return CountTo<Precision>(dst, count, Width);
}

inline char* FixedTo(char* dst, double value, int width, int precision)
{
    long long count = 0;
    if (RoundedCount(value, precision, count))
        return ScaledDigitsTo(dst, count, precision, width);
    return FixedSlowTo(dst, value, width, precision);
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
