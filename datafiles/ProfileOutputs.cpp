#include "datafiles/ProfileOutputs.h"

#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "base/Codecs.h"
#include "instrument/DataStructure.h"
#include "base/Seawater.h"
#include "base/TextFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using instrument::ReadU16;

namespace datafiles {
namespace {

constexpr int kHighResolutionId = 0x2A;
constexpr int kAmplitudeOnlyId = 0x29;
constexpr size_t kAmplitudeWidth = 5;

int16_t S16(const uint8_t* r, int off)
{
    return static_cast<int16_t>(ReadU16(r + off));
}

int RecordBytes(const uint8_t* r)
{
    return 2 * ReadU16(r + 2);
}

void Date(std::string& out, const base::SYSTEMTIME& t, const std::string& sep)
{
    text::Int(out, t.wMonth, 2, 2);
    out += sep;
    text::Int(out, t.wDay, 2, 2);
    out += sep;
    text::Int(out, t.wYear, 4, 4);
    out += sep;
    text::Int(out, t.wHour, 2, 2);
    out += sep;
    text::Int(out, t.wMinute, 2, 2);
    out += sep;
    text::Int(out, t.wSecond, 2, 2);
}

// "%5.1f" of every amplitude count, made once.
const char* AmplitudeText(uint8_t value)
{
    static const auto table = [] {
        std::array<std::array<char, kAmplitudeWidth>, 256> t{};
        for (int a = 0; a < 256; ++a) {
            char field[text::kFieldRoom];
            text::ScaledDigitsTo(field, a * 10LL, 1, static_cast<int>(kAmplitudeWidth));
            std::memcpy(t[static_cast<size_t>(a)].data(), field, kAmplitudeWidth);
        }
        return t;
    }();
    return table[value].data();
}

double RoundHalfAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

int ProfileDataStart(int id)
{
    switch (id) {
    case 0x21:
    case 0x28:
        return 30;
    case 0x2A:
    case 0x2B:
        return 54;
    default:
        return 118;
    }
}

double ProfileWriter::Blanking(int id) const
{
    if (id == kHighResolutionId)
        return instrument::BeamToVerticalDigits(3, m_format.blankingCm) * 0.01;
    return RoundHalfAway(instrument::BeamToVertical(m_format.blankingCm * 0.01) * 20) / 20;
}

double ProfileWriter::CellSize(int id) const
{
    return id == kHighResolutionId ? instrument::BeamToVerticalDigits(3, m_format.cellSizeM)
                                   : instrument::BeamToVertical(m_format.cellSizeM);
}

double ProfileWriter::CellPosition(int id, int i) const
{
    const int n = CellNumber(i);
    return m_format.cellsFromZero ? n * CellSize(id) : n * CellSize(id) + Blanking(id);
}

void ProfileWriter::SpeedDirection(int coordinateSystem, double first, double second, double& speed, double& direction)
{
    speed = 0;
    direction = 0;
    if (coordinateSystem != 0 && coordinateSystem != 1)
        return;
    speed = std::sqrt(first * first + second * second);
    if (first == 0 && second == 0)
        return;
    direction = std::atan2(first, second) * 57.29577951308232;
    if (direction < 0)
        direction += 360;
}

const ProfileWriter::Geometry& ProfileWriter::GeometryFor(int id)
{
    if (m_geometry.id == id && m_geometry.cells == m_format.cells)
        return m_geometry;
    m_geometry.id = id;
    m_geometry.cells = m_format.cells;
    m_geometry.cellColumns.clear();
    m_geometry.widestColumn = 0;
    for (int i = 0; i < m_format.cells; ++i) {
        std::string column;
        text::Int(column, CellNumber(i), 3);
        column += m_format.separator;
        text::Fixed(column, CellPosition(id, i), id == kHighResolutionId ? 7 : 6, id == kHighResolutionId ? 3 : 2);
        m_geometry.widestColumn = std::max(m_geometry.widestColumn, column.size());
        m_geometry.cellColumns.push_back(std::move(column));
    }
    return m_geometry;
}

void ProfileWriter::AnalogValue(std::string& out, int raw, double temperature, int input) const
{
    if (m_format.analogScaling && m_format.analog[0] && m_format.analog[1])
        text::Fixed(out, m_format.analog[input]->Convert(raw, temperature, m_format.salinity), 5, 1);
    else
        text::Int(out, raw, 5);
}

void ProfileWriter::SensorLine(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r, int burst,
                               int ensemble) const
{
    const std::string& sep = m_format.separator;
    const int id = r[1];
    const double temperature = S16(r, 28) * 0.01;
    const auto attitude = [&](bool unsignedHeading) {
        text::Scaled(out, unsignedHeading ? ReadU16(r + 18) : S16(r, 18), 1, 5, 1);
        out += sep;
        text::Scaled(out, S16(r, 20), 1, 5, 1);
        out += sep;
        text::Scaled(out, S16(r, 22), 1, 5, 1);
        out += sep;
    };
    // Error and status codes, then the battery.
    const auto codes = [&](int errorOffset) {
        out += base::ByteToBinaryText(ReadU16(r + errorOffset) & 0xFF);
        out += sep;
        out += base::ByteToBinaryText(r[25]);
        out += sep;
        text::Scaled(out, ReadU16(r + 14), 1, 5, 1);
        out += sep;
    };
    Date(out, t, sep);

    if (id == kHighResolutionId) {
        out += '.';
        text::Int(out, ReadU16(r + 10), 3, 3);
        out += sep;
        text::Int(out, burst + 1, 5);
        out += sep;
        text::Int(out, ensemble, 5);
        out += sep;
        codes(12);
        text::Scaled(out, ReadU16(r + 16), 1, 6, 1);
        out += sep;
        attitude(true);
        text::Scaled(out, static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26), 3, 7, 3);
        out += sep;
        text::Scaled(out, S16(r, 28), 2, 6, 2);
        out += sep;
        AnalogValue(out, ReadU16(r + 30), temperature, 0);
        out += sep;
        AnalogValue(out, ReadU16(r + 32), temperature, 1);
        return;
    }

