// Text output of the current-profile record.
#include "base/Codecs.h"
#include "instrument/ConfigTypes.h"
#include "records/CurrentData.h"
#include "base/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace records {

namespace {

// Stands in for every number of a masked cell. It goes through the same format as a real value, so
// a masked cell keeps its columns: "%8.3f" gives "  -9.000".
constexpr double kMasked = -9.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
const char* const kBlank = " ";

// FormatBeamLine takes these as a plain int, because the enum is local to this file and the class
// declaration cannot name it.
enum BeamValue { kVelocity, kAmplitude, kCorrelation };

// The counters prefix only lines of high-resolution records.
bool HasCounters(int burstCounter, int ensembleCounter)
{
    // The burst counter counts from 0 and the ensemble counter from 1, so a burst of -1 or an
    // ensemble of 0 turns the prefix off.
    return burstCounter >= 0 && ensembleCounter > 0;
}

void Join(std::string& line, const std::string& delimiter, const std::string& item)
{
    // An empty line means "no item yet", so the first item must not be empty or the delimiter
    // after it is lost.
    if (!line.empty())
        line += delimiter;
    line += item;
}

} // namespace

bool CCurrentData::IsCellMasked(int cell) const
{
    // The range test must come first: m_cellModes has one entry fewer than m_cells, so the header
    // slot has no mode to read.
    if (cell < 0 || cell >= kMaxCells || m_cellModes[cell] != 1)
        return false;
    return !(cell == 0 && m_zCell);
}

void CCurrentData::SpeedDirection(int cell, double& speed, double& direction) const
{
    // Both outputs are set before any return, so callers can print them whatever the coordinate
    // system. The cell index is not checked here; the callers in this file stay below CellCount().
    speed = 0.0;
    direction = 0.0;
    if (m_coordinateSystem != instrument::kCoordENU && m_coordinateSystem != instrument::kCoordXYZ)
        return;
    const double a = m_cells[cell].velocity[0];
    const double b = m_cells[cell].velocity[1];
    speed = std::sqrt(a * a + b * b);
    if (a == 0.0 && b == 0.0)
        return;
    // With the first component as the first argument, the angle runs clockwise from the second
    // component: (0, 1) gives 0, (1, 0) gives 90, and (-1, 0) gives -90, which becomes 270 below.
    direction = std::atan2(a, b) * kDegreesPerRadian;
    if (direction < 0.0)
        direction += 360.0;
}

int CCurrentData::CellNumber(int cell) const
{
    return m_zCell ? cell : cell + 1;
}

double CCurrentData::CellDistance(int cell) const
{
    // With offset 1.0 and size 1.0, cell 0 lies at 2.0 m and cell 1 at 3.0 m. When cells count
    // from zero the offset is ignored and they lie at 0.0 and 1.0 m.
    return m_zCell ? cell * m_cellSize : m_cellDistanceOffset + (cell + 1) * m_cellSize;
}

std::string CCurrentData::FormatBeamLine(int beam, int burstCounter, int ensembleCounter, int what) const
{
    const bool counters = HasCounters(burstCounter, ensembleCounter);
    std::string line;
    if (counters)
        line = base::FormatText("%5d%s%5d%s", burstCounter + 1, kBlank, ensembleCounter, kBlank);
    // A velocity scale finer than 1 mm/s needs a fourth decimal. The width stays 8, so the columns
    // line up either way.
    const char* velocityFormat = counters && m_velocityScale < 0.001 ? "%8.4f" : "%8.3f";
    // The limit is the array size, not m_nBeams. A beam outside it yields just the counters, if
    // any, and the line end.
    if (beam >= 0 && beam < kMaxBeams) {
        for (int c = 0; c < CellCount(); ++c) {
            const CellSlot& s = m_cells[c];
            const bool masked = IsCellMasked(c);
            if (c > 0)
                line += kBlank;
            if (what == kVelocity)
                line += base::FormatText(velocityFormat, masked ? kMasked : s.velocity[beam]);
            else
                line += base::FormatText(
                    "%6.1f", masked ? kMasked : double(what == kAmplitude ? s.amplitude[beam] : s.correlation[beam]));
        }
    }
    return line + "\n";
}

std::string CCurrentData::FormatVelocityLine(int beam, int burstCounter, int ensembleCounter) const
{
    return FormatBeamLine(beam, burstCounter, ensembleCounter, kVelocity);
}

std::string CCurrentData::FormatAmplitudeLine(int beam, int burstCounter, int ensembleCounter) const
{
    return FormatBeamLine(beam, burstCounter, ensembleCounter, kAmplitude);
}

std::string CCurrentData::FormatCorrelationLine(int beam, int burstCounter, int ensembleCounter) const
{
    return FormatBeamLine(beam, burstCounter, ensembleCounter, kCorrelation);
}

