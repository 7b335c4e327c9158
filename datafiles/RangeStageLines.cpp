// The lines of the single-beam instrument's velocity, range and stage
// records, of wave profilers' stage records and of probe checks.
#include "datafiles/FamilyLines.h"

#include "datafiles/ExportFileTypes.h"
#include "datafiles/FileType.h"
#include "datafiles/LineFields.h"
#include "datafiles/QzFile.h"
#include "instrument/BeamGeometry.h"

#include <algorithm>
#include <cmath>

namespace datafiles {
namespace {

using lines::Fields;

// The stage record's cell amplitudes, as many as its size word makes.
void CellAmplitudes(std::string& line, const std::string& sep, const Fields& r)
{
    // The field is read as a double that may not be finite. Such a value must not reach the
    // integer cast below, so no amplitudes are added.
    const double words = r.U16(2);
    if (!std::isfinite(words))
        return;
    // The size word counts 16-bit words, so 30 stands for 60 bytes. The amplitudes are laid out as
    // for a single beam.
    const int cells = instrument::CellsFromRecordSize(66, 2 * static_cast<int>(words), 1);
    for (int c = 0; c < cells; ++c)
        lines::Int(line, sep, r.U8(32 + static_cast<size_t>(c)), 5);
}

} // namespace

// Prints one line per record, cell by cell, each cell with its velocities for all beams and then
// its amplitudes. The record stores them beam by beam, so the loops read across its order.
std::string FormatMirloVelocityLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    const int beams = std::max(file.m_nBeams, 1);
    const int cells = std::max(file.m_nCells, 1);
    // The velocities take 2 * n bytes from byte 28 and the amplitudes follow. With 2 beams and 3
    // cells, n is 6 and the amplitudes start at byte 40; cell 2 of beam 1 has index 5, at bytes 38
    // and 45.
    const auto n = static_cast<size_t>(beams * cells);
    std::string line = lines::NewLine();
    lines::DateAndCodes(line, args.time, sep, r.U16(10), r.U8(19));
    lines::Fixed(line, sep, r.U16(14) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.U16(16) * 0.1, 6, 1);
    lines::Fixed(line, sep, r.S16(12) * 0.01, 6, 2);
    lines::Int(line, sep, r.U16(20), 5);
    lines::Int(line, sep, r.U16(22), 5);
    line += sep;
    for (int c = 0; c < cells; ++c) {
        const auto at = [&](int b) { return static_cast<size_t>(b * cells + c); };
        for (int b = 0; b < beams; ++b)
            lines::Fixed(line, sep, r.S16(28 + 2 * at(b)) * 0.001, 8, 3);
        for (int b = 0; b < beams; ++b)
            lines::Int(line, sep, r.U8(28 + 2 * n + at(b)), 5);
    }
    line += '\n';
    return line;
}

// Gives the line of one beam, args.beam; the dispatch calls for it once per beam with the same
// record.
std::string FormatRangeLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    std::string line = lines::NewLine();
    lines::Date(line, args.time, sep);
    lines::Fixed(line, sep, r.U16(12) * 0.001, 7, 3);
    // These four bytes are printed whichever beam the line is for, so the beams' files agree in
    // their leading columns.
    for (size_t b = 0; b < 4; ++b)
        lines::Int(line, sep, r.U8(14 + b), 5);
    // The beams' cells lie one after another from byte 32: with 20 cells, beam 2 starts at byte
    // 72.
    for (int c = 0; c < args.cells; ++c)
        lines::Int(line, sep, r.U8(32 + static_cast<size_t>(args.cells * args.beam + c)), 5);
    line += '\n';
    return line;
}

std::string FormatStageLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    std::string line = lines::NewLine();
    // The first column takes no separator; each later one brings its own.
    lines::Fixed(line, r.U16(4) * 0.001, 7, 3);
    lines::Fixed(line, sep, r.S16(6) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.S16(8) * 0.1, 5, 1);
    lines::Fixed(line, sep, r.U16(10) * 0.001, 7, 3);
    lines::Fixed(line, sep, r.S16(12) * 0.001, 7, 3);
    lines::Int(line, sep, r.U16(14), 5);
    lines::Fixed(line, sep, r.S16(18) * 0.001, 7, 3);
    lines::Int(line, sep, r.U16(20), 5);
    // Word 16 is printed after word 20, so the columns must not be sorted by offset.
    lines::Fixed(line, sep, r.U16(16) * 0.1, 6, 1);
    for (size_t at = 22; at <= 30; at += 2)
        lines::Int(line, sep, r.S16(at), 5);
    CellAmplitudes(line, sep, r);
    line += '\n';
    return line;
}

std::string FormatBurstStageLine(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    // Added to the three distances below, after they are scaled: 2500 with an offset of 0.15
    // prints as 2.650.
    const double offset = file.m_waveData.m_distanceOffset;
    std::string line = lines::NewLine();
    lines::Int(line, args.burst, 5);
    lines::Int(line, sep, args.sample, 5);
    lines::Fixed(line, sep, r.U16(10) * 0.001 + offset, 7, 3);
    lines::Fixed(line, sep, r.U16(12) * 0.001 + offset, 7, 3);
    lines::Fixed(line, sep, r.U16(18) * 0.001 + offset, 7, 3);
    lines::Int(line, sep, r.U16(14), 5);
    // A constant 0 holds this column's place.
    lines::Int(line, sep, 0, 5);
    for (size_t at : {22, 24, 26})
        lines::Fixed(line, sep, r.S16(at) * 0.001, 8, 3);
    for (size_t at : {6, 7, 8})
        lines::Int(line, sep, r.U8(at), 5);
    CellAmplitudes(line, sep, r);
    line += '\n';
    return line;
}

// Writes one row per sample with its number, its distance and each beam's amplitude. The result is
// empty when the record holds no samples.
std::string FormatProbeCheckLines(const CQzFile& file, const LineArgs& args)
{
    const Fields r(args.record, args.size);
    const std::string& sep = file.m_strBlank;
    const bool laboratory = file.m_nFileType == kTypeLabVelocimeter;
    // The two layouts differ in where the samples begin and in how the number of beams is found.
    const size_t start = laboratory ? 14 : 8;
    const int beams = laboratory ? 4 : std::max<int>(file.plan[planning::kBeams], 1);
    const double named = r.U16(4);
    const int perBeam = std::isfinite(named) ? static_cast<int>(named) : 0;
    // The samples of every beam, as far as the record holds them.
    const int held = r.Size() > start ? static_cast<int>((r.Size() - start) / static_cast<size_t>(beams)) : 0;
    const int samples = std::min(perBeam, held);
    const bool everySample = file.m_nExportFileTypes & kExportOption;
    std::string text;
    for (int i = 0; i < samples; ++i) {
        const double distance = instrument::RangeFromSampleIndex(i, file.VelocimeterSoundSpeed());
        // Written as a negation so that a distance that is not a number is left out too. Rows keep
        // their sample number, so if the first three are left out the list starts at 4.
        if (!everySample && !(distance > 0))
            continue;
        text::Int(text, i + 1, 5);
        lines::Fixed(text, sep, distance, 8, 2);
        // Each beam's samples lie together: with 200 per beam and a start at 8, sample index 5 of
        // beam 2 is byte 413.
        for (int b = 0; b < beams; ++b)
            lines::Int(text, sep, r.U8(start + static_cast<size_t>(b * perBeam + i)), 5);
        text += '\n';
    }
    return text;
}

} // namespace datafiles