    out += sep;
    codes(10);
    long long fullPressure = static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26);
    if (m_format.distanceMode)
        fullPressure = 0;
    int analog2 = 0;
    if (m_format.analogInput2) {
        analog2 = ReadU16(r + 16);
        const double speed = m_format.fixedSoundSpeed
                                 ? m_format.soundSpeed
                                 : base::SoundSpeed(m_format.salinity, temperature, fullPressure * 0.001);
        text::Fixed(out, speed, 6, 1);
    } else {
        text::Scaled(out, ReadU16(r + 16), 1, 6, 1);
    }
    out += sep;
    attitude(false);
    if (m_format.distanceMode) {
        text::Scaled(out, ReadU16(r + 26), 3, 7, 3);
        out += sep;
        text::Int(out, r[24], 5);
    } else {
        text::Scaled(out, fullPressure, 3, 7, 3);
    }
    out += sep;
    text::Scaled(out, S16(r, 28), 2, 6, 2);
    out += sep;
    AnalogValue(out, ReadU16(r + 12), temperature, 0);
    out += sep;
    AnalogValue(out, analog2, temperature, 1);

    if (id == 0x20 && RecordBytes(r) >= 120) {
        if (ReadU16(r + 30) == 1) {
            out += ' ';
            text::Int(out, static_cast<int32_t>(instrument::ReadU32(r + 32)), 8);
            out += sep;
            out += ' ';
            text::Int(out, static_cast<int32_t>(instrument::ReadU32(r + 36)), 8);
            out += sep;
            text::Fixed(out, S16(r, 40), 6, 1);
            for (int off : {42, 44, 46, 48}) {
                out += sep;
                text::Scaled(out, S16(r, off), 1, 6, 1);
            }
            out += sep;
            text::Scaled(out, S16(r, 50), 2, 6, 2);
        }
        if (m_format.production && m_format.rawPressureHead) {
            for (int off : {110, 112, 114}) {
                out += ' ';
                text::Int(out, ReadU16(r + off), 8);
                out += sep;
            }
            out += ' ';
            text::Scaled(out, S16(r, 116), 2, 8, 2);
        }
    }
}

