// The lines of wave bursts and of the instrument's own wave processing.
#include "datafiles/FamilyLines.h"

#include "datafiles/ExportFileTypes.h"
#include "datafiles/InPlaceFields.h"
#include "datafiles/LineFields.h"
#include "datafiles/QzFile.h"
#include "instrument/BcdClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace datafiles {
namespace {

using lines::Fields;

constexpr double kCellPositionUnit = 0.02288818359375; // m per count along the beam
constexpr double kWindowUnit = 0.02390625;             // m per count
// Equals 65535 counts of 0.001, the span of the 16-bit field it extends: 1000 counts with the flag
// set mean 66.535.
constexpr double kPressureOverflow = 65.535;           // dbar the instrument means by a set overflow flag
constexpr int kIceFlag = 0x20;                         // user word 436

double Cosine(double degrees)
{
    // std::cos takes radians; for 25 degrees the result is about 0.906.
    return std::cos(degrees * std::numbers::pi / 180);
}

// A signed 32-bit field with its missing mark.
double MarkedS32(const Fields& r, size_t at, double scale)
{
    const double v = r.S32(at);
    // The mark is compared before scaling, since a scaled value would no longer match it. A double
    // holds each 32-bit integer exactly, so comparing with == is sound.
    return v == -2147483648.0 ? lines::kMissingMarker : v * scale;
}

double MarkedU32(const Fields& r, size_t at, double scale)
{
    const double v = r.U32(at);
    // The unsigned mark is the field's largest value, again tested on the unscaled number.
    return v == 4294967295.0 ? lines::kMissingMarker : v * scale;
}

// Values of a spectrum or coefficient record: n, as far as the record holds
// `arrays` arrays of 16-bit values from `valuesAt`.
int SpectrumCount(const Fields& r, size_t valuesAt, int arrays)
{
    const double n = r.U16(12);
    // The size test also protects the subtraction below: the sizes are unsigned, and a record
    // shorter than valuesAt would wrap round to a huge room.
    if (!std::isfinite(n) || r.Size() <= valuesAt)
        return 0;
    // Room per array, at two bytes a value: 230 bytes with four arrays from byte 30 leave 200 / 8
    // = 25 values, so a record naming 98 is cut to 25.
    const size_t room = (r.Size() - valuesAt) / (2 * static_cast<size_t>(arrays));
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(n), room));
}

void ValueLine(std::string& out, const std::string& sep, int n, auto value, int width, int precision)
{
    // `value` maps an index from 0 to the number to print. Separators stand between values only,
    // and n = 0 still gives a line, an empty one.
    for (int i = 0; i < n; ++i) {
        if (i)
            out += sep;
        lines::Fixed(out, value(static_cast<size_t>(i)), width, precision);
    }
    out += '\n';
}

} // namespace

std::string FormatWaveHeaderLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    const double flags = r.U16(56);
    // Missing flags count as 0, so neither pressure column below gets the overflow added.
    const int f = std::isfinite(flags) ? static_cast<int>(flags) : 0;
    std::string line = lines::NewLine();
    lines::Date(line, args.time, sep);
    lines::Int(line, sep, args.burst, 5);
    lines::Int(line, sep, r.U16(10), 5);
    // The count is a distance along the beam, and the cosine of the configured beam angle turns it
    // into a vertical one. 1000 counts are 22.89 along the beam and 20.74 at 25 degrees; the plain
    // distance has its own column further on.
    lines::Fixed(line, sep, r.U16(12) * kCellPositionUnit * Cosine(file.conf.GetBeamAngle()), 6, 2);
    lines::Fixed(line, sep, r.U16(14) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.U16(16) * 0.1, 6, 1);
    lines::Fixed(line, sep, r.U16(18) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.S16(20) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.S16(22) * 0.1, 5, 1);
    // Each of the two pressures has its own overflow bit, 4 for the word at 24 and 2 for the word
    // at 26.
    lines::Fixed(line, sep, r.U16(24) * 0.001 + ((f & 4) ? kPressureOverflow : 0), 7, 3);
    lines::Fixed(line, sep, r.U16(26) * 0.001 + ((f & 2) ? kPressureOverflow : 0), 7, 3);
    lines::Fixed(line, sep, r.S16(28) * 0.01, 6, 2);
    const double cellCounts = r.U16(30);
    // The conversion takes a 16-bit integer, so a missing count has to be caught before the cast.
    double cellSize =
        std::isfinite(cellCounts) ? file.plan.CellSizeFromCounts(static_cast<uint16_t>(cellCounts)) : lines::kNone;
    // Uses a fixed 25 degrees here, not the configured beam angle of the position column above.
    if (file.plan[planning::kSecondGenInstrument] != 0)
        cellSize *= Cosine(25);
    lines::Fixed(line, sep, cellSize, 6, 2);
    for (size_t b = 0; b < 4; ++b)
        lines::Int(line, sep, r.U8(32 + b), 5);
    lines::Fixed(line, sep, r.U16(12) * kCellPositionUnit, 6, 2);
    lines::Fixed(line, sep, r.U16(46) * kWindowUnit, 6, 2);
    lines::Fixed(line, sep, r.U16(54) * 0.01, 6, 2);
    // An optional last column: with the option on, lines are one field longer, and the fields
    // before it keep their places.
    if (file.m_nExportFileTypes & kExportOption)
        lines::Fixed(line, sep, r.U16(44) * kWindowUnit, 6, 2);
    line += '\n';
    return line;
}

