/*
 * Builds the text summary of one run and writes it to an output that the caller has opened.
 * WriteSummaryHeader wraps the run's CQzFile in a SummaryHeader, whose Build gathers the text in
 * one string: path and statistics first, then the user, hardware and head sections, each only if
 * its block was found in the file. The user section starts with rows for the instrument family and
 * goes on with the common rows and a dump of raw configuration words. Unless only a header is
 * wanted, WriteSummaryHeader then appends the texts that go with converted data.
 */
#include "datafiles/ConversionTexts.h"

#include "base/TextFormat.h"
#include "datafiles/FileType.h"
#include "datafiles/OutputFile.h"
#include "datafiles/QzFile.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"

#include <cinttypes>
#include <cmath>

namespace datafiles {
namespace {

using base::FormatText;
using namespace planning;

// The parentheses matter: with braces the string would take 69 and '-' as two characters instead
// of making 69 dashes.
const std::string kSeparator(69, '-');
// Has to stay as wide as the column that Label pads to, or continued values no longer line up
// under the first one.
const std::string kBlankLabel(38, ' ');

// Pads a label to the 38 columns where values begin. "Diagnostics - Number of samples" has 31
// characters and gets 7 blanks.
std::string Label(const std::string& label)
{
    std::string field = label;
    // The test keeps a longer label whole, since resize alone would cut it. Its value then follows
    // with no blank between them, so new labels should stay below 38 characters.
    if (field.size() < 38)
        field.resize(38, ' ');
    return field;
}

// The codes run from strong to weak: 0 is the highest level and 3 the lowest. A code outside 0 to
// 3 also reads as HIGH.
const char* PowerLevel(int code)
{
    switch (code) {
    case 3:
        return "LOW";
    case 2:
        return "LOW+";
    case 1:
        return "HIGH-";
    default:
        return "HIGH";
    }
}

const char* Enabled(bool on)
{
    return on ? "ENABLED" : "DISABLED";
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

const char* YesNo(bool on)
{
    return on ? "YES" : "NO";
}

// The same code means a different range in the two tables, so the file type has to be checked
// first: code 1 is 2.5 m/s for the lab velocimeter and 4.0 m/s otherwise.
double NominalVelocityRange(int type, int code)
{
    if (type == kTypeLabVelocimeter) {
        switch (code) {
        case 0:
            return 4.0;
        case 1:
            return 2.5;
        case 2:
            return 1.0;
        case 4:
            return 0.1;
        case 5:
            return 0.03;
        // Code 3 has no case of its own here and gets its 0.3 from the default, together with
        // unknown codes.
        default:
            return 0.3;
        }
    }
    switch (code) {
    case 0:
        return 7.0;
    case 1:
        return 4.0;
    case 2:
        return 2.0;
    case 3:
        return 1.0;
    case 5:
        return 0.1;
    case 6:
        // The smallest range in either table, and the reason why the callers print two decimals:
        // one decimal would show it as 0.0.
        return 0.01;
    default:
        return 0.3;
    }
}

double AnalogOutputRange(int code)
{
    switch (code) {
    case 0:
        return 7.0;
    case 1:
        return 2.5;
    case 2:
        return 1.0;
    // Code 3 and unknown codes share this range.
    default:
        return 0.3;
    }
}

// An OLE date in the user's locale; N/A when it is not valid or forms no date.
std::string DateText(double date, bool valid)
{
    base::SYSTEMTIME t{};
    // The tests run from left to right, so a conversion is tried only for a date that is marked
    // valid and is not zero. Zero is the OLE epoch, 30 December 1899, and stands here for a
    // missing time.
    if (!valid || date == 0 || !base::OleDateToSystemTime(date, t))
        return "N/A";
    return base::FormatLocaleDateTime(t);
}

// The ".hdr" summary of one run, built line by line.
class SummaryHeader {
public:
    // Keeps a reference to the file, not a copy, so the file must outlive this object.
    SummaryHeader(const CQzFile& file, ExportFileTypes bits) : m_file(file), m_bits(bits) {}
    std::string Build();

private:
    void Row(const std::string& label, const std::string& value) { m_text += Label(label) + value + "\n"; }
    void Continuation(const std::string& value) { m_text += kBlankLabel + value + "\n"; }
    // The text before a heading ends with a newline, so the leading one here gives an empty line
    // between sections.
    void Heading(const char* title) { m_text += std::string("\n") + title + "\n" + kSeparator + "\n"; }
    // The result has the field's own type, so the format at each call has to suit it: %d for whole
    // numbers, %lf for floating point ones.
    template <class T> T Plan(Field<T> field) const { return m_file.plan[field]; }
    // Offsets count bytes, so neighbouring words are 2 apart.
    uint16_t User(size_t offset) const { return m_file.conf.GetUserWord(offset); }
    // Reads a single byte, for settings that are kept as bits or byte codes.
    uint8_t UserByte(size_t offset) const { return m_file.conf.User()[offset]; }
    bool HighResolution() const { return IsHighResolutionPlan(m_file); }
    bool ZCell() const { return Plan(kZCell) != 0; }
    // Converts a distance along the slanted beam to a vertical one with this run's beam angle. The
    // unit stays as passed in, so callers scale before or after the call.
    double Vertical(double alongBeam) const { return instrument::BeamToVerticalAt(m_file.BeamAngle(), alongBeam); }
    double Vertical3(double alongBeam) const
    {
        return instrument::BeamToVerticalDigitsAt(m_file.BeamAngle(), 3, alongBeam);
    }

    void Statistics();
    void SinglePointSetup();
    void VelocimeterSetup();
    void LabVelocimeterSetup();
    void SyncInputAndAnalogOutputRows();
    void MirloSetup();
    void ProfilerSetup();
    void DiagnosticsRows();
    void BurstRows(bool on);
    void WaveRows();
    void CommonSetup();
    void CommentRows();
    void UserSystemDump();
    void HardwareLines();
    void HeadLines();
    void MatrixRows(const char* label, size_t offset, int size, double divisor);
    void WordRows(const char* label, std::initializer_list<std::pair<size_t, int>> runs);

    const CQzFile& m_file;
    ExportFileTypes m_bits;
    std::string m_text;
};

// Starts the text afresh by assignment; every later step only appends, so the order of the calls
// is the order in the output.
std::string SummaryHeader::Build()
{
    m_text = "[" + m_file.Path() + "]\n" + kSeparator + "\n";
    Statistics();
    const int type = m_file.m_nFileType;
    // The rows of this section read the plan and the user block, so they are left out when the
    // file had none.
    if (m_file.m_bUserFound) {
        Heading("User setup");
        switch (type) {
        case kTypeSinglePoint:
            SinglePointSetup();
            break;
        case kTypeVelocimeter:
            VelocimeterSetup();
            break;
        case kTypeLabVelocimeter:
            LabVelocimeterSetup();
            break;
        case kTypeMirlo:
            MirloSetup();
            break;
        // Takes the profiler, wave profiler and long range types, and any type without a case
        // above.
        default:
            ProfilerSetup();
            break;
        }
        CommonSetup();
        UserSystemDump();
    }
    if (m_file.m_bHardwareFound) {
        Heading("Hardware configuration");
        HardwareLines();
    }
    if (m_file.m_bHeadFound) {
        Heading("Head configuration");
        HeadLines();
    }
    return m_text;
}

void SummaryHeader::Statistics()
{
    // N/A keeps a run whose data was not counted apart from a run that really has 0 measurements.
    if (IsHeaderOnly(m_bits)) {
        Row("Number of measurements", "N/A");
        Row("Number of checksum errors", "N/A");
    } else {
        Row("Number of measurements", FormatText("%d", m_file.m_nMeasurements));
        // A velocimeter reports velocity and sensor checksum errors apart, so the general counter
        // is labelled as the velocity one here.
        if (m_file.m_nFileType == kTypeVelocimeter) {
            Row("Number of velocity checksum errors", FormatText("%d", m_file.m_nChecksumErrors));
            Row("Number of sensor checksum errors", FormatText("%d", m_file.m_nSensorChecksumErrors));
            Row("Number of data gaps", FormatText("%d", m_file.m_nDataGaps));
        } else {
            Row("Number of checksum errors", FormatText("%d", m_file.m_nChecksumErrors));
        }
    }
    double first = 0;
    double last = 0;
    // One flag covers both ends of the span: if it is false, both rows show N/A whatever the two
    // dates hold.
    const bool valid = m_file.ConvertedSpan(first, last);
    Row("Time of first measurement", DateText(first, valid));
    Row("Time of last measurement", DateText(last, valid));
}

void SummaryHeader::DiagnosticsRows()
{
    Row("Diagnostics measurements", Enabled(Plan(kDiagnostics) != 0));
    // The same double word is printed by WaveRows as the wave interval and by UserSystemDump as
    // System22.
    Row("Diagnostics - Interval", FormatText("%u sec", m_file.conf.GetUserDword(54)));
}

void SummaryHeader::SinglePointSetup()
{
    // Both conditions must hold: the word at 12 counts as 4 Hz only for instrument type 0.
    const bool fast = m_file.conf.GetInstrumentType() == 0 && User(12) == 128;
    Row("Measurement interval", FormatText("%d sec", Plan(kProfileInterval)));
    Row("Sampling rate", fast ? "4 Hz" : "NORMAL");
    Row("Average interval", FormatText("%d sec", Plan(kAverageInterval)));
    Row("Measurement load", FormatText("%d %%", Plan(kLoad)));
    // The plan holds centimetres. Rounding to a whole centimetre comes before the change to
    // metres: 150.4 becomes 150 and prints as 1.50 m.
    Row("Transmit pulse length", FormatText("%.2lf m", Round(Plan(kT1Dist)) * 0.01));
    Row("Blanking distance", FormatText("%.2lf m", Plan(kBlanking) * 0.01));
    Row("Compass update rate", FormatText("%d sec", Plan(kCompassRate)));
    DiagnosticsRows();
    Row("Diagnostics - Number of samples", FormatText("%d", Plan(kDiagSamples)));
    // The cast shows the stored 16 bits as a signed number, so 65535 prints as -1. This family
    // prints the field as a cell number, while MirloSetup prints it as a number of beams.
    Row("Diagnostics - Cell number", FormatText("%d", static_cast<int16_t>(Plan(kDiagBeams))));
    Row("Diagnostics - Number of pings", FormatText("%d", static_cast<int16_t>(Plan(kDiagPings))));
}

void SummaryHeader::VelocimeterSetup()
{
    // For this family the field is a divisor for the sampling rate, not a time in seconds. The
    // division below is in whole numbers: 8 gives 64 Hz, and 3 gives 170 Hz with the rest dropped.
    const int average = Plan(kAverageInterval);
    // Without bursts the interval and the sample count have no meaning, so the two burst rows show
    // CONTINUOUS and N/A in place of the plan's values.
    const bool bursts = User(452) != 0;
    const uint8_t mode = UserByte(58);
    // A zero word gives no rate rather than a division by zero.
    Row("Sampling rate", average ? FormatText("%d Hz", 512 / average) : "N/A");
    Row("Nominal velocity range",
        FormatText("%.2lf m/s", NominalVelocityRange(m_file.m_nFileType, Plan(kVelocityRange))));
    Row("Burst interval", bursts ? FormatText("%d sec", Plan(kProfileInterval)) : "CONTINUOUS");
    Row("Samples per burst", bursts ? FormatText("%d", Plan(kSamplesPerBurst)) : "N/A");
    // Goes from centimetres to millimetres and rounds to a tenth on the way: 1.494 becomes 149.4,
    // then 149, and prints as 14.9 mm.
    Row("Sampling volume", FormatText("%.1lf mm", Round(Plan(kSamplingVolume) * 100) * 0.1));
    Row("Measurement load", FormatText("%d %%", Plan(kLoad)));
    Row("Transmit length", FormatText("%.1lf mm", Round(Plan(kT1Dist) * 100) * 0.1));
    Row("Receive length", FormatText("%.2lf m", Round(Plan(kT3Dist)) * 0.01));
    Row("Output sync", Plan(kVelOption1158) != 0 ? "OTHER SENSOR" : "STAVIK");
    SyncInputAndAnalogOutputRows();
    // These codes belong to the velocimeter alone. CommonSetup has a lambda of the same name that
    // reads 1 as STANDARD and 2 as WAVE.
    const auto input = [](int code) { return code == 2 ? "FAST" : (code == 1 ? "SLOW" : "NONE"); };
    Row("Analog input 1", input(Plan(kAnalogIn1)));
    Row("Analog input 2", input(Plan(kAnalogIn2)));
    Row("Power output", Enabled(Plan(kAnalogPower) == 1));
    // The mode byte carries independent flags: 0x08 selects the format, 0x10 the velocity scaling
    // and 0x40 the IMU mode.
    Row("Output format", (mode & 0x08) ? "ADV" : "STAVIK");
    Row("Velocity scaling", (mode & 0x10) ? "0.1 mm" : "1 mm");
    Row("IMU mode", OnOff(mode & 0x40));
    const uint8_t imu = UserByte(24);
    // Three values are tested, and any other byte prints as the last name.
    Row("IMU data type", imu == 0xD3 ? "AHRSD3" : (imu == 0xD2 ? "AHRSD2" : (imu == 0xC3 ? "AHRSC3" : "AHRSCC")));
    Row("IMU Mag digital filter size", FormatText("%d", Plan(kByteOption1262)));
    Row("IMU Gyro/Accel digital filter size", FormatText("%d", Plan(kByteOption1266)));
}

// Shared by both velocimeter families. The input sync rows appear only for options that are set,
// so there may be none.
void SummaryHeader::SyncInputAndAnalogOutputRows()
{
    if (Plan(kVelOption1162) != 0)
        Row("Input sync", "START ON SYNC");
    if (Plan(kVelOption1166) != 0)
        Row("Input sync", "SAMPLE ON SYNC");
    // Only mode 1 counts as enabled, and the range row is left out otherwise.
    if (Plan(kAnalogOutMode) == 1) {
        Row("Analog output", "ENABLED");
        Row("Analog output range", FormatText("%.1lf m/s", AnalogOutputRange(Plan(kAnalogOutRange))));
    } else {
        Row("Analog output", "DISABLED");
    }
}

void SummaryHeader::LabVelocimeterSetup()
{
    const int average = Plan(kAverageInterval);
    // The division is done in floating point and then rounded, unlike in VelocimeterSetup: 300
    // gives 166.67 and prints as 167 Hz. A zero word prints N/A and is not divided by.
    Row("Sampling rate", average ? FormatText("%d Hz", static_cast<int>(Round(50000.0 / average))) : "N/A");
    Row("Nominal velocity range",
        FormatText("%.2lf m/s", NominalVelocityRange(m_file.m_nFileType, Plan(kVelocityRange))));
    Row("Probe type", Plan(kExtendedRangePulse) != 0 ? "FIELD" : "STANDARD");
    Row("Transmit length", FormatText("%.1lf mm", Round(Plan(kT1Dist) * 100) * 0.1));
    Row("Sampling volume", FormatText("%.1lf mm", Round(Plan(kSamplingVolume) * 100) * 0.1));
    Row("Output sync", Plan(kVelOption1158) != 0 ? "OTHER SENSOR" : "DORVANEL");
    if (Plan(kLabOption1234) != 0)
        Row("Output sync", "MASTER");
    SyncInputAndAnalogOutputRows();
    Row("Velocity scaling", (UserByte(58) & 0x10) ? "0.1 mm" : "1 mm");
}

void SummaryHeader::MirloSetup()
{
    Row("Measurement interval", FormatText("%d sec", Plan(kProfileInterval)));
    Row("Average interval", FormatText("%d sec", Plan(kAverageInterval)));
    // The cell size is in metres along the beam. The vertical size is cut, not rounded, to whole
    // centimetres, so 49.9 prints as 49.
    Row("Cell size", FormatText("%d cm", static_cast<int>(std::trunc(Vertical(Plan(kCellSize)) * 100))));
    // Multiplying by 20, rounding and multiplying by 0.05 gives the nearest 5 cm: 0.47 m becomes
    // 9.4, then 9, and prints as 0.45 m.
    Row("Blanking distance", FormatText("%.2lf m", Round(Vertical(Plan(kBlanking) * 0.01) * 20) * 0.05));
    Row("Measurement load", FormatText("%d %%", Plan(kLoad)));
    DiagnosticsRows();
    // In this family the field holds seconds, whereas SinglePointSetup prints it as a number of
    // samples.
    Row("Diagnostics - Average interval", FormatText("%d sec", Plan(kDiagSamples)));
    Row("Diagnostics - Number of beams", FormatText("%d", static_cast<int16_t>(Plan(kDiagBeams))));
    Row("Diagnostics - Number of pings", FormatText("%d", static_cast<int16_t>(Plan(kDiagPings))));
    // The stage rows reuse plan fields that serve other families for waves: WaveRows prints this
    // same field as its wave measurements switch.
    Row("Stage measurements", Enabled(Plan(kWaveBursts) != 0));
    Row("Stage - Powerlevel", PowerLevel(Plan(kRangeClass)));
    Row("Stage - Offset", FormatText("%.2lf m", Plan(kType4Value2)));
    Row("Stage - Average interval", FormatText("%d sec", Plan(kType4Param1)));
    Row("Stage - Quality threshold", FormatText("%d", Plan(kType4Param2)));
    Row("Stage - Number of pings", FormatText("%d", static_cast<int16_t>(Plan(kSetT4))));
}

void SummaryHeader::BurstRows(bool on)
{
    // The same three labels are written with and without bursts, so a reader of the summary finds
    // them in either case.
    if (!on) {
        Row("Burst sampling", "OFF");
        Row("Samples per burst", "N/A");
        Row("Sampling rate", "N/A");
        return;
    }
    static constexpr int kRates[] = {1, 2, 4, 8, 16, 32, 64};
    const int code = Plan(kRateSetting);
    Row("Burst sampling", "ON");
    Row("Samples per burst", FormatText("%d", Plan(kSamplesPerBurst)));
    // The range test guards the table index. Code 3 gives 8 Hz and code 6 gives 64 Hz, while 0 and
    // codes out of range give 1 Hz.
    Row("Sampling rate", FormatText("%d Hz", code >= 1 && code <= 6 ? kRates[code] : 1));
}

// Picks one of three layouts, then adds the rows that depend on the type. The lambdas hold rows
// that more than one layout needs, since the order of the rows differs between layouts.
void SummaryHeader::ProfilerSetup()
{
    const int type = m_file.m_nFileType;
    const auto cellsRow = [&] { Row("Number of cells", FormatText("%d", Plan(kCells))); };
    const auto averageRow = [&] { Row("Average interval", FormatText("%d sec", Plan(kAverageInterval))); };
    // Goes through the three digit conversion and shows whole millimetres, with any fraction
    // dropped.
    const auto millimetreCells = [&] {
        Row("Cell size", FormatText("%d mm", static_cast<int>(std::trunc(Vertical3(Plan(kCellSize)) * 1000))));
    };
    const auto fineBlanking = [&] {
        Row("Blanking distance", FormatText("%.3lf m", Vertical3(Plan(kBlanking) * 0.01)));
    };
    // Takes centimetres along the beam and gives vertical metres to the nearest 5 cm: a vertical
    // 0.48 m becomes 9.6, then 10, and prints as 0.50 m.
    const auto fiveCentimetres = [&](double alongBeamCm) {
        return FormatText("%.2lf m", Round(Vertical(alongBeamCm * 0.01) * 20) * 0.05);
    };
    // Tested before the second generation flag, so a plan that has both gets the high resolution
    // layout.
    if (HighResolution()) {
        Row("Measurement/Burst interval", FormatText("%d sec", Plan(kProfileInterval)));
        millimetreCells();
        // Each orientation is described by a different quantity: distance to the bottom for 0,
        // distance to the surface for 1, and the requested velocity range for any other value.
        const int orientation = Plan(kRangeMode);
        if (orientation == 0) {
            Row("Orientation", "DOWNLOOKING");
            Row("Distance to bottom", FormatText("%.2lf m", Plan(kVel2016)));
        } else if (orientation == 1) {
            Row("Orientation", "UPLOOKING SHALLOW WATER");
            Row("Distance to surface", FormatText("%.2lf m", Plan(kVel2024)));
        } else {
            Row("Orientation", "UPLOOKING DEEP WATER");
            Row("Requested velocity range", FormatText("%.2lf m/s", Plan(kRequestedVelRange)));
        }
        Row("Extended velocity range", OnOff(Plan(kExtendedVelRange) != 0));
        Row("Pulse distance (Lag1)", FormatText("%.2lf m", Vertical(Plan(kLagRange))));
        // The factor doubles the distance of one lag unit below this frequency. With k = 1 a unit
        // is 0.00675 m along the beam, with k = 2 it is 0.0135 m, so a lag of 100 is 0.675 m or
        // 1.35 m before the vertical conversion.
        const int k = Plan(kFrequency) < 1010000 ? 2 : 1;
        Row("Pulse distance (Lag2)", FormatText("%.2lf m", Vertical(Plan(kLag2) * 750.0 * 216.0 * k / 24000000.0)));
        Row("Profile range", FormatText("%.2lf m", Plan(kProfileRange)));
        Row("Horizontal velocity range", FormatText("%.2lf m/s", Plan(kVelPrecision2)));
        Row("Vertical velocity range", FormatText("%.2lf m/s", Plan(kVelPrecision1)));
        cellsRow();
        averageRow();
        fineBlanking();
        Row("Measurement load", FormatText("%d %%", static_cast<int16_t>(Plan(kLoadCopy))));
        BurstRows(Plan(kBurst) != 0);
    } else if (Plan(kSecondGenFormat) != 0) {
        Row("Measurement/Burst interval", FormatText("%d sec", Plan(kProfileInterval)));
        cellsRow();
        millimetreCells();
        fineBlanking();
        averageRow();
        Row("Measurement load", FormatText("%d %%", Plan(kLoad)));
        // Either bit turns the burst rows on. The high resolution layout asks the plan's burst
        // field instead.
        BurstRows((UserByte(466) & 0x08) || (UserByte(466) & 0x20));
    } else {
        Row("Profile interval", FormatText("%d sec", Plan(kProfileInterval)));
        cellsRow();
        Row("Cell size", FormatText("%d cm", static_cast<int>(std::trunc(Vertical(Plan(kCellSize)) * 100))));
        averageRow();
        Row("Measurement load", FormatText("%d %%", Plan(kLoad)));
        Row("Transmit pulse length", fiveCentimetres(Plan(kT1Dist)));
        Row("Blanking distance", fiveCentimetres(Plan(kBlanking)));
        // The Z-cell distances are printed without the beam conversion that the other cells get.
        // The cell size is in metres and is cut to whole centimetres; the blanking is in
        // centimetres.
        if (ZCell()) {
            Row("Z-cell - Cell size", FormatText("%d cm", static_cast<int>(std::trunc(Plan(kZCellSize) * 100))));
            Row("Z-cell - Blanking distance", FormatText("%.2lf m", Round(Plan(kZBlanking)) * 0.01));
            Row("Z-cell - Powerlevel", PowerLevel(Plan(kZCellPower)));
        }
    }
    Row("Compass update rate", FormatText("%d sec", Plan(kCompassRate)));

    if (type == kTypeLongRange) {
        if (Plan(kScheduleOn) != 0) {
            // Day comes before month, and each date is followed by its interval: 1 April with 600
            // and 30 September with 3600 print as "01/04:600 - 30/09:3600 sec".
            base::SYSTEMTIME from{};
            base::SYSTEMTIME to{};
            // A season whose dates do not convert has nothing to show.
            if (base::OleDateToSystemTime(Plan(kScheduleStart), from) &&
                base::OleDateToSystemTime(Plan(kScheduleEnd), to))
                Row("Seasonal sampling",
                    FormatText("%2.2d/%2.2d:%d - %2.2d/%2.2d:%d sec", from.wDay, from.wMonth, Plan(kScheduleInInterval),
                               to.wDay, to.wMonth, Plan(kScheduleOutInterval)));
            else
                Row("Seasonal sampling", "N/A");
        } else {
            Row("Seasonal sampling", "DISABLED");
        }
    } else if ((type == kTypeProfiler || type == kTypeWaveProfiler) && !HighResolution()) {
        WaveRows();
    }
}

void SummaryHeader::WaveRows()
{
    const int type = m_file.m_nFileType;
    const bool secondGen = Plan(kSecondGenFormat) != 0;
    // Only the plain profiler has this row; it also leaves the method early, after its cell size.
    if (type == kTypeProfiler)
        Row("Distance measurements", Enabled(Plan(kDistanceMeasurement) != 0));
    Row("Wave measurements", Enabled(Plan(kWaveBursts) != 0));
    Row("Wave - Powerlevel", PowerLevel(Plan(kWavePowerLevel)));
    Row("Wave - Interval", FormatText("%u sec", m_file.conf.GetUserDword(54)));
    Row("Wave - Number of samples", FormatText("%d", User(446)));
    // The first rule that fits decides: a second generation plan states its rate directly, setting
    // 1 means 2 Hz, and a wave profiler below 410000 falls to 0.75 Hz. At 400000 with setting 0 it
    // shows 0.75 Hz, but with setting 1 it shows 2 Hz.
    std::string rate = "1 Hz";
    if (secondGen)
        rate = FormatText("%d Hz", Plan(kWaveRateSent));
    else if (Plan(kWaveRate) == 1)
        rate = "2 Hz";
    else if (type == kTypeWaveProfiler && Plan(kFrequency) < 410000)
        rate = "0.75 Hz";
    Row("Wave - Sampling rate", rate);
    if (type == kTypeProfiler) {
        Row("Wave - Cell size", FormatText("%.2lf m", Plan(kWaveCellSize)));
        return;
    }
    const bool surfaceTrack = m_file.conf.HasSurfaceTracking();
    // Cell and window rows are shown only for placement 0. With surface tracking the window rows
    // take the place of the cell position.
    if (Plan(kWavePlacement) == 0) {
        Row("Wave - Cell size", FormatText("%.2lf m", Plan(kWaveCellSize)));
        if (surfaceTrack) {
            Row("Wave - AST window start", FormatText("%.2lf m", Plan(kAstWindowStart)));
            Row("Wave - AST window size", FormatText("%.2lf m", Plan(kWaveWindowSize)));
            Row("Wave - AST find first peak", Enabled(Plan(kWaveWindowMode) != 0));
            Row("Wave - AST threshold", FormatText("%d", Plan(kAstPercent)));
        } else {
            Row("Wave - Cell position", FormatText("%.2lf m", Plan(kWaveBlanking) * 0.01));
        }
    }
    // Does not depend on the placement, so these two rows can appear without the window rows
    // above.
    if (surfaceTrack) {
        Row("Wave - SUV data collection", Enabled(Plan(kWaveAst) != 0));
        Row("Wave - Ice data collection", Enabled(Plan(kWaveMethod) != 0));
    }
    // The details of onboard processing appear only when it is on; otherwise a single DISABLED row
    // stands for them.
    if (Plan(kOnboardWave) != 0) {
        Row("Onboard wave processing", "ENABLED");
        Row("Distance from bottom", FormatText("%.2lf m", Plan(kWp1438)));
        Row("Band separation frequency", FormatText("%.2lf Hz", Plan(kWp1446)));
        Row("Wave parameters", Enabled(Plan(kWpOut1458) != 0));
        Row("Wave band parameters", Enabled(Plan(kWpOut1462) != 0));
        Row("Energy density spectra", Enabled(Plan(kWpOut1466) != 0));
        Row("Fourier coefficients", Enabled(Plan(kWpOut1470) != 0));
        Row("Serial output", Enabled(Plan(kWpOut1474) != 0));
        Row("Output format", Plan(kWp1482) != 0 ? "NMEA" : "BINARY");
    } else {
        Row("Onboard wave processing", "DISABLED");
    }
}

void SummaryHeader::CommonSetup()
{
    const int type = m_file.m_nFileType;
    const bool velocimeter = type == kTypeVelocimeter || type == kTypeLabVelocimeter;
    const auto input = [](int code) { return code == 1 ? "STANDARD" : (code == 2 ? "WAVE" : "NONE"); };
    // Velocimeters have printed their analog inputs and power output already, with other texts, so
    // they skip this block.
    if (!velocimeter) {
        Row("Analog input 1", input(Plan(kAnalogIn1)));
        if (type == kTypeSinglePoint) {
            Row("Raw magnetometer output", OnOff(Plan(kRawMagnetometer) == 1));
            const int second = Plan(kAnalogIn2);
            // Code 1 has two meanings on this input, and the serial CT field tells them apart.
            Row("External input 2",
                second == 1 ? (Plan(kSerialCt) == 1 ? "SERIAL CT" : "STANDARD") : (second == 2 ? "WAVE" : "NONE"));
            Row("External input 3", Plan(kSlowSampling) == 1 ? "MARSENTO MS5" : "NONE");
        } else {
            Row("Analog input 2", input(Plan(kAnalogIn2)));
        }
        Row("Power output", Enabled(Plan(kAnalogPower) == 1));
        if (type == kTypeLongRange)
            Row("Delayed start", Plan(kSchedule2076) != 0 ? FormatText("%d sec", Plan(kSchedule2080)) : "DISABLED");
    }

    if (type == kTypeLabVelocimeter) {
        // Levels count in pairs here, and the option moves each pair up: 2 and 3 go from LOW to
        // HIGH-, 0 and 1 from LOW+ to HIGH. A level outside 0 to 3 reads as HIGH with or without
        // the option.
        const int level = Plan(kPowerLevel);
        const bool option = Plan(kLabOption1238) != 0;
        const bool low = level == 2 || level == 3;
        const bool lowPlus = level == 0 || level == 1;
        Row("Powerlevel", !option && low ? "LOW" : (!option && lowPlus ? "LOW+" : (option && low ? "HIGH-" : "HIGH")));
    } else if (HighResolution()) {
        Row("Powerlevel first ping", PowerLevel(Plan(kPowerLevel)));
        // A high resolution plan uses the Z-cell power field for its second ping.
        Row("Powerlevel ping 2", PowerLevel(Plan(kZCellPower)));
    } else {
        Row("Powerlevel", PowerLevel(Plan(kPowerLevel)));
    }
    const int coordinates = Plan(kCoordinates);
    Row("Coordinate system", coordinates == 0 ? "ENU" : (coordinates == 1 ? "XYZ" : "BEAM"));
    if (Plan(kSoundSpeedFixed) == 1)
        Row("Sound speed (user specified)",
            FormatText("%d m/s", static_cast<int>(std::trunc(static_cast<double>(Plan(kSoundSpeed))))));
    else
        Row("Sound speed", "MEASURED");
    // A zero version word makes the salinity N/A too, not just the version row further down.
    const unsigned version = User(72);
    Row("Salinity", version ? FormatText("%.1lf ppt", Plan(kSalinity)) : "N/A");
    if (type != kTypeLabVelocimeter && !HighResolution())
        Row("Distance between pings", FormatText("%.2lf m", Round(Plan(kT4Dist)) * 0.01));
    Row("Number of beams", FormatText("%d", Plan(kBeams)));
    if (!velocimeter)
        Row("Number of pings per burst", FormatText("%d", static_cast<int16_t>(Plan(kPings))));
    // The version is packed in decimal digits, two each for the last two parts: 10305 prints as
    // 1.03.05.
    Row("Software version",
        version ? FormatText("%u.%2.2u.%2.2u", version / 10000, (version % 10000) / 100, version % 100) : "N/A");
    // The rows from here on, from the deployment name to the comments, are not written for the lab
    // velocimeter.
    if (type == kTypeLabVelocimeter)
        return;
    Row("Deployment name", m_file.conf.GetDeploymentName());
    Row("Wrap mode", OnOff(Plan(kWrapMode) == 1));
    if ((type == kTypeSinglePoint || type == kTypeProfiler) && m_file.conf.HasInductiveModem()) {
        // One word carries all the modem flags: 0x200 for enabled, 0x400 for low power and 0x800
        // for the ASCII format.
        const uint16_t modem = User(68);
        Row("Inductive modem (IMM)", Enabled(modem & 0x200));
        Row("IMM Device ID", FormatText("%d", User(382)));
        Row("IMM Transmit power level", (modem & 0x400) ? "LOW" : "HIGH");
        Row("IMM Data format", (modem & 0x800) ? "ASCII" : "BINARY");
    }
    // There is no separate validity flag for this clock, so N/A appears only when the date is zero
    // or does not convert.
    Row("Deployment time", DateText(instrument::BcdClockToDate(&m_file.conf.User()[48]), true));
    CommentRows();
}

void SummaryHeader::CommentRows()
{
    const std::string comment = m_file.conf.GetComments();
    // An empty comment still gets its row, so the label is present in either case.
    if (comment.empty()) {
        Row("Comments", "");
        return;
    }
    bool first = true;
    // Only the first piece carries the label; the later ones go under it in the value column.
    const auto piece = [&](const std::string& text) {
        if (first)
            Row("Comments", text);
        else
            Continuation(text);
        first = false;
    };
    size_t start = 0;
    // Splits at CR LF pairs and steps over both characters. "a\r\n\r\nb" gives three rows, the
    // middle one blank, while a lone line feed does not split.
    for (size_t end; (end = comment.find("\r\n", start)) != std::string::npos; start = end + 2)
        piece(comment.substr(start, end - start));
    // Writes what follows the last break. A comment that ends with a break has nothing left here
    // and so gets no extra blank row.
    if (start < comment.size())
        piece(comment.substr(start));
}

// Prints configuration words as plain numbers under numbered labels. A label's number is tied to a
// fixed byte offset, so the two have to be changed together.
void SummaryHeader::UserSystemDump()
{
    const auto word = [&](const std::string& label, size_t offset) { Row(label, FormatText("%d", User(offset))); };
    const auto signedWord = [&](const std::string& label, size_t offset) {
        Row(label, FormatText("%d", m_file.conf.GetUserShort(offset)));
    };
    const auto numbered = [&](int number, size_t offset) { word(FormatText("System%d", number), offset); };
    // System1 to System5 are the words at offsets 4, 6, 8, 10 and 12.
    for (int i = 0; i < 5; ++i)
        numbered(1 + i, 4 + 2 * i);
    numbered(9, 20);
    numbered(10, 22);
    // System11 to System13, at 24, 26 and 28, are read as signed words because they can be
    // negative.
    for (int i = 0; i < 3; ++i)
        signedWord(FormatText("System%d", 11 + i), 24 + 2 * i);
    numbered(14, 30);
    numbered(16, 34);
    numbered(17, 36);
    Row("System22", FormatText("%u", m_file.conf.GetUserDword(54)));
    numbered(28, 62);
    numbered(29, 64);
    numbered(30, 66);
    Row("System31", FormatText("%d %d %d %d", User(76), User(78), User(80), User(82)));

    const int type = m_file.m_nFileType;
    const bool profiler = type == kTypeProfiler || type == kTypeWaveProfiler;
    // Which words follow, and under which labels, depends on the type. The velocimeters print ten
    // in a row, System32 at 436 to System41 at 454.
    if (type == kTypeVelocimeter || type == kTypeLabVelocimeter) {
        for (int i = 0; i < 10; ++i)
            numbered(32 + i, 436 + 2 * i);
    } else if (profiler && HighResolution()) {
        // The offsets here do not rise in step with the numbers, so each label is paired with its
        // own.
        static constexpr std::pair<const char*, size_t> kRows[] = {
            {"System32 (PhaseToVel1)", 468}, {"System33 (Ua1)", 470},    {"System34 (Uah1)", 472},
            {"System35 (PhaseToVel2)", 474}, {"System36 (Ua2)", 476},    {"System37 (Uah2)", 478},
            {"System38 (Lag1)", 480},        {"System39 (Lag2)", 482},   {"System40 (T1Lag2)", 462},
            {"System41 (T2Lag2)", 378},      {"System42 (T3Lag2)", 376},
        };
        for (const auto& [label, offset] : kRows)
            word(label, offset);
    } else if (profiler) {
        // The offset follows from the number: System38 lies at 436 + 2 * 6 = 448. System37 is not
        // in the list; its word, at 446, is the one that WaveRows prints as the number of wave
        // samples.
        for (const int n : {32, 33, 34, 35, 36, 38, 39, 40, 41})
            numbered(n, 436 + 2 * static_cast<size_t>(n - 32));
    } else if (type == kTypeMirlo) {
        for (const int n : {32, 37, 38, 39, 40, 41})
            numbered(n, 436 + 2 * static_cast<size_t>(n - 32));
    }
    for (int i = 0; i < 4; ++i)
        numbered(42 + i, 456 + 2 * i);
    // System46 to System48 exist only with a Z-cell and lie at 468, 470 and 472.
    if (ZCell())
        for (int i = 0; i < 3; ++i)
            numbered(46 + i, 468 + 2 * i);
    if (type == kTypeLabVelocimeter) {
        // System46 to System53 of the lab velocimeter start at 494, away from the Z-cell words
        // that use the first of these numbers.
        for (int i = 0; i < 8; ++i)
            numbered(46 + i, 494 + 2 * i);
        Row("System39", FormatText("%d %d %d %d", User(468), User(470), User(472), User(474)));
    }

    static const char* const kStartCommands[] = {"Sensors only",
                                                 "Serial output only",
                                                 "Serial output with recorder",
                                                 "Recorder deployment",
                                                 "Append",
                                                 "Test",
                                                 "Probe check",
                                                 "Range check",
                                                 "Stage check",
                                                 "SDI-12",
                                                 "Single wave burst"};
    const unsigned start = User(464);
    // The word indexes the table, so the order of the names must not change. A value past the end
    // prints None for 20 and the bare number otherwise: 3 gives "Recorder deployment", 15 gives
    // "15".
    Row("Start command",
        start < std::size(kStartCommands) ? kStartCommands[start] : (start == 20 ? "None" : FormatText("%u", start)));
    const uint16_t crc = User(466);
    // Bit 1 tells whether bit 0 means anything: 3 prints ON, 2 prints OFF, and 0 or 1 print
    // Unknown.
    Row("CRC download", (crc & 2) ? OnOff(crc & 1) : "Unknown");
}

void SummaryHeader::HardwareLines()
{
    const instrument::CQzConf& c = m_file.conf;
    const int type = m_file.m_nFileType;
    const double firmware = c.GetFirmwareVersion();
    Row("Serial number", c.GetHardwareSerial());
    // The internal code is shown only for firmware before 2.0.
    if (firmware < 2.0)
        Row("Internal code version", FormatText("%d", c.GetInternalCodeVersion()));
    const int revision = c.GetHardwareRevision();
    // The letter counts up from A, so revision 2 prints as "2 (C)".
    Row("Hardware revision", FormatText("%d (%c)", revision, static_cast<char>('A' + revision)));
    if (type != kTypeLabVelocimeter)
        Row("Recorder size", FormatText("%" PRIu64 " MByte", c.GetRecorderSize() >> 20));
    Row("Firmware version", c.GetFirmwareVersionDisplay());
    const bool velocimeter = type == kTypeVelocimeter || type == kTypeLabVelocimeter;
    if (!velocimeter)
        Row("Velocity range", c.IsHighVelocityRange() ? "HIGH" : "NORMAL");
    if (firmware >= 3.0) {
        const int power = c.GetPowerOutput();
        Row("Power output", power == 1 ? "BATTERY" : (power == 2 ? "12V" : "5V"));
        // The calibration rows need both firmware 3.0 or later and a stored calibration. The
        // second coefficient is cast to unsigned, so -1 would print as 65535.
        if (c.HasAnalogInputCalibration()) {
            Row("Analog input #1 calibration (a0, a1)",
                FormatText("%d, %d", c.GetAnalogInput1A0(), static_cast<uint16_t>(c.GetAnalogInput1A1())));
            Row("Analog input #2 calibration (a0, a1)",
                FormatText("%d, %d", c.GetAnalogInput2A0(), static_cast<uint16_t>(c.GetAnalogInput2A1())));
        }
    }
    if (!velocimeter) {
        // 255 means that there is no delay to show, for this row and the next one. The two rows
        // after them are likewise left out for a delay of 0 and for fewer than 2 resends.
        if (c.GetSyncDataOutDelay() != 255)
            Row("Sync signal data out delay", FormatText("%d sec", c.GetSyncDataOutDelay()));
        if (c.GetSyncPowerDownDelay() != 255)
            Row("Sync signal power down delay", FormatText("%d sec", c.GetSyncPowerDownDelay()));
        if (c.GetSerialOutputDelay() != 0)
            Row("Serial output delay", FormatText("%d msec", c.GetSerialOutputDelay()));
        if (c.GetNumberOfResends() > 1)
            Row("Number of resends", FormatText("%d", c.GetNumberOfResends()));
    }
    if (type == kTypeVelocimeter && c.HasImu())
        Row("IMU Sensor model", c.GetImuModel() ? "3DM-CV5-25" : "3DM-GX3-25");
    // The card rows describe the logger's own storage, so they depend on the logger being present.
    if (c.HasLogger()) {
        Row("Tavrin ID", c.GetLoggerId());
        Row("Tavrin firmware version", c.GetLoggerFirmwareVersion());
        Row("SD Card Inserted", YesNo(c.IsSdCardInserted()));
        Row("SD Card Ready", YesNo(c.IsSdCardReady()));
        Row("SD Card Write protected", YesNo(c.IsSdCardWriteProtected()));
        Row("SD Card Type", c.IsSdhcCard() ? "SDHC" : "SD");
        Row("SD Card Supported", YesNo(c.IsSdCardSupported()));
    }
}

// Prints a square matrix of signed words stored row by row. With offset 30 and size 3, row 1 and
// column 2 lie at 30 + 2 * 5 = 40. The divisor gives the scale: with 4096, a word of -2048 prints
// as -0.5000.
void SummaryHeader::MatrixRows(const char* label, size_t offset, int size, double divisor)
{
    const instrument::CQzConf& c = m_file.conf;
    for (int row = 0; row < size; ++row) {
        std::string line;
        for (int col = 0; col < size; ++col) {
            if (col)
                line += ' ';
            // The cast comes before the division, because a negative element would otherwise be
            // read as a large positive one. The divisor is a double, so the fraction is kept.
            line += FormatText("%.4lf", static_cast<int16_t>(c.GetHeadWord(offset + 2 * (row * size + col))) / divisor);
        }
        if (row == 0)
            Row(label, line);
        else
            Continuation(line);
    }
}

// Runs of signed head words: each run (offset, count) is a row.
void SummaryHeader::WordRows(const char* label, std::initializer_list<std::pair<size_t, int>> runs)
{
    bool first = true;
    for (const auto& [offset, count] : runs) {
        std::string line;
        for (int i = 0; i < count; ++i) {
            if (i)
                line += ' ';
            // As in MatrixRows, head words are fetched unsigned and made signed by the cast.
            line += FormatText("%d", static_cast<int16_t>(m_file.conf.GetHeadWord(offset + 2 * i)));
        }
        if (first)
            Row(label, line);
        else
            Continuation(line);
        first = false;
    }
}

void SummaryHeader::HeadLines()
{
    const instrument::CQzConf& c = m_file.conf;
    const int type = m_file.m_nFileType;
    // The sensor rows are left out for the lab velocimeter.
    if (type != kTypeLabVelocimeter) {
        Row("Pressure sensor", YesNo(c.HasPressureSensor()));
        Row("Compass", YesNo(c.HasCompass()));
        Row("Tilt sensor", YesNo(c.HasTiltSensor()));
    }
    Row("System 1", (c.GetHeadWord(4) & 0x08) ? "1" : "0");
    Row("Head frequency", FormatText("%d kHz", c.GetHeadFrequency()));
    Row("Serial number", c.GetHeadSerial());
    if (type == kTypeVelocimeter)
        Row("IMU Sensor", YesNo(c.HasImu()));
    if (type == kTypeLabVelocimeter) {
        // The 4 by 4 matrix takes the bytes 30 to 61, so for this type the System7 rows below,
        // which start at 48, repeat part of it as raw words.
        MatrixRows("Transformation matrix", 30, 4, 4096);
    } else {
        MatrixRows("Transformation matrix", 30, 3, 4096);
        if (ZCell())
            MatrixRows("Z-cell transformation matrix", 200, 3, 4096);
        // The matrix fills 150 to 167 and the hard iron words follow it directly at 168. System15
        // below prints the same words again without scaling.
        MatrixRows("Magnetometer calibration matrix", 150, 3, 32767.0);
        Row("Compass hard iron calibration",
            FormatText("%d %d %d", static_cast<int16_t>(c.GetHeadWord(168)), static_cast<int16_t>(c.GetHeadWord(170)),
                       static_cast<int16_t>(c.GetHeadWord(172))));
        // These four coefficients are shown unsigned, unlike the compass values above.
        Row("Pressure sensor calibration",
            FormatText("%u %u %u %u", c.GetHeadWord(118), c.GetHeadWord(120), c.GetHeadWord(122), c.GetHeadWord(124)));
    }
    Row("Number of beams", FormatText("%d", c.GetNumberOfBeams()));
    WordRows("System5", {{22, 4}});
    // Each inner pair is a byte offset and a word count. The second run starts where the first
    // ends: 48 + 2 * 4 = 56.
    WordRows("System7", {{48, 4}, {56, 4}});
    WordRows("System8", {{66, 3}, {72, 3}, {78, 3}});
    WordRows("System9", {{84, 3}, {90, 3}, {96, 3}});
    WordRows("System10", {{102, 4}});
    WordRows("System11", {{110, 4}});
    WordRows("System13", {{126, 4}});
    WordRows("System14", {{134, 4}, {142, 4}});
    WordRows("System15", {{150, 4}, {158, 4}, {166, 4}, {174, 4}});
    WordRows("System16", {{182, 4}});
    WordRows("System17", {{190, 1}});
    // The last three words are printed unsigned and therefore do not go through WordRows, which
    // makes every word signed.
    Row("System18", FormatText("%u", c.GetHeadWord(192)));
    Row("System19", FormatText("%u", c.GetHeadWord(194)));
    Row("System20", FormatText("%u", c.GetHeadWord(196)));
}

} // namespace

// Expects `hdr` to be open for writing. The sections are written one after another, so the order
// of the calls here is the order in the file.
void WriteSummaryHeader(CQzFile& file, OutputFile& hdr, const std::string& base, ExportFileTypes bits)
{
    hdr.Write(SummaryHeader(file, bits).Build());
    // A run that is only a header has no converted data for the sections below to describe.
    if (IsHeaderOnly(bits))
        return;
    const int type = file.m_nFileType;
    if (type == kTypeLabVelocimeter) {
        const std::string& header = file.LabHeader();
        // The section is written even when the lab header is empty, with a note in place of its
        // text.
        hdr.Write("\nVelocity header\n" + kSeparator + "\n" + (header.empty() ? "*** not found ***" : header));
    }
    // Wave processing is described only if this run writes a wave parameter file, so the outputs
    // must be open before this call.
    if (file.Outputs().IsOpen(Output::WaveParameters))
        hdr.Write(GetWaveProcessingText(file));
    // Cell distances are given for the three types that measure a profile of cells.
    if (type == kTypeProfiler || type == kTypeWaveProfiler || type == kTypeLongRange)
        hdr.Write(GetCellDistanceText(file));
    WriteFormatDescriptions(file, hdr, base, bits);
}

} // namespace datafiles