void ProfileWriter::LoadCells(const uint8_t* r)
{
    const size_t size = static_cast<size_t>(RecordBytes(r));
    if (m_loadedBeams == m_format.beams && m_loadedCells == m_format.cells && m_loaded.size() == size &&
        std::equal(m_loaded.begin(), m_loaded.end(), r))
        return;
    m_loaded.assign(r, r + size);
    m_loadedBeams = m_format.beams;
    m_loadedCells = m_format.cells;
    m_cellTexts.clear();
    m_widestCell = 0;

    const int id = r[1];
    const int beams = m_format.beams;
    const int cells = m_format.cells;
    const std::string& sep = m_format.separator;
    const bool fine = id == kHighResolutionId && m_format.fineVelocity;
    const int decimals = m_format.velocityScale < 0.0005 ? 4 : 3;
    // Every field is written in place; the buffer only ever grows.
    const size_t room = static_cast<size_t>(cells) *
                        (static_cast<size_t>(beams) * (sep.size() + text::kFieldRoom) + 2 * text::kFieldRoom);
    if (m_cellBuffer.size() < room)
        m_cellBuffer.resize(room);
    char* const start = m_cellBuffer.data();
    char* p = start;
    for (int c = 0; c < cells; ++c) {
        CellText t{};
        t.velocities = static_cast<size_t>(p - start);
        double first = 0;
        double second = 0;
        for (int b = 0; b < beams; ++b) {
            // These records carry amplitudes only: no velocity to show.
            const int count = id == kAmplitudeOnlyId ? 0 : S16(r, ProfileDataStart(id) + 2 * (b * cells + c));
            const double v = count * m_format.velocityScale;
            if (b == 0)
                first = v;
            else if (b == 1)
                second = v;
            if (sep.size() == 1)
                *p++ = sep[0];
            else
                p = std::copy(sep.begin(), sep.end(), p);
            p = text::ScaledTo(p, count, decimals, 7, fine ? 4 : 3);
        }
        double speed = 0;
        double direction = 0;
        SpeedDirection(m_format.coordinateSystem, first, second, speed, direction);
        t.speed = static_cast<size_t>(p - start);
        p = text::FixedTo(p, speed, 7, fine ? 4 : 3);
        t.direction = static_cast<size_t>(p - start);
        p = text::FixedTo(p, direction, 7, 2);
        t.end = static_cast<size_t>(p - start);
        m_widestCell = std::max(m_widestCell, t.end - t.velocities);
        m_cellTexts.push_back(t);
    }
}

std::string_view ProfileWriter::Velocities(int c) const
{
    const CellText& t = m_cellTexts[static_cast<size_t>(c)];
    return {m_cellBuffer.data() + t.velocities, t.speed - t.velocities};
}

std::string_view ProfileWriter::Speed(int c) const
{
    const CellText& t = m_cellTexts[static_cast<size_t>(c)];
    return {m_cellBuffer.data() + t.speed, t.direction - t.speed};
}

std::string_view ProfileWriter::Direction(int c) const
{
    const CellText& t = m_cellTexts[static_cast<size_t>(c)];
    return {m_cellBuffer.data() + t.direction, t.end - t.direction};
}