void AppendWaveSampleLine(const CQzFile& file, const LineArgs& args, bool timed, std::string& out,
                          std::string_view lineEnd)
{
    const Fields r(args.record, args.size);
    // The record's id selects how bytes 2, 8 and 9 are read further down; the other fields have
    // the same place in both kinds.
    const bool suv = r.U8(1) == 0x36;
    const bool tracking = file.conf.HasSurfaceTracking();
    // Added to each scaled distance, so it is in the unit of the 0.001 steps and not in counts.
    const double offset = file.m_waveData.m_distanceOffset;
    const double tilt = file.m_waveData.m_timeStep;
    // With surface tracking the fourth beam's places hold something else: bytes 16 and 17, its
    // velocity, carry a distance, and byte 21, its amplitude, another value. Both are printed
    // below, and the beam loops stop at three so as not to read them again.
    const int beams = tracking ? 3 : 4;
    lines::LineBuffer line(out, file.m_strBlank);
    // The timed form puts the date with milliseconds where the other has burst and sample, so the
    // columns after it are the same in both.
    if (timed)
        line.DateWithMilliseconds(args.time, args.time.wMilliseconds);
    else
        line.Int<5>(args.burst).Sep().Int<5>(args.sample);
    line.Sep().Fixed<3, 7>(r.U16(4) * 0.001 + offset);
    line.Sep().Fixed<3, 7>(r.U16(6) * 0.001 + offset);
    if (tracking) {
        line.Sep().Fixed<3, 7>(r.U16(16) * 0.001 + offset);
        line.Sep().Int<5>(r.U8(21));
    }
    // In records with id 0x36 bytes 8 and 9 are two signed values scaled by `tilt`; in the others
    // they form one unsigned 16-bit count. The first kind therefore has two columns more.
    if (suv) {
        line.Sep().Fixed<1, 5>(r.S16(2) * 0.1);
        line.Sep().Fixed<1, 5>(r.S8(8) * tilt);
        line.Sep().Fixed<1, 5>(r.S8(9) * tilt);
    } else {
        line.Sep().Int<5>(r.U16(8));
    }
    for (int b = 0; b < beams; ++b)
        line.Sep().Fixed<3, 8>(r.Has(10 + 2 * static_cast<size_t>(b), 2) ? args.velocities[b] : lines::kNone);
    for (int b = 0; b < beams; ++b)
        line.Sep().Int<5>(r.U8(18 + static_cast<size_t>(b)));
    line.Text(lineEnd);
}

std::string FormatWaveSampleLine(const CQzFile& file, const LineArgs& args, bool timed)
{
    std::string line;
    AppendWaveSampleLine(file, args, timed, line, "\n");
    return line;
}

