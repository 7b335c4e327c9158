#pragma once

#include "datafiles/LineFields.h"
#include "datafiles/TextFormat.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The columns of LineFields.h written in place: each at `dst`, which has
// text::kFieldRoom bytes of room, returning the column's end.
namespace datafiles::lines {

// The general "%W.Pf" field, out of the lines' way.
template <int Precision, int Width> [[gnu::noinline]] char* GeneralFixedTo(char* dst, double value)
{
    if constexpr (Precision == 4)
        return text::FixedTo<4, Width>(dst, value);
    else
        return text::FixedTo(dst, value, Width, Precision);
}

// "%W.Pf" for four or five decimals, from the value's digits where the
// scaled value is exact enough to round on; the general field elsewhere.
template <int Precision, int Width> [[gnu::always_inline]] inline char* FineTo(char* dst, double value)
{
    static_assert(Precision == 4 || Precision == 5);
    constexpr uint32_t kSteps = Precision == 4 ? 10000 : 100000;
    // Below 2^32 the scaled value is within 2^-22 of the exact one, well
    // inside the distance from a tie that the rounding trusts.
    constexpr double kExactBelow = 4294967296.0;
    using Whole = text::FieldHalves<0, Width - Precision - 1>;
    const auto general = [&] { return GeneralFixedTo<Precision, Width>(dst, value); };
    const double scaled = (value < 0 ? -value : value) * static_cast<double>(kSteps);
    if (!(scaled < kExactBelow))
        return general();
    const auto floor = static_cast<uint32_t>(scaled);
    const double fraction = scaled - floor;
    if (!(std::fabs(fraction - 0.5) > text::kNearTie))
        return general();
    const uint32_t steps = floor + (fraction > 0.5);
    const uint32_t whole = steps / kSteps;
    if (whole >= Whole::kWholeLimit)
        return general();
    // A value that rounds to zero keeps its sign, as the C library prints it.
    const bool negative = std::signbit(value);
    std::memcpy(dst, text::kFieldHalves<0, Width - Precision - 1>.whole[2 * whole + negative].data(), 8);
    char* const end = dst + Width;
    uint32_t decimals = steps % kSteps;
    std::memcpy(end - 2, text::kDigitPairs + 2 * (decimals % 100), 2);
    decimals /= 100;
    std::memcpy(end - 4, text::kDigitPairs + 2 * (decimals % 100), 2);
    if constexpr (Precision == 5)
        end[-5] = static_cast<char>('0' + decimals / 100);
    end[-Precision - 1] = '.';
    return end;
}

// "%W.Pf" of a value, -9 when it is not a number.
template <int Precision, int Width> [[gnu::always_inline]] inline char* FixedTo(char* dst, double v)
{
    if constexpr (Precision >= 4)
        return FineTo<Precision, Width>(dst, Marked(v));
    else
        return text::FixedTo<Precision, Width>(dst, Marked(v));
}

// "%Wd" of a whole value, -9 when it is missing.
template <int Width> [[gnu::always_inline]] inline char* IntTo(char* dst, double v)
{
    return text::FieldTo<0, Width>(dst, std::isfinite(v) ? static_cast<long long>(v) : -9);
}

// The same after a separator.
template <int Precision, int Width>
[[gnu::always_inline]] inline char* FixedTo(char* dst, std::string_view sep, double v)
{
    return FixedTo<Precision, Width>(text::SeparatorTo(dst, sep), v);
}

template <int Width> [[gnu::always_inline]] inline char* IntTo(char* dst, std::string_view sep, double v)
{
    return IntTo<Width>(text::SeparatorTo(dst, sep), v);
}

// A line of at most `columns` columns, each after a separator, built by
// `build(char* dst) -> end` in a buffer on the stack while it fits and
// appended to `out`.
template <class Build> void BuildLineInto(std::string& out, int columns, std::string_view sep, Build build)
{
    constexpr size_t kStackRoom = 4096;
    const size_t room = static_cast<size_t>(columns) * (sep.size() + text::kFieldRoom) + text::kFieldRoom;
    if (room <= kStackRoom) {
        char buffer[kStackRoom];
        out.append(buffer, build(buffer));
        return;
    }
    std::vector<char> buffer(room);
    out.append(buffer.data(), build(buffer.data()));
}

template <class Build> std::string BuildLine(int columns, std::string_view sep, Build build)
{
    std::string line;
    BuildLineInto(line, columns, sep, build);
    return line;
}

// A line built in place in a buffer of its own and appended to a text, with
// no string per field: the buffer moves to the text whenever one more field
// and its separator might not fit, so fields of any length are whole.
class LineBuffer {
public:
    LineBuffer(std::string& out, std::string_view separator) : m_out(out), m_sep(separator) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { Spill(); }

    [[gnu::always_inline]] LineBuffer& Text(std::string_view text)
    {
        if (text.size() > text::kFieldRoom)
            return LongText(text);
        m_p = text::SeparatorTo(Room(), text);
        return *this;
    }
    [[gnu::always_inline]] LineBuffer& Sep() { return Text(m_sep); }
    LineBuffer& Char(char c)
    {
        *Room() = c;
        ++m_p;
        return *this;
    }
    // "%W.Pf", -9 when the value is not a number.
    template <int Precision, int Width> [[gnu::always_inline]] LineBuffer& Fixed(double v)
    {
        m_p = FixedTo<Precision, Width>(Room(), v);
        return *this;
    }
    // "%Wd" of a whole value, -9 when it is missing.
    template <int Width> [[gnu::always_inline]] LineBuffer& Int(double v)
    {
        m_p = IntTo<Width>(Room(), v);
        return *this;
    }
    // "%W.Md".
    LineBuffer& Int(long long v, int width, int minDigits = 1)
    {
        m_p = text::IntTo(Room(), v, width, minDigits);
        return *this;
    }
    // Month, day, year, hour, minute and second.
    LineBuffer& Date(const base::SYSTEMTIME& t)
    {
        Int(t.wMonth, 2, 2).Sep().Int(t.wDay, 2, 2).Sep().Int(t.wYear, 4, 4).Sep();
        return Int(t.wHour, 2, 2).Sep().Int(t.wMinute, 2, 2).Sep().Int(t.wSecond, 2, 2);
    }
    // The date with the milliseconds as three digits.
    LineBuffer& DateWithMilliseconds(const base::SYSTEMTIME& t, int milliseconds)
    {
        return Date(t).Char('.').Int(milliseconds, 3, 3);
    }

private:
    static constexpr size_t kRoom = 512;

    // Where the next field goes, with text::kFieldRoom bytes free.
    [[gnu::always_inline]] char* Room()
    {
        if (static_cast<size_t>(m_buffer + kRoom - m_p) < text::kFieldRoom)
            Spill();
        return m_p;
    }
    LineBuffer& LongText(std::string_view text)
    {
        Spill();
        m_out += text;
        return *this;
    }
    void Spill()
    {
        m_out.append(m_buffer, static_cast<size_t>(m_p - m_buffer));
        m_p = m_buffer;
    }

    std::string& m_out;
    std::string_view m_sep;
    char m_buffer[kRoom];
    char* m_p = m_buffer;
};

} // namespace datafiles::lines
