/*
 * Builds two text blocks for a recording: the table of cell center distances and the list of wave
 * processing settings. GetCellDistanceText hands high resolution plans to GetBeamCellDistanceText,
 * which prints beam and vertical columns, and prints one vertical column for the others. Both
 * tables take their blanking, cell size and cell count from the plan through TableOf. The settings
 * block decodes words of the user configuration by their offsets. No state is kept between calls.
 */
#include "datafiles/ConversionTexts.h"

#include "base/TextFormat.h"
#include "datafiles/QzFile.h"
#include "instrument/BeamGeometry.h"

#include <cstdlib>

namespace datafiles {
namespace {

using base::FormatText;

const std::string kSeparator = std::string(69, '-') + "\n";

// A label left-aligned in its field, then the value and a line end.
std::string Row(const std::string& label, const std::string& value, size_t field = 38)
{
    std::string line = label;
    // A label longer than the field is kept whole, and the value then follows it without a gap.
    if (line.size() < field)
        line.resize(field, ' ');
    return line + value + "\n";
}

struct CellTable {
    double blankingCm, cellSizeM;
    int cells;
    bool zCell;
};

CellTable TableOf(const planning::CConfig& plan)
{
    return {plan[planning::kBlanking], plan[planning::kCellSize], plan[planning::kCells], plan[planning::kZCell] != 0};
}

const char* MethodName(unsigned code)
{
    static const char* const kNames[] = {"N/A", "PUV", "SUV", "MLM"};
    // Codes from 4 up share the last name, whereas SpectrumName answers "N/A" for them.
    return code < 4 ? kNames[code] : "MLM-AST";
}

const char* SpectrumName(unsigned code)
{
    static const char* const kNames[] = {"Pressure", "Velocity", "Optimized", "AST"};
    return code < 4 ? kNames[code] : "N/A";
}

} // namespace

bool IsHighResolutionPlan(const CQzFile& file)
{
    return file.m_bHeadVariant || file.plan[planning::kHeadVariant] != 0;
}

std::string GetCellDistanceText(const CQzFile& file)
{
    if (IsHighResolutionPlan(file))
        return GetBeamCellDistanceText(file);
    const CellTable t = TableOf(file.plan);
    std::string text = "\n\nCurrent profile cell center distance from head (m)\n" + kSeparator;
    const double angle = file.BeamAngle();
    // Blanking is held in cm, hence the 0.01. Multiplying by 20, rounding and multiplying by 0.05
    // puts the offset on a 5 cm grid: 0.37 m becomes 7.4, then 7, then 0.35 m.
    const double vb = planning::Round(instrument::BeamToVerticalAt(angle, t.blankingCm * 0.01) * 20) * 0.05;
    const double vc = instrument::BeamToVerticalAt(angle, t.cellSizeM);
    // With a zero cell the rows run from 0 to cells - 1, otherwise from 1 to cells: three cells
    // print 0, 1, 2 or 1, 2, 3. Row 0 is the head itself, so it takes no blanking.
    for (int k = t.zCell ? 0 : 1; k <= (t.zCell ? t.cells - 1 : t.cells); ++k)
        text += FormatText("%3d  %6.2f\n", k, k == 0 ? 0.0 : k * vc + vb);
    return text;
}

std::string GetBeamCellDistanceText(const CQzFile& file)
{
    const CellTable t = TableOf(file.plan);
    std::string text = "\n\nCurrent profile cell center distances from transducer head.\n"
                       "Distances are in meters at nominal speed of sound (1500 m/s).\n"
                       "       Beam    Vertical\n" +
                       kSeparator;
    const double b = t.blankingCm * 0.01;
    const double c = t.cellSizeM;
    // Blanking and cell size are converted separately, and the blanking is not put on the 5 cm
    // grid of the single-column table.
    const double vb = instrument::BeamToVerticalDigitsAt(file.BeamAngle(), 3, b);
    const double vc = instrument::BeamToVerticalDigitsAt(file.BeamAngle(), 3, c);
    for (int k = t.zCell ? 0 : 1; k <= (t.zCell ? t.cells - 1 : t.cells); ++k)
        text += k == 0 ? FormatText("%3d  %7.3f  %7.3f\n", 0, 0.0, 0.0)
                       : FormatText("%3d  %7.3f  %7.3f\n", k, k * c + b, k * vc + vb);
    return text;
}

double WaveLibraryVersion(const std::string& stored)
{
    std::string text = stored;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    if (text.empty())
        return 0;
    // One character is a major version alone.
    if (text.size() == 1)
        text += '.';
    // The second character is overwritten whatever it was, so "1,23" reads as 1.23, and a lone
    // "3", by now "3.", reads as 3.
    text[1] = '.';
    return std::strtod(text.c_str(), nullptr);
}

std::string GetWaveProcessingText(const CQzFile& file)
{
    const instrument::CQzConf& c = file.conf;
    const auto hz = [&](size_t offset) { return FormatText("%.2f Hz", c.GetUserWord(offset) * 0.001); };
    std::string beams;
    // Bit b stands for beam b + 1: a mask of 5 gives " 1 3".
    for (int b = 0; b < 4; ++b)
        if (c.GetUserWord(406) & (1 << b))
            beams += FormatText(" %d", b + 1);
    std::string text = "\n\nProcessing configuration\n" + kSeparator;
    text += Row("QzWaveBase Version", FormatText("%.2f", WaveLibraryVersion(c.GetLoggerFirmwareVersion())));
    text += Row("Processing method", MethodName(c.GetUserWord(384)));
    text += Row("Wave Coordinate System", "Beam");
    text += Row("Spectrum Selected", SpectrumName(c.GetUserWord(404)));
    text += Row("Wave Direction", c.GetUserWord(412) == 1 ? "From" : "To");
    // One column less, so that the first beam's digit stands where the values start.
    text += Row("Beams Included", beams, 37);
    text += Row("Number of Bins for Smoothing", FormatText("%d", c.GetUserWord(402)));
    text += Row("Start Frequency", hz(386));
    text += Row("End Frequency", hz(388));
    text += Row("Start Frequency AST", hz(390));
    text += Row("End Frequency AST", hz(392));
    text += Row("Frequency Step", hz(394));
    text += Row("Mounting Height", FormatText("%.2f m", c.GetUserWord(396) * 0.1));
    // Read as a signed word, since the offset can be negative: -155 prints as -15.50 deg.
    text += Row("Directional Offset", FormatText("%.2f deg", c.GetUserShort(398) * 0.1));
    text += Row("Pressure Offset", FormatText("%.2f dbar", c.GetUserShort(410) * 0.001));
    return text;
}

} // namespace datafiles