void ProfileWriter::ProfileBlock(std::string& out, const uint8_t* r, int burst, int ensemble)
{
    base::SYSTEMTIME t{};
    instrument::BcdClockToSystemTime(0, t, r + 4);
    const std::string& sep = m_format.separator;
    const int id = r[1];
    const int beams = m_format.beams;
    const int cells = m_format.cells;
    const int n = beams * cells;
    // A record shorter than its layout writes no cell lines rather than read
    // past its end.
    const int arrays = id == kAmplitudeOnlyId ? 1 : (id == kHighResolutionId ? 4 : 3);
    const bool fits = ProfileDataStart(id) + arrays * n + 2 <= RecordBytes(r);
    SensorLine(out, t, r, burst, ensemble);
    out += sep;
    text::Int(out, beams, 1);
    out += sep;
    text::Int(out, cells, 3);
    out += '\n';
    if (!fits)
        return;

    const Geometry& g = GeometryFor(id);
    const bool hr = id == kHighResolutionId;
    LoadCells(r);
    const int amplitudes = ProfileDataStart(id) + (id == kAmplitudeOnlyId ? 0 : 2 * n);
    // The cell lines are written in place, then appended at once.
    const size_t perLine =
        g.widestColumn + m_widestCell + static_cast<size_t>(2 * beams + 8) * (sep.size() + kAmplitudeWidth) + 1;
    const size_t room = static_cast<size_t>(cells) * perLine;
    if (m_blockBuffer.size() < room)
        m_blockBuffer.resize(room);
    char* const first = m_blockBuffer.data();
    char* p = first;
    const auto put = [&p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    const bool oneChar = sep.size() == 1;
    const auto separator = [&] {
        if (oneChar)
            *p++ = sep[0];
        else
            put(sep);
    };
    const auto amplitude = [&](uint8_t value) {
        separator();
        std::memcpy(p, AmplitudeText(value), kAmplitudeWidth);
        p += kAmplitudeWidth;
    };
    for (int c = 0; c < cells; ++c) {
        put(g.cellColumns[static_cast<size_t>(c)]);
        put(Velocities(c));
        for (int b = 0; b < beams; ++b)
            amplitude(r[amplitudes + b * cells + c]);
        if (hr) {
            for (int b = 0; b < beams; ++b)
                amplitude(r[amplitudes + n + b * cells + c]);
        }
        separator();
        put(Speed(c));
        separator();
        put(Direction(c));
        if (hr) {
            for (int k = 0; k < 6; ++k) {
                separator();
                *p++ = '0';
            }
        }
        *p++ = '\n';
    }
    out.append(first, static_cast<size_t>(p - first));
}

void ProfileWriter::CsvLine(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r, bool withHeader)
{
    const std::string& sep = m_format.csvSeparator;
    const int id = r[1];
    const bool hr = id == kHighResolutionId;
    // Each item is followed by the separator; the last one is taken off again.
    const auto endLine = [&] {
        if (out.size() >= sep.size() && out.compare(out.size() - sep.size(), sep.size(), sep) == 0)
            out.resize(out.size() - sep.size());
        out += '\n';
    };
    if (withHeader) {
        for (const char* item :
             {"DateTime", "Battery", "Heading", "Pitch", "Roll", "Pressure", "Temperature", "AnalogIn1", "AnalogIn2"}) {
            out += item;
            out += sep;
        }
        char item[64];
        for (int i = 0; i < m_format.cells; ++i) {
            const double position = CellPosition(id, i);
            std::snprintf(item, sizeof item, hr ? "Speed#%d(%.3fm)" : "Speed#%d(%.2fm)", i + 1, position);
            out += item;
            out += sep;
            std::snprintf(item, sizeof item, hr ? "Dir#%d(%.3fm)" : "Dir#%d(%.2fm)", i + 1, position);
            out += item;
            out += sep;
        }
        endLine();
    }

    out += base::FormatLocaleDateTime(t);
    out += sep;
    const double temperature = S16(r, 28) * 0.01;
    text::Scaled(out, ReadU16(r + 14), 1, 5, 1);
    out += sep;
    text::Scaled(out, hr ? ReadU16(r + 18) : S16(r, 18), 1, 5, 1);
    out += sep;
    text::Scaled(out, S16(r, 20), 1, 5, 1);
    out += sep;
    text::Scaled(out, S16(r, 22), 1, 5, 1);
    out += sep;
    if (m_format.distanceMode && !hr)
        text::Scaled(out, ReadU16(r + 26), 3, 7, 3);
    else
        text::Scaled(out, static_cast<long long>(r[24]) * 65536 + ReadU16(r + 26), 3, 7, 3);
    out += sep;
    text::Scaled(out, S16(r, 28), 2, 6, 2);
    out += sep;
    AnalogValue(out, ReadU16(r + (hr ? 30 : 12)), temperature, 0);
    out += sep;
    AnalogValue(out, hr ? ReadU16(r + 32) : (m_format.analogInput2 ? ReadU16(r + 16) : 0), temperature, 1);
    out += sep;

    const int n = m_format.beams * m_format.cells;
    const int arrays = id == kAmplitudeOnlyId ? 1 : (hr ? 4 : 3);
    if (ProfileDataStart(id) + arrays * n + 2 <= RecordBytes(r)) {
        LoadCells(r);
        for (int c = 0; c < m_format.cells; ++c) {
            out += Speed(c);
            out += sep;
            out += Direction(c);
            out += sep;
        }
    }
    endLine();
}

void ProfileWriter::Hr2Line(std::string& out, const base::SYSTEMTIME& t, const uint8_t* r) const
{
    const std::string& sep = m_format.separator;
    const bool fine = m_format.fineVelocity;
    const int decimals = m_format.velocityScale < 0.0005 ? 4 : 3;
    Date(out, t, sep);
    out += '.';
    text::Int(out, ReadU16(r + 10), 3, 3);
    for (int off : {36, 38, 40}) {
        out += sep;
        text::Scaled(out, S16(r, off), decimals, 8, fine ? 4 : 3);
    }
    for (int off = 42; off <= 47; ++off) {
        out += sep;
        text::Int(out, r[off], 5);
    }
    out += '\n';
}

} // namespace datafiles
