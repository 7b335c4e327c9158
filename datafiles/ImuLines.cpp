// The inertial unit's columns of velocimeter lines.
#include "datafiles/FamilyLines.h"

#include "datafiles/InPlaceFields.h"
#include "datafiles/LineFields.h"
#include "datafiles/QzFile.h"

#include <cmath>

namespace datafiles {
namespace {

using lines::Fields;

constexpr double kGravity = 9.80665;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kCountedTimer = 0x4000; // hardware word 18: the timer is the counter at the plan's rate

// Selects the scale and the decimals of a column; Plain values are printed as stored.
enum class Value { Acceleration, Rate, Plain, DeltaVelocity };

struct Group {
    Value value;
    int count;
};

// Layout of one record kind: 4-byte floats run from byte 6 in group order, and the timer follows
// the last one. For 0xD2 that is 9 values, 6 + 9 * 4 = 42. A group with count 0 fills an unused
// place.
struct MessageKind {
    int kind;
    size_t timerAt;
    Group groups[4];
};

constexpr MessageKind kKinds[] = {
    {0xCC, 78, {{Value::Acceleration, 3}, {Value::Rate, 3}, {Value::Plain, 3}, {Value::Plain, 9}}},
    {0xD2, 42, {{Value::Acceleration, 3}, {Value::Rate, 3}, {Value::Plain, 3}, {Value::Plain, 0}}},
    {0xD3, 42, {{Value::Rate, 3}, {Value::DeltaVelocity, 3}, {Value::Plain, 3}, {Value::Plain, 0}}},
    {0xC3, 66, {{Value::Rate, 3}, {Value::DeltaVelocity, 3}, {Value::Plain, 9}, {Value::Plain, 0}}},
};
// Values of the longest kind.
constexpr int kMostValues = 18;

// Sample periods of the plan's rate indexes, as the unit rounds them.
constexpr double kRatePeriods[] = {1.0, 0.5, 0.25, 0.125, 0.063, 0.031, 0.016};

// A missing byte read as NaN equals no kind and so gives null, like an unknown one.
const MessageKind* KindOf(double kind)
{
    for (const MessageKind& k : kKinds)
        if (kind == k.kind)
            return &k;
    return nullptr;
}

} // namespace

std::string FormatImuColumns(CQzFile& file, const LineArgs& args, bool endLine)
{
    std::string line;
    AppendImuColumns(file, args, endLine, line, "\n");
    return line;
}

// Each call advances the counter kept in the file object, as does FormatImuColumns through it, so
// call one of them once per record and in record order.
void AppendImuColumns(CQzFile& file, const LineArgs& args, bool endLine, std::string& out, std::string_view lineEnd)
{
    const Fields r(args.record, args.size);
    const MessageKind* kind = KindOf(r.U8(5));
    const double countByte = r.U8(4);
    const int c = kind && std::isfinite(countByte) ? static_cast<int>(countByte) : 0;
    // The record carries only the low byte of the counter, and a drop in it counts as a wrap.
    // After 255 a byte of 0 raises the wrap from 0 to 1, making the counter 256. The wrap itself
    // returns to 0 after 255, so the counter stays below 65536.
    if (c < (file.m_nImuCounter & 0xFF))
        file.m_nImuWrap = file.m_nImuWrap >= 255 ? 0 : file.m_nImuWrap + 1;
    file.m_nImuCounter = file.m_nImuWrap * 256 + c;

    const std::string_view sep = file.m_strBlank;
    const std::string_view end = endLine ? lineEnd : sep;
    // An unknown kind adds no columns, just the line end or separator.
    if (!kind) {
        out += end;
        return;
    }
    // The stored timer counts 62500 ticks to the unit, so 125000 prints as 2.000.
    double timer = r.U32(kind->timerAt) / 62500.0;
    const int rate = file.plan[planning::kRateSetting];
    // An index the table lacks keeps the unit's own timer.
    if ((file.conf.GetHardwareWord(18) & kCountedTimer) && rate >= 0 && rate <= 6)
        timer = file.m_nImuCounter * kRatePeriods[rate];
    // The two extra columns are the counter and the timer.
    lines::BuildLineInto(out, kMostValues + 2, sep, [&](char* p) {
        // Printed counting from one, while the timer above uses the count from zero: counter 300
        // at rate 2 shows 301 and 75.000.
        p = lines::IntTo<5>(p, file.m_nImuCounter + 1);
        p = lines::FixedTo<3, 10>(p, sep, timer);
        size_t at = 6;
        for (const Group& g : kind->groups) {
            for (int i = 0; i < g.count; ++i, at += 4) {
                // A NaN stays NaN through the scaling below, so a missing value still prints as
                // -9.
                const double v = r.F32(at);
                switch (g.value) {
                case Value::Acceleration:
                    p = lines::FixedTo<4, 8>(p, sep, v * kGravity);
                    break;
                case Value::DeltaVelocity:
                    p = lines::FixedTo<5, 9>(p, sep, v * kGravity);
                    break;
                case Value::Rate:
                    // Radians become degrees: 0.1 prints as 5.7296.
                    p = lines::FixedTo<4, 8>(p, sep, v * kDegreesPerRadian);
                    break;
                case Value::Plain:
                    p = lines::FixedTo<4, 8>(p, sep, v);
                    break;
                }
            }
        }
        return text::SeparatorTo(p, end);
    });
}

std::string FormatAttitudeLine(const CQzFile& file, double heading, double pitch, double roll)
{
    std::string line;
    AppendAttitudeLine(file, heading, pitch, roll, line, "\n");
    return line;
}

void AppendAttitudeLine(const CQzFile& file, double heading, double pitch, double roll, std::string& out,
                        std::string_view lineEnd)
{
    const std::string_view sep = file.m_strBlank;
    // Three columns are written; the fourth leaves room for the line end.
    lines::BuildLineInto(out, 4, sep, [&](char* p) {
        p = lines::FixedTo<1, 5>(p, heading);
        p = lines::FixedTo<1, 5>(p, sep, pitch);
        p = lines::FixedTo<1, 5>(p, sep, roll);
        return text::SeparatorTo(p, lineEnd);
    });
}

} // namespace datafiles
