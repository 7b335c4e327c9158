// The lines of velocimeters and laboratory velocimeters, and the binary
// sample file of the latter.
#include "datafiles/FamilyLines.h"

#include "base/TextFormat.h"
#include "datafiles/InPlaceFields.h"
#include "datafiles/LineFields.h"
#include "datafiles/QzFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace datafiles {
namespace {

using lines::BinaryText;
using lines::Fields;

// A count through the analog input's scaling when it is on, else as counted.
void AnalogColumn(std::string& line, const CQzFile& file, double count, double temperature, int input, bool haveScaling)
{
    // The finite test keeps a missing count out of Convert. Such a count takes the plain Int path
    // instead, in the same width of 5, so the columns after it stay in line whether or not scaling
    // is on.
    line += file.m_strBlank;
    if (haveScaling && std::isfinite(count))
        lines::Fixed(line, file.m_pAnalog[input]->Convert(count, temperature, file.plan[planning::kSalinity]), 5, 1);
    else
        lines::Int(line, count, 5);
}

// Prints 0 for a good checksum and 1 for a bad one, so the column reads as an error flag.
void ChecksumFlag(std::string& line, const std::string& sep, bool valid)
{
    line += sep;
    text::Int(line, valid ? 0 : 1, 2);
}

// A byte the record lacks is 0 in the binary file.
int ByteOrZero(double v)
{
    // Casting a non-finite double to int is undefined in C++, so the test has to come before the
    // cast.
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

// Little-endian fields of the .adv blocks.
class Packed {
public:
    // The block is zeroed at its full size, so bytes that no setter touches go out as 0. The
    // setters neither grow nor check it: each offset plus its field's length must stay within
    // `size`.
    explicit Packed(size_t size) : m_bytes(size, '\0') {}
    void U8(size_t at, int v) { m_bytes[at] = static_cast<char>(v & 0xFF); }
    void U16(size_t at, int v)
    {
        // U8 masks to eight bits, so the value needs no masking here: 0x1234 leaves 0x34 at `at`
        // and 0x12 at the byte after it.
        U8(at, v);
        U8(at + 1, v >> 8);
    }
    void U32(size_t at, uint32_t v)
    {
        // Low half first, which with U16 gives the full little-endian order: 0x12345678 is stored
        // as 78 56 34 12.
        U16(at, static_cast<int>(v & 0xFFFF));
        U16(at + 2, static_cast<int>(v >> 16));
    }
    // Narrows to float, then stores the float's bit pattern through U32: 1.0 is 0x3F800000 and
    // becomes 00 00 80 3F. A non-finite value is written as 0.
    void F32(size_t at, double v) { U32(at, std::bit_cast<uint32_t>(static_cast<float>(std::isfinite(v) ? v : 0))); }
    // Copies the text's own length without a terminator, so callers cut the text to its field
    // first; a shorter one leaves zeros behind it.
    void Text(size_t at, const std::string& s) { std::memcpy(&m_bytes[at], s.data(), s.size()); }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace

std::string FormatVelocimeterSensorLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    // Hundredths of a degree, 2150 for 21.50. The value is needed twice, in its own column and as
    // an input to the analog conversion below.
    const double temperature = r.S16(20) * 0.01;
    std::string line = lines::NewLine();
    lines::DateAndCodes(line, args.time, sep, r.U8(22), r.U8(23));
    lines::Fixed(line, sep, r.U16(10) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.U16(12) * 0.1, 6, 1);
    // With the inertial unit's output the attitude comes from the unit.
    if (!file.m_bEnuOutput)
        for (size_t offset : {14, 16, 18})
            lines::Fixed(line, sep, r.S16(offset) * 0.1, 5, 1);
    lines::Fixed(line, sep, temperature, 6, 2);
    // This line has one analog column, so a scaling for input 0 is enough; AppendVelocimeterLine
    // asks for both.
    AnalogColumn(line, file, r.U16(24), temperature, 0, file.m_bAnalogScaling && file.m_pAnalog[0]);
    ChecksumFlag(line, sep, args.valid);
    line += '\n';
    return line;
}

// Two groups of five columns on one line, the start boundary and then the end: three peaks and two
// distances each, in width 8 with no separator between them.
std::string FormatVelocimeterHeaderTail(const CQzFile& file)
{
    std::string line = lines::NewLine();
    for (const CQzFile::BoundaryDistance* d : {&file.m_boundaryStart, &file.m_boundaryEnd}) {
        for (int b = 0; b < 3; ++b)
            lines::Fixed(line, d->peaks[b], 8, 1);
        lines::Fixed(line, d->fromProbe, 8, 1);
        lines::Fixed(line, d->fromVolume, 8, 1);
    }
    line += '\n';
    return line;
}

std::string FormatVelocimeterLine(const CQzFile& file, const LineArgs& args)
{
    std::string line;
    // The "\n" is used only when args.xyz is set; otherwise the returned text ends in the
    // separator.
    AppendVelocimeterLine(file, args, line, "\n");
    return line;
}

void AppendVelocimeterLine(const CQzFile& file, const LineArgs& args, std::string& out, std::string_view lineEnd)
{
    // A lost record with nothing to stand in for it reads as missing.
    const Fields r(args.record, args.record ? args.size : 0);
    const bool missing = !args.record;
    const std::string_view sep = file.m_strBlank;
    // The clamp keeps the beam count within the three-element arrays below. It is also the stride
    // that locates the amplitude and correlation bytes, so a count of 0 is read as 1.
    const int beams = std::clamp(file.m_nBeams, 1, 3);
    const int* noise = file.NoiseAmplitudes();
    // Wraps the 0 of absent beams too: a lost record shows missing in all three columns, while a
    // record with fewer beams shows 0 for the others.
    const auto beamValue = [&](double v) { return missing ? lines::kNone : v; };

    double velocity[3], amplitude[3], correlation[3];
    for (int b = 0; b < 3; ++b) {
        const bool present = b < beams;
        const auto n = static_cast<size_t>(beams);
        const auto i = static_cast<size_t>(b);
        // Velocities are 16-bit from byte 10, followed by one amplitude byte and one correlation
        // byte per beam. Three beams put them at 10, 16 and 19, two beams at 10, 14 and 16.
        velocity[b] = beamValue(present ? r.S16(10 + 2 * i) * file.m_dVelocityScale : 0);
        amplitude[b] = beamValue(present ? r.U8(10 + 2 * n + i) : 0);
        correlation[b] = beamValue(present ? r.U8(10 + 3 * n + i) : 0);
    }
    // Both scalings must exist, or both columns print raw counts; the two are never mixed by a
    // missing scaling.
    const bool haveScaling = file.m_bAnalogScaling && file.m_pAnalog[0] && file.m_pAnalog[1];
    const auto analog = [&](char* p, double count, int input) {
        if (haveScaling && std::isfinite(count))
            return lines::FixedTo<1, 5>(
                p, sep, file.m_pAnalog[input]->Convert(count, args.temperature, file.plan[planning::kSalinity]));
        return lines::IntTo<5>(p, sep, count);
    };

    // The 18 equals the columns written in the lambda: burst and sample, twelve beam values, one
    // three-byte value, two analog inputs and the flag. A column added here changes that number
    // too.
    lines::BuildLineInto(out, 18, sep, [&](char* p) {
        p = lines::IntTo<5>(p, args.burst);
        // args.sample counts from 0, the column from 1.
        p = lines::IntTo<5>(p, sep, args.sample + 1);
        for (double v : velocity)
            p = lines::FixedTo<4, 8>(p, sep, v);
        for (double a : amplitude)
            p = lines::IntTo<5>(p, sep, a);
        // Amplitude above the beam's noise level, at 0.43 per count: 150 over a noise of 50 prints
        // 43.0.
        for (int b = 0; b < 3; ++b)
            p = lines::FixedTo<1, 6>(p, sep, (amplitude[b] - noise[b]) * 0.43);
        for (double c : correlation)
            p = lines::IntTo<5>(p, sep, c);
        // A 24-bit count with its high byte at 4 and its low word at 6: 1 and 2000 make 67536,
        // printed as 67.536.
        p = lines::FixedTo<3, 7>(p, sep, (r.U8(4) * 65536 + r.U16(6)) * 0.001);
        p = analog(p, r.U16(8), 0);
        // The second input's bytes lie apart, the high one at 5 and the low one at 2: 1 and 44
        // make 300.
        p = analog(p, r.U8(5) * 256 + r.U8(2), 1);
        // A lost record is flagged 1 even if args.valid is set.
        p = lines::IntTo<2>(p, sep, args.valid && !missing ? 0 : 1);
        // Without args.xyz the line stays open, ending in a separator so that further columns can
        // follow.
        return text::SeparatorTo(p, args.xyz ? lineEnd : sep);
    });
}

std::string FormatLabHeaderText(const LineArgs& args)
{
    const Fields r(args.record, args.size);
    // Width 0 means no padding, so each number directly follows its label's blanks.
    const auto number = [](double v, int precision) {
        std::string s;
        lines::Fixed(s, v, 0, precision);
        return s;
    };
    const auto counts = [&](std::initializer_list<size_t> offsets) {
        std::string s;
        for (size_t offset : offsets) {
            // Puts a blank between the bytes but none in front of the first.
            if (!s.empty())
                s += ' ';
            lines::Int(s, r.U8(offset), 0);
        }
        return s;
    };
    std::string text;
    text += "Distance                              " + number(r.U16(4) * 0.0001, 4) + " m\n";
    text += "Quality                               " + number(r.S16(6), 0) + " counts\n";
    text += "Lag1 & Lag2 used                      " + number(r.U16(8), 0) + " " + number(r.U16(10), 0) + " counts\n";
    text += "Noise amplitude (beam1-4)             " + counts({12, 13, 14, 15}) + " counts\n";
    text += "Noise correlation (beam1-4)           " + counts({16, 17, 18, 19}) + " %\n";
    text += "Temperature                           " + number(r.S16(20) * 0.01, 2) + " degrees C\n";
    text += "Soundspeed                            " + number(r.U16(22) * 0.1, 1) + " m/s\n";
    return text;
}

std::string FormatLabVelocityLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    const int beams = std::max(file.m_nBeams, 1);
    const int cells = std::max(file.m_nCells, 1);
    const auto n = static_cast<size_t>(beams * cells);
    const int* noise = file.NoiseAmplitudes();
    std::string line = lines::NewLine();
    if (file.m_bFileMarkColumn) {
        lines::Int(line, args.burst, 5);
        line += sep;
    }
    if (file.m_bIncludeVelocityTime) {
        // Time counts from the zero-based sample, so the first line reads 0.000 although its
        // sample column says 1.
        lines::Fixed(line, args.sample * file.SampleInterval(), 9, 3);
        line += sep;
    }
    text::Int(line, args.sample + 1, 8);
    line += sep;
    line += BinaryText(r.U8(2));
    for (int c = 0; c < cells; ++c) {
        // The record holds one beam's cells after another's, while the line goes cell by cell.
        // With 5 cells, beam 1 and cell 2 (both from 0) give index 7.
        const auto at = [&](int b) { return static_cast<size_t>(b * cells + c); };
        for (int b = 0; b < beams; ++b)
            lines::Fixed(line, sep, r.S16(4 + 2 * at(b)) * file.m_dVelocityScale, 8, 4);
        // Amplitudes start after n 16-bit velocities and correlations n bytes later: for 4 beams
        // and 5 cells, n is 20 and the arrays start at 4, 44 and 64.
        for (int b = 0; b < beams; ++b)
            lines::Int(line, sep, r.U8(4 + 2 * n + at(b)), 5);
        for (int b = 0; b < beams; ++b) {
            // The b < 4 test must stay first, as it keeps noise[b] from being read for a fifth
            // beam. Noise below 2 counts as 1, so the division never meets 0. Amplitude 100 over
            // noise 10 prints 20.0.
            const double floor = b < 4 && noise[b] >= 2 ? noise[b] : 1;
            // log10 of 0 has no value: the column says missing.
            const double amplitude = r.U8(4 + 2 * n + at(b));
            lines::Fixed(line, sep, amplitude > 0 ? 20 * std::log10(amplitude / floor) : lines::kNone, 6, 1);
        }
        for (int b = 0; b < beams; ++b)
            lines::Int(line, sep, r.U8(4 + 3 * n + at(b)), 5);
    }
    line += '\n';
    return line;
}

std::string WriteAdvHeader(CQzFile& file, const LineArgs& args)
{
    // Callers may ask before each record: the first call builds the header from its record's
    // temperature and sound speed, later ones return an empty string.
    if (file.m_bAdvHeaderWritten)
        return {};
    file.m_bAdvHeaderWritten = true;
    const Fields r(args.record, args.size);
    const instrument::CQzConf& conf = file.conf;
    const planning::CConfig& plan = file.plan;
    const double temperature = lines::Marked(r.S16(20) * 0.01);
    const double soundSpeed = lines::Marked(r.U16(22) * 0.1);

    Packed first(300);
    // "QDN " and a version padded or cut to four characters fill bytes 0 to 7 exactly, right up to
    // the year at 8.
    first.Text(0, base::FormatText("QDN %-4.4s", conf.GetFirmwareVersionString().c_str()).substr(0, 8));
    base::SYSTEMTIME t{};
    base::OleDateToSystemTime(file.m_dFirstRecordTime, t);
    first.U16(8, t.wYear);
    // The clock bytes are not in calendar order: day, month, minute, hour, and the second at 15
    // after a gap.
    first.U8(10, t.wDay);
    first.U8(11, t.wMonth);
    first.U8(12, t.wMinute);
    first.U8(13, t.wHour);
    first.U8(15, t.wSecond);
    for (size_t i = 17; i <= 23; ++i)
        first.U8(i, 3);
    first.F32(26, temperature);
    first.F32(30, plan[planning::kSalinity]);
    first.F32(34, soundSpeed);
    // An interval word of 0 has no rate.
    const int interval = plan[planning::kAverageInterval];
    first.F32(38, interval ? std::round(50000.0 / interval) : 0);
    const int range = plan[planning::kVelocityRange];
    // The range index is stored reversed, 0 as 5 and 5 as 0; an index outside 0 to 5 is stored as
    // 5.
    first.U16(42, range >= 0 && range <= 5 ? 5 - range : 5);
    int kind1 = 0, kind2 = 0;
    conf.GetAnalogInputs(kind1, kind2);
    // The second input decides first: 2 is stored if it is in use, even when the first is not.
    first.U16(44, kind2 ? 2 : (kind1 ? 1 : 0));

    Packed second(254);
    std::string serial = conf.GetHeadSerial();
    // Keeps the last four characters, which end before the word at 16.
    if (serial.size() > 4)
        serial = serial.substr(serial.size() - 4);
    second.Text(10, serial);
    second.U8(16, conf.GetHeadWord(200) & 0xFF);
    second.U16(18, conf.GetHeadWord(220));
    // Integer arithmetic, so the multiplication has to come first: 801 gives 1001, while 1250 /
    // 1000 on its own would be 1.
    second.U16(20, static_cast<int>(conf.GetHeadWord(198) * 1250 / 1000));
    for (size_t i = 0; i < 9; ++i)
        second.F32(120 + 4 * i, static_cast<int16_t>(conf.GetHeadWord(30 + 2 * i)) / 4096.0);
    second.F32(160, soundSpeed);
    return first.Bytes() + second.Bytes();
}

std::string WriteAdvRecord(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const auto n = static_cast<size_t>(std::max(file.m_nBeams, 1) * std::max(file.m_nCells, 1));
    // The sample has three slots per quantity; those beyond `present` keep the zeros they were
    // made with.
    const size_t present = std::min<size_t>(n, 3);
    Packed sample(20);
    for (size_t i = 0; i < present; ++i) {
        const double velocity = r.S16(4 + 2 * i) * file.m_dVelocityScale;
        sample.F32(4 * i, velocity);
        // Source offsets step by the full n, not by `present`, because the record's arrays keep
        // their whole length. In the sample, floats take bytes 0 to 11, amplitudes 12 to 14 and
        // correlations 15 to 17; the last two bytes stay 0.
        sample.U8(12 + i, ByteOrZero(r.U8(4 + 2 * n + i)));
        sample.U8(15 + i, ByteOrZero(r.U8(4 + 3 * n + i)));
    }
    return sample.Bytes();
}

} // namespace datafiles