std::string CCurrentData::FormatProfileLine(int burstCounter, int ensembleCounter) const
{
    const bool fine = HasCounters(burstCounter, ensembleCounter) && m_velocityScale < 0.001;
    const char* velocityFormat = fine ? "%s%7.4f" : "%s%7.3f";
    // The column count depends on the record: three beams give 10 columns, 13 with correlations,
    // and 19 with the six zeros of a high-resolution record.
    const bool correlations = m_highResolution || m_secondGeneration;
    // m_nBeams is set from outside, so it is clamped before it indexes the per-beam arrays.
    const int beams = std::clamp<int>(m_nBeams, 0, kMaxBeams);
    std::string text;
    for (int c = 0; c < CellCount(); ++c) {
        const CellSlot& s = m_cells[c];
        const bool masked = IsCellMasked(c);
        std::string line = base::FormatText("%3d%s%6.2f", CellNumber(c), kBlank, CellDistance(c));
        for (int b = 0; b < beams; ++b)
            line += base::FormatText(velocityFormat, kBlank, masked ? kMasked : s.velocity[b]);
        for (int b = 0; b < beams; ++b)
            line += base::FormatText("%s%5.1f", kBlank, masked ? kMasked : double(s.amplitude[b]));
        if (correlations)
            for (int b = 0; b < beams; ++b)
                line += base::FormatText("%s%5.1f", kBlank, masked ? kMasked : double(s.correlation[b]));
        double speed, direction;
        SpeedDirection(c, speed, direction);
        line += base::FormatText(velocityFormat, kBlank, masked ? kMasked : speed);
        line += base::FormatText("%s%7.2f", kBlank, masked ? kMasked : direction);
        // These six columns are constant zeros and do not depend on the decoded data.
        if (m_highResolution)
            for (int i = 0; i < 6; ++i)
                line += base::FormatText("%s%1d", kBlank, 0);
        text += line + "\n";
    }
    return text;
}

std::string CCurrentData::FormatCsvHeader(const std::string& delimiter) const
{
    // Nine fixed names come first, then a speed and direction pair per cell, so 3 cells give 15
    // items.
    std::string line;
    for (const char* item :
         {"DateTime", "Battery", "Heading", "Pitch", "Roll", "Pressure", "Temperature", "AnalogIn1", "AnalogIn2"})
        Join(line, delimiter, item);
    const char* speedFormat = m_highResolution ? "Speed#%d(%.3fm)" : "Speed#%d(%.2fm)";
    const char* dirFormat = m_highResolution ? "Dir#%d(%.3fm)" : "Dir#%d(%.2fm)";
    for (int c = 0; c < CellCount(); ++c) {
        // Items count from 1 even when the cells count from zero.
        Join(line, delimiter, base::FormatText(speedFormat, c + 1, CellDistance(c)));
        Join(line, delimiter, base::FormatText(dirFormat, c + 1, CellDistance(c)));
    }
    return line + "\n";
}

std::string CCurrentData::FormatSpeedDirectionLine(const std::string& delimiter) const
{
    std::string line;
    // Each cell adds two fields; with no cells the result is a bare line end.
    for (int c = 0; c < CellCount(); ++c) {
        double speed, direction;
        SpeedDirection(c, speed, direction);
        const bool masked = IsCellMasked(c);
        if (c > 0)
            line += delimiter;
        line += base::FormatText("%7.3f", masked ? kMasked : speed);
        line += delimiter;
        line += base::FormatText("%7.2f", masked ? kMasked : direction);
    }
    return line + "\n";
}

std::string CCurrentData::FormatNmeaCells() const
{
    // One time serves all sentences of the record. The string must outlive the loop, since the
    // format calls read it through a raw pointer.
    const std::string time = base::FormatLocaleDateTime(m_time);
    std::string text;
    for (int c = 0; c < CellCount(); ++c) {
        const CellSlot& s = m_cells[c];
        const bool masked = IsCellMasked(c);
        double speed, direction;
        SpeedDirection(c, speed, direction);
        const auto v = [&](int b) { return masked ? kMasked : s.velocity[b]; };
        // Returns int because the amplitudes print with %d; a double such as kMasked would not
        // match that format.
        const auto a = [&](int b) { return masked ? -9 : int(s.amplitude[b]); };
        // Must follow SpeedDirection, which overwrites both values.
        if (masked)
            speed = direction = kMasked;
        const char* t = time.c_str();
        std::string sentence;
        // For one to three beams, empty fields hold the places of absent beams, so speed,
        // direction and "C" keep their positions. Four beams insert another velocity, which moves
        // everything after it by one field. A single beam leaves speed and direction empty.
        switch (m_nBeams) {
        case 1:
            sentence = base::FormatText("$PVLMC,%s,%d,%.2f,,,,,C,%d,,,,,", t, c + 1, v(0), a(0));
            break;
        case 2:
            sentence = base::FormatText("$PVLMC,%s,%d,%.2f,%.2f,,%.2f,%.1f,C,%d,%d,,,,", t, c + 1, v(0), v(1), speed,
                                  direction, a(0), a(1));
            break;
        case 3:
            sentence = base::FormatText("$PVLMC,%s,%d,%.2f,%.2f,%.2f,%.2f,%.1f,C,%d,%d,%d,,,", t, c + 1, v(0), v(1), v(2),
                                  speed, direction, a(0), a(1), a(2));
            break;
        case 4:
            sentence = base::FormatText("$PVLMC,%s,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.1f,C,%d,%d,%d,%d,,,,", t, c + 1, v(0), v(1),
                                  v(2), v(3), speed, direction, a(0), a(1), a(2), a(3));
            break;
        default:
            // Continues the cell loop, not the switch. As the beam count is the same for all
            // cells, an unsupported count returns an empty text.
            continue;
        }
        text += base::AppendNmeaChecksum(sentence);
    }
    return text;
}

} // namespace records