std::string FormatProfileSampleBlock(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    const int beams = std::max(file.m_nBeams, 1);
    const int cells = std::max(file.m_nCells, 1);
    // The length of each array in the record. The velocities take 2n bytes from 38, then come n
    // amplitudes and n correlations: 3 beams with 10 cells give n = 30 and starts of 38, 98 and
    // 128.
    const auto n = static_cast<size_t>(beams * cells);
    base::SYSTEMTIME t{};
    // The clock is six bytes from 24; if the record ends before them, `t` keeps its zeros. The
    // milliseconds are a separate word after it, with 0 for a missing one.
    if (r.Has(24, 6))
        instrument::BcdClockToSystemTime(0, t, r.Data() + 24);
    const double milliseconds = r.U16(30);

    std::string text;
    lines::DateWithMilliseconds(text, t, std::isfinite(milliseconds) ? static_cast<int>(milliseconds) : 0, sep);
    lines::Int(text, sep, args.burst, 5);
    lines::Int(text, sep, args.sample, 5);
    lines::Fixed(text, sep, r.F32(20), 7, 3);
    lines::Fixed(text, sep, r.F32(4), 7, 3);
    lines::Int(text, sep, r.U16(8), 5);
    lines::Fixed(text, sep, r.F32(12), 7, 3);
    lines::Int(text, sep, r.U16(16), 5);
    lines::Fixed(text, sep, r.U16(32) * 0.01, 5, 1);
    lines::Fixed(text, sep, r.S16(34) * 0.01, 5, 1);
    lines::Fixed(text, sep, r.S16(36) * 0.01, 5, 1);
    lines::Int(text, sep, r.S16(18), 5);
    text += sep;
    text::Int(text, beams, 1);
    text += sep;
    text::Int(text, cells, 3);
    text += '\n';

    // This bit gives velocities and speed four decimals in place of three; the width stays 7, so
    // the columns do not move.
    const bool fine = file.conf.GetUserWord(58) & 0x10;
    const ProfileWriter* geometry = file.Profiles();
    const double recordId = r.U8(1);
    // Cell size and blanking are looked up by record id, with 0 standing in for a missing one.
    const int id = std::isfinite(recordId) ? static_cast<int>(recordId) : 0;
    const int coordinates = file.plan[planning::kCoordinates];
    for (int c = 0; c < cells; ++c) {
        // Values are stored beam by beam but printed cell by cell, so the cell is the inner index.
        const auto at = [&](int b) { return static_cast<size_t>(b * cells + c); };
        text::Int(text, c + 1, 3);
        // Cell 1 lies one cell size beyond the blanking: with a size of 0.5 and a blanking of 0.2
        // the positions are 0.7, 1.2 and so on. Without a geometry the column has no value.
        const double position = geometry ? (c + 1) * geometry->CellSize(id) + geometry->Blanking(id) : lines::kNone;
        lines::Fixed(text, sep, position, 7, 3);
        // Speed and direction use the first two components only. With a single beam the second
        // stays 0, and the array is set anew for each cell so that nothing carries over.
        double v[2] = {0, 0};
        for (int b = 0; b < beams; ++b) {
            const double velocity = r.S16(38 + 2 * at(b)) * file.m_dVelocityScale;
            if (b < 2)
                v[b] = velocity;
            lines::Fixed(text, sep, velocity, 7, fine ? 4 : 3);
        }
        // Amplitudes are in half units, 101 for 50.5; the correlations after them print as stored.
        for (int b = 0; b < beams; ++b)
            lines::Fixed(text, sep, r.U8(38 + 2 * n + at(b)) * 0.5, 5, 1);
        for (int b = 0; b < beams; ++b)
            lines::Fixed(text, sep, r.U8(38 + 3 * n + at(b)), 5, 1);
        double speed = 0, direction = 0;
        // Fills `speed` and `direction` by reference, so the call has to come before the two
        // columns.
        ProfileWriter::SpeedDirection(coordinates, v[0], v[1], speed, direction);
        lines::Fixed(text, sep, speed, 7, fine ? 4 : 3);
        lines::Fixed(text, sep, direction, 7, 2);
        text += '\n';
    }
    return text;
}

namespace {

// The columns both .wap layouts share in front; then each its own.
void WaveParametersStart(std::string& line, const CQzFile& file, const LineArgs& args, const Fields& r)
{
    lines::Date(line, args.time, file.m_strBlank);
    lines::Int(line, file.m_strBlank, r.U8(10), 2);
}

} // namespace

namespace {

// The long layout adds the mean height, the three further periods, the
// surface-track distances and the zero crossings.
std::string WaveParameters(const CQzFile& file, const LineArgs& args, bool longLayout)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    std::string line = lines::NewLine();
    WaveParametersStart(line, file, args, r);
    // Offsets follow the column order, not the record's: the long layout takes its extra fields
    // from bytes 50 to 69 and sets them among the shared ones. Moving a column means moving its
    // read as well.
    for (size_t at : {12, 14, 16, 18})
        lines::Fixed(line, sep, r.Marked16(at, 0.001), 5, 2);
    if (longLayout)
        lines::Fixed(line, sep, r.Marked16(66, 0.001), 5, 2);
    for (size_t at : {20, 22, 24})
        lines::Fixed(line, sep, r.Marked16(at, 0.01), 5, 2);
    if (longLayout)
        for (size_t at : {60, 62, 64})
            lines::Fixed(line, sep, r.Marked16(at, 0.01), 5, 2);
    lines::Fixed(line, sep, r.Marked16(26, 0.01), 6, 2);
    lines::Fixed(line, sep, r.Marked16(28, 0.01), 5, 2);
    lines::Fixed(line, sep, r.Marked16(30, 0.01), 6, 2);
    // Scales the 16-bit range to 0 to 1, so that 32768 prints 0.50.
    lines::Fixed(line, sep, r.Marked16(32, 1.0 / 65535), 5, 2);
    lines::Fixed(line, sep, MarkedS32(r, 34, 0.001), 7, 3);
    if (longLayout) {
        lines::Fixed(line, sep, MarkedU32(r, 50, 0.001), 7, 3);
        // Without the ice flag the column prints 0 instead of being left out, so long lines have
        // the same number of columns either way.
        const bool ice = file.conf.GetUserWord(436) & kIceFlag;
        lines::Fixed(line, sep, ice ? MarkedU32(r, 54, 0.001) : 0, 7, 3);
    }
    lines::Int(line, sep, r.U16(38), 4);
    lines::Int(line, sep, r.U16(40), 4);
    if (longLayout)
        lines::Int(line, sep, r.U16(68), 4);
    lines::Fixed(line, sep, r.Marked16(42, 0.001), 5, 2);
    lines::Fixed(line, sep, r.Marked16(44, 0.01), 5, 1);
    // The last column is one character wider in the long layout.
    lines::Int(line, sep, r.S32(46), longLayout ? 4 : 3);
    line += '\n';
    return line;
}

} // namespace

