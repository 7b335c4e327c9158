/*
 * Turns one raw profile record into lines of the sensor, velocity, amplitude and correlation
 * outputs, and works out boundary distances from an echo peak. CellFiles::Write finds the arrays
 * with ArraysOf, checks each against the record size and passes it to WriteBeamLines, which writes
 * one line per beam through a formatter for the single value. Number texts and the line buffer
 * live in the CellFiles object, so they are reused for as long as it lives.
 * UpdateBoundaryDistances is separate and works on the file's own state.
 */
#include "datafiles/ConversionTexts.h"

#include "datafiles/QzFile.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/DataStructure.h"

#include <cmath>
#include <cstring>

namespace datafiles {
namespace {

using instrument::ReadU16;

constexpr int kAmplitudeOnlyId = 41;

// Where the cell arrays of a raw profile record start; -1 for none.
struct CellArrays {
    int velocities = -1, amplitudes = -1, correlations = -1;
};

// The arrays lie back to back: two bytes per velocity, then one per amplitude, then one per
// correlation. For id 42 with 3 beams of 20 cells there are 60 values: velocities start at 54,
// amplitudes at 174 and correlations at 234.
CellArrays ArraysOf(int id, int beams, int cells)
{
    const int values = beams * cells;
    CellArrays a;
    switch (id) {
    case 33:
    case 40:
        a.velocities = 30;
        break;
    case 42:
    case 43:
        a.velocities = 54;
        a.correlations = 54 + 3 * values;
        break;
    case kAmplitudeOnlyId:
        // Returns at once, because the common line at the end would derive the start from
        // velocities that this record lacks.
        a.amplitudes = 118;
        return a;
    default:
        a.velocities = 118;
        break;
    }
    a.amplitudes = a.velocities + 2 * values;
    return a;
}

} // namespace

// A record's beam lines of one kind, each the prefix and every cell's value,
// written in place by `value` (at most text::kFieldRoom characters each).
template <class Value>
void CellFiles::WriteBeamLines(CQzFile& file, Output first, std::string_view prefix, int beams, int cells, Value value)
{
    const std::string& sep = file.m_strDelimiter;
    // The lines end in CR LF as the file holds them, unless a line feed in the
    // delimiter needs the file's own line-end pass.
    const bool asIs = sep.find('\n') == std::string::npos;
    // Room for the longest possible line, with 2 for CR LF. The formatters write through a bare
    // pointer without a bounds check, so a change to what a line holds must be counted here too.
    const size_t room = prefix.size() + static_cast<size_t>(cells) * (sep.size() + text::kFieldRoom) + 2;
    if (m_line.size() < room)
        m_line.resize(room);
    char* const start = m_line.data();
    for (int b = 0; b < beams; ++b) {
        char* p = std::copy(prefix.begin(), prefix.end(), start);
        for (int c = 0; c < cells; ++c) {
            // Separators go only between cells; the prefix already ends in its own.
            if (c)
                p = text::SeparatorTo(p, sep);
            // Values are stored beam by beam: with 20 cells, the third cell of the second beam is
            // index 22.
            p = value(p, b * cells + c);
        }
        if (asIs)
            *p++ = '\r';
        *p++ = '\n';
        const std::string_view line(start, static_cast<size_t>(p - start));
        if (asIs)
            file.Outputs().WriteAsIs(BeamOutput(first, b), line);
        else
            file.Outputs().Write(BeamOutput(first, b), line);
    }
}

void CellFiles::MakeTexts()
{
    // Zeroed: a velocity text not made yet starts with '\0'.
    m_velocityTexts = std::make_unique<Text[]>(65536);
    m_byteTexts = std::make_unique<Text[]>(256);
    for (int v = 0; v < 256; ++v) {
        char field[text::kFieldRoom];
        // The byte is passed in tenths, to match the one decimal: 37 goes in as 370 and comes out
        // as "37.0", padded to the width.
        text::FieldTo<1, kByteWidth>(field, v * 10);
        std::memcpy(m_byteTexts[static_cast<size_t>(v)].data(), field, kByteWidth);
    }
}

// "%8.3f" of a count of mm/s, eight characters for every count, each text
// made on first use.
__attribute__((always_inline)) inline char* CellFiles::VelocityTo(char* p, int16_t count)
{
    // Shifts -32768..32767 to the indexes 0..65535.
    Text& t = m_velocityTexts[static_cast<size_t>(count + 32768)];
    if (t[0] == '\0') [[unlikely]] {
        char field[text::kFieldRoom];
        text::FieldTo<3, 8>(field, count);
        std::memcpy(t.data(), field, t.size());
    }
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

// "%6.1f" of a byte.
__attribute__((always_inline)) inline char* CellFiles::ByteTo(char* p, uint8_t value)
{
    // Copies a whole Text, a fixed size, but advances only by the field width. The surplus bytes
    // are overwritten by what follows or lie beyond the line's end, so kFieldRoom must not be less
    // than sizeof(Text).
    std::memcpy(p, m_byteTexts[value].data(), sizeof(Text));
    return p + kByteWidth;
}

void WriteCellFiles(CQzFile& file, const uint8_t* r, size_t size, ExportFileTypes bits, int burst, int ensemble)
{
    // The temporary object builds its number texts anew for this one record; a caller with many
    // records can keep one CellFiles and call Write on it.
    CellFiles().Write(file, r, size, bits, burst, ensemble);
}

void CellFiles::Write(CQzFile& file, const uint8_t* r, size_t size, ExportFileTypes bits, int burst, int ensemble)
{
    const int id = r[1];
    if (!m_velocityTexts)
        MakeTexts();
    if ((bits & kExportSensors) && file.Profiles() && size >= 30) {
        base::SYSTEMTIME t{};
        instrument::BcdClockToSystemTime(0, t, r + 4);
        m_sensorLine.clear();
        file.Profiles()->SensorLine(m_sensorLine, t, r, burst, ensemble);
        m_sensorLine += "\r\n";
        file.Outputs().WriteAsIs(Output::Sensors, m_sensorLine);
        file.m_bSensorWritten = true;
    }

    // Kept within 1 to 4, because the beam number selects one of the outputs that follow the first
    // of its kind.
    const int beams = std::clamp(file.m_nBeams, 1, 4);
    const int cells = std::max(file.m_nCells, 1);
    const CellArrays arrays = ArraysOf(id, beams, cells);
    // Used to test that an array fits: 60 velocities starting at 118 need a record of at least 238
    // bytes. A start of -1 fails that test before any sum is made.
    const auto values = static_cast<size_t>(beams * cells);
    // Beams and cells may claim more than the record holds: such an array is left out.
    const auto inside = [&](int start, size_t width) { return start >= 0 && start + values * width <= size; };

    const bool fine = (id == 42 || id == 43) && (file.conf.GetUserWord(58) & 0x10);
    // Id 42 lines begin with burst and ensemble numbers in any case, id 43 lines only when the
    // configuration bit is set.
    const bool counters = id == 42 || (id == 43 && (file.conf.GetUserWord(466) & 0x20));
    std::string prefix;
    if (counters) {
        // Bursts are counted from 0 by the caller and from 1 in the output.
        text::Int(prefix, burst + 1, 5);
        prefix += file.m_strDelimiter;
        text::Int(prefix, ensemble, 5);
        prefix += file.m_strDelimiter;
    }

    if ((bits & kExportVelocity) && id != kAmplitudeOnlyId) {
        if (inside(arrays.velocities, 2)) {
            const uint8_t* v = r + arrays.velocities;
            // The cast restores the sign: 0xFFFE is -2.
            const auto count = [v](int i) { return static_cast<int16_t>(ReadU16(v + 2 * i)); };
            // Counts of 1 or 0.1 mm/s: the digits are the count's own.
            const int decimals = file.m_dVelocityScale < 0.0005 ? 4 : 3;
            // `decimals` is the scale of the count, `precision` the digits printed: a count of
            // 1234 at 0.1 mm/s is 0.1234, shown as 0.123 or, when fine, 0.1234. The stored texts
            // serve only the case of three and three.
            const int precision = fine ? 4 : 3;
            if (decimals == 3 && precision == 3)
                WriteBeamLines(file, Output::Velocity1, prefix, beams, cells,
                               [&](char* p, int i) { return VelocityTo(p, count(i)); });
            else
                WriteBeamLines(file, Output::Velocity1, prefix, beams, cells,
                               [&](char* p, int i) { return text::ScaledTo(p, count(i), decimals, 8, precision); });
        }
        file.m_bVelocityFilesWritten = true;
    }
    const auto bytes = [&](Output first, int start) {
        const uint8_t* a = r + start;
        WriteBeamLines(file, first, prefix, beams, cells, [&](char* p, int i) { return ByteTo(p, a[i]); });
    };
    if (bits & kExportAmplitude) {
        if (inside(arrays.amplitudes, 1))
            bytes(Output::Amplitude1, arrays.amplitudes);
        file.m_bAmplitudeFilesWritten = true;
    }
    if ((bits & kExportCorrelation) && (id == 42 || id == 43)) {
        if (inside(arrays.correlations, 1))
            bytes(Output::Correlation1, arrays.correlations);
        file.m_bCorrelationFilesWritten = true;
    }
}

double BoundaryRange(double path)
{
    constexpr double kGeometry = 5780.98; // the probe's transmitter and receiver layout, mm^2
    // The root is about 76.03 mm; a path no longer than that has no solution and gives the marker
    // -99999. The test also keeps the divisor below well above zero. A path of 100 mm gives
    // 4219.02 * 0.5 / 74.7, about 28.24 mm.
    if (path <= std::sqrt(kGeometry))
        return -99999;
    return (path * path - kGeometry) * 0.5 / (path - 25.3);
}

void UpdateBoundaryDistances(CQzFile& file)
{
    // Path length per sample: a sound speed of 1500 gives 3.125, so a peak at sample 32 is a path
    // of 100.
    const double perSample = file.VelocimeterSoundSpeed() / 480;
    double probe = 0;
    double volume = 0;
    if (file.m_fEchoPeak > 0) {
        // The fraction is dropped: 32.9 counts as sample 32.
        const auto peak = static_cast<uint16_t>(static_cast<long long>(file.m_fEchoPeak));
        probe = BoundaryRange(peak * perSample);
        const int volumeSample = file.conf.GetHeadWord(198);
        volume = volumeSample != 0 ? BoundaryRange(volumeSample * perSample) : 0;
    }
    // The first call fills the start slot and each later one overwrites the end slot, so the flag
    // must be read before it is cleared.
    CQzFile::BoundaryDistance& slot = file.m_bFirstProbeCheck ? file.m_boundaryStart : file.m_boundaryEnd;
    file.m_bFirstProbeCheck = false;
    std::copy(std::begin(file.m_fBeamPeaks), std::end(file.m_fBeamPeaks), slot.peaks);
    slot.fromProbe = static_cast<float>(probe);
    // Distance from the sampling volume, negative when the boundary is nearer than the volume.
    // With no volume sample configured it equals the distance from the probe.
    slot.fromVolume = static_cast<float>(probe - volume);
}

} // namespace datafiles