std::string FormatWaveParametersLine(const CQzFile& file, const LineArgs& args)
{
    return WaveParameters(file, args, true);
}

std::string FormatWaveParametersShortLine(const CQzFile& file, const LineArgs& args)
{
    return WaveParameters(file, args, false);
}

std::string FormatWaveBandLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    std::string line = lines::NewLine();
    WaveParametersStart(line, file, args, r);
    lines::Fixed(line, sep, r.Marked16(12, 0.001), 5, 3);
    lines::Fixed(line, sep, r.Marked16(14, 0.001), 5, 3);
    lines::Fixed(line, sep, r.Marked16(16, 0.001), 5, 2);
    lines::Fixed(line, sep, r.Marked16(18, 0.01), 5, 2);
    lines::Fixed(line, sep, r.Marked16(20, 0.01), 5, 2);
    lines::Fixed(line, sep, r.Marked16(22, 0.01), 6, 2);
    // The word at 26 comes before the one at 24; the swap is in the column order, so these two
    // reads must not be sorted by offset.
    lines::Fixed(line, sep, r.Marked16(26, 0.01), 5, 2);
    lines::Fixed(line, sep, r.Marked16(24, 0.01), 6, 2);
    lines::Int(line, sep, r.S32(28), 3);
    line += '\n';
    return line;
}

std::string FormatFrequencyLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    // The two record kinds hold their values differently, one array from byte 42 or four from byte
    // 30. The count must be worked out as in the function that prints the values, or the
    // frequencies would not match them one to one.
    const bool spectrum = r.U8(1) == 0x62;
    const int n = SpectrumCount(r, spectrum ? 42 : 30, spectrum ? 1 : 4);
    const double first = r.U16(14);
    const double last = r.U16(16);
    const double step = r.U16(18);
    // The band's end is the record's own: the step need not divide the band.
    const size_t lastAt = static_cast<size_t>(std::max(n, 1) - 1);
    std::string line = lines::NewLine();
    // Thousandths are scaled after the choice: first 20, step 10, last 45 and n = 3 print 0.020,
    // 0.030 and 0.045, where plain stepping would end at 0.040.
    ValueLine(
        line, file.m_strBlank, std::max(n, 1),
        [&](size_t i) { return (i == lastAt ? last : first + static_cast<double>(i) * step) * 0.001; }, 7, 3);
    return line;
}

std::string FormatEnergySpectrumLines(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const int n = SpectrumCount(r, 42, 1);
    // The values are fractions of this multiplier, with 65535 as the whole: a word of 20000 gives
    // 2.0, and a value of 13107 then prints 0.4000000.
    const double multiplier = r.U32(38) * 0.0001;
    std::string text;
    ValueLine(
        text, file.m_strBlank, n, [&](size_t i) { return r.Marked16(42 + 2 * i, multiplier / 65535); }, 7, 7);
    return text;
}

std::string FormatFourierCoefficientLines(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const int count = SpectrumCount(r, 30, 4);
    // The arrays lie at the stride the record names, whatever of it fits.
    const double named = r.U16(12);
    // `count` may have been cut to what the record holds, so it cannot serve as the stride. With
    // 98 named, the arrays start at bytes 30, 226, 422 and 618 however many values are printed. A
    // missing number gives stride 0, and count is then 0 as well.
    const size_t stride = std::isfinite(named) ? static_cast<size_t>(named) : 0;
    std::string text;
    // One line per array; with a count of 0 that makes four empty lines, so the number of lines
    // per record is constant.
    for (size_t k = 0; k < 4; ++k)
        ValueLine(
            text, file.m_strBlank, count,
            [&](size_t i) {
                const double v = r.S16(30 + 2 * (k * stride + i));
                // The missing mark is tested on the raw value. The others are divided by 32767, so
                // the range is exactly -1 to 1.
                return v == -32768 ? lines::kMissingMarker : v / 32767;
            },
            7, 4);
    return text;
}

} // namespace datafiles
