/*
 * Turns a deployment plan and the instrument's state into plain text reports, and appends such a
 * report to a log file. The full summary is joined from header, profile, sensor and instrument
 * sections, the last of which brings in the modem and logger blocks when the hardware has them.
 * Sections return finished lines ending in CR LF, so they can be concatenated directly. The plan
 * and configuration pointers are dereferenced unchecked and must be set by the caller.
 */
#include "app/DeploymentSummary.h"

#include "base/TextFormat.h"
#include "instrument/BeamGeometry.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace app {

namespace {

using base::FormatText;

constexpr char kEnd[] = "\r\n";
constexpr size_t kLabelWidth = 26;
constexpr double kMinVolts = 0.01;
constexpr double kMegabyte = 1048576.0;

std::string Separator(char c)
{
    return std::string(60, c) + kEnd;
}

// "Label   (unit) : value" with the label padded to the values' column.
std::string Line(const std::string& label, const std::string& value)
{
    // "Baud rate" has 9 characters and gets 17 spaces. A label longer than the column is kept
    // whole and pushes its value to the right.
    std::string line = label;
    if (line.size() < kLabelWidth)
        line.append(kLabelWidth - line.size(), ' ');
    return line + ": " + value + kEnd;
}

std::string Number(int value)
{
    return FormatText("%d", value);
}

std::string Decimals(const char* format, double value)
{
    return FormatText(format, value);
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

const char* YesNo(int bit)
{
    return bit ? "YES" : "NO";
}

const char* PowerLevelName(int level)
{
    static constexpr const char* kNames[] = {"HIGH", "HIGH-", "LOW+", "LOW"};
    // Level 3 and every value out of range share the last name, so the index cannot leave the
    // table.
    return level >= 0 && level < 3 ? kNames[level] : kNames[3];
}

const char* AnalogInputName(int use)
{
    static constexpr const char* kNames[] = {"NONE", "PROFILE", "WAVE", "PROFILE & WAVE"};
    // As with the power levels, 3 and anything outside the range give the last name.
    return use >= 0 && use < 3 ? kNames[use] : kNames[3];
}

const char* WaveRate(const planning::CConfig& plan)
{
    // A wave profiler below 410000 reports 0.75 whatever its rate setting says, so this test must
    // precede the switch.
    if (plan[planning::kInstrumentType] == planning::kTypeWaveProfiler && plan[planning::kFrequency] < 410000)
        return "0.75";
    switch (plan[planning::kWaveRate]) {
    case 1:
        return "2";
    case 2:
        return "0.75";
    default:
        return "1";
    }
}

std::string CouplerTestText(int status)
{
    switch (status) {
    case 1:
        return "Test 1 cancelled";
    case 2:
        return "Test 2 cancelled";
    case 3:
        return "Test 1 and 2 cancelled";
    default:
        return {};
    }
}

// Starts with an empty line and a rule of its own, since the caller adds neither when it uses this
// block.
std::string ModemBlock(const DeploymentSummaryInputs& in)
{
    const planning::CConfig& plan = *in.plan;
    const bool modemOn = plan[planning::kModemEnabled] != 0;
    std::string text = std::string(kEnd) + Separator('-');
    text += Line("Inductive modem", modemOn ? "ENABLED" : "DISABLED");
    text += Line("Device ID", Number(plan[planning::kModemDeviceId]));
    text += Line("Transmit power level", plan[planning::kModemTxPower] == 0 ? "HIGH" : "LOW");
    text += Line("Data format", plan[planning::kModemDataFormat] == 0 ? "BINARY" : "ASCII");
    // Status values other than 1 to 3 give no text, and the line is left out.
    if (const std::string test = CouplerTestText(in.couplerTestStatus); !test.empty())
        text += Line("Coupler test", test);
    std::string impedance = "N/A";
    // With the modem off the value stays "N/A". With it on, -1 marks an ignored test, and the
    // first impedance is shown in its place.
    if (modemOn)
        impedance = in.couplerImpedance == -1 ? FormatText("Test ignored (Z = %d)", in.firstImpedance)
                                              : FormatText("Z = %d", in.couplerImpedance);
    text += Line("Coupler impedance", impedance);
    // The configuration is added as it stands, with no line end after it.
    if (!in.immConfiguration.empty())
        text += std::string(kEnd) + "IMM configuration:" + kEnd + in.immConfiguration;
    return text;
}

} // namespace

// An invalid time, or a date that cannot be converted, gives empty text rather than an error.
// Without a formatter the locale's own is used.
std::string FormatSummaryTime(const base::OleDateTime& time, const base::DateFormatter* dates)
{
    base::SYSTEMTIME t{};
    if (!time.valid || !base::OleDateToSystemTime(time.date, t))
        return {};
    const base::DateFormatter& format = dates ? *dates : base::LocaleDateFormatter::Instance();
    return format.ShortDate(t) + " " + base::CSystemTime(t).Format("%H:%M:%S", format);
}

std::string SummaryHeader(const DeploymentSummaryInputs& in)
{
    const planning::CConfig& plan = *in.plan;
    std::string text = Separator('=');
    text += "Deployment   : " + plan.GetName() + kEnd;
    text += "Current time : " + FormatSummaryTime(in.now, in.dates) + kEnd;
    // The plan stores a bare date, so it is marked valid here. The conversion can still refuse it.
    text += "Start at     : " + FormatSummaryTime({plan[planning::kStartTime], true}, in.dates) + kEnd;
    text += std::string("Comment:") + kEnd + plan.GetComment() + kEnd;
    return text + Separator('-');
}

std::string SummaryProfileSection(const DeploymentSummaryInputs& in)
{
    const planning::CConfig& plan = *in.plan;
    const bool zCell = plan[planning::kZCell] != 0;
    std::string text = Line("Profile interval      (s)", Number(plan[planning::kProfileInterval]));
    text += Line("Number of cells", Number(plan[planning::kCells]));
    text += Line("Cell size             (m)", Decimals("%.2lf", instrument::BeamToVertical(plan[planning::kCellSize])));
    // The setting is scaled by 0.01 before the beam conversion: 50 becomes 0.5, which is then
    // turned into a vertical distance. The Z-cell values below are printed without that
    // conversion, so 50 there reads 0.50.
    text += Line("Blanking distance     (m)",
                 Decimals("%.2lf", instrument::BeamToVertical(plan[planning::kBlanking] * 0.01)));
    if (zCell) {
        text += Line("Z-cell size           (m)", Decimals("%.2lf", plan[planning::kZCellSize]));
        text += Line("Z-cell blanking dist. (m)", Decimals("%.2lf", plan[planning::kZBlanking] * 0.01));
    }
    text += Line("Measurement load      (%)", Number(plan[planning::kLoad]));
    text += Line("Average interval      (s)", Number(plan[planning::kAverageInterval]));
    text += Line("Power level", PowerLevelName(plan[planning::kPowerLevel]));
    if (zCell)
        text += Line("Z-cell power level", PowerLevelName(plan[planning::kZCellPower]));
    // Without wave bursts the section ends here, because the wave settings below would describe
    // nothing that is collected.
    if (plan[planning::kWaveBursts] == 0)
        return text + Line("Wave data collection", "DISABLED");
    text += Line("Number of wave samples", Number(plan[planning::kWaveSamples]));
    text += Line("Wave interval         (s)", Number(plan[planning::kWaveBurstInterval]));
    text += Line("Wave sampling rate   (Hz)", WaveRate(plan));
    text +=
        Line("Wave cell size        (m)", Decimals("%.2lf", planning::RoundTo(plan[planning::kWaveCellSize], 0.01)));
    return text;
}

std::string SummarySensorSection(const DeploymentSummaryInputs& in)
{
    const planning::CConfig& plan = *in.plan;
    static constexpr const char* kCoordinates[] = {"ENU", "XYZ", "Beam"};
    const int coordinates = plan[planning::kCoordinates];
    // The fixed flag decides two lines together: a measured speed shows the salinity, while a
    // fixed speed shows its own number and "N/A" for salinity. The casts cut off decimals, so
    // 1525.7 prints as 1525.
    const bool measured = plan[planning::kSoundSpeedFixed] == 0;
    std::string text = Line("Compass upd. rate     (s)", Number(plan[planning::kCompassRate]));
    // Value 2 and anything out of range both read as "Beam".
    text += Line("Coordinate System", kCoordinates[coordinates >= 0 && coordinates < 2 ? coordinates : 2]);
    text += Line("Speed of sound      (m/s)",
                 measured ? "MEASURED" : Number(static_cast<int>(plan[planning::kSoundSpeed])));
    text += Line("Salinity            (ppt)", measured ? Number(static_cast<int>(plan[planning::kSalinity])) : "N/A");
    text += Line("Analog input 1", AnalogInputName(plan[planning::kAnalogIn1]));
    text += Line("Analog input 2", AnalogInputName(plan[planning::kAnalogIn2]));
    text += Line("Analog input power out", plan[planning::kAnalogPower] == 1 ? "ENABLED" : "DISABLED");
    return text;
}

std::string SummaryLoggerSection(const DeploymentSummaryInputs& in)
{
    const instrument::CQzConf& conf = *in.conf;
    // Empty text lets the caller append the result without asking about the logger itself.
    if (!conf.HasLogger()) // the SD card data logger
        return {};
    std::string text = Line("Tavrin ID", conf.GetLoggerId());
    text += Line("Tavrin firmware version", conf.GetLoggerFirmwareVersion());
    text += Separator('-');
    text += Line("SD Card Inserted", YesNo(conf.IsSdCardInserted()));
    text += Line("SD Card Ready", YesNo(conf.IsSdCardReady()));
    text += Line("SD Card Write protected", YesNo(conf.IsSdCardWriteProtected()));
    text += Line("SD Card Type", conf.IsSdhcCard() ? "SDHC" : "SD");
    text += Line("SD Card Supported", YesNo(conf.IsSdCardSupported()));
    return text;
}

std::string SummaryInstrumentSection(const DeploymentSummaryInputs& in)
{
    const planning::CConfig& plan = *in.plan;
    const instrument::CQzConf& conf = *in.conf;
    // A reading under 0.01 V counts as no measurement. It blanks the battery level and also the
    // recorder's free space further down.
    const bool measured = in.batteryVolts >= kMinVolts;
    std::string text = Line("File wrapping", OnOff(plan[planning::kWrapMode] == 1));
    text += Line("Pellvane", OnOff(in.pellvane));
    text += Line("Acoustic modem", OnOff(in.acousticModem));
    text += Line("Serial output", OnOff(in.serialOutput));
    text += Line("Baud rate", Number(in.baudRate));
    text += Separator('-');
    text += Line("Assumed duration   (days)", Decimals("%.1lf", planning::RoundTo(plan[planning::kDuration], 0.1)));
    text += Line("Battery utilization   (%)", Decimals("%.1lf", plan[planning::kUtilization]));
    text += Line("Battery level         (V)", measured ? Decimals("%.1lf", in.batteryVolts) : "--");
    // Whole megabytes by integer division, so 2621440 bytes print as 2. A size of zero means
    // unknown and prints as dashes.
    text += Line("Recorder size        (MB)",
                 in.recorderSize == 0 ? "--" : FormatText("%" PRIu64, in.recorderSize / 1048576));
    // Free space needs a known recorder size, a measured battery and a count that is not negative.
    // It is divided as a double to keep fractions: 1572864 bytes print as 1.500.
    const bool freeKnown = in.recorderSize != 0 && measured && in.recorderFreeBytes >= 0;
    text += Line("Recorder free space  (MB)",
                 freeKnown ? Decimals("%.3lf", static_cast<double>(in.recorderFreeBytes) / kMegabyte) : "--");
    text += Line("Memory required      (MB)", Decimals("%.1lf", plan[planning::kMemory]));
    text += Line("Vertical vel. prec (cm/s)", Decimals("%.1lf", plan[planning::kPrecisionV]));
    text += Line("Horizon. vel. prec (cm/s)", Decimals("%.1lf", plan[planning::kPrecisionH]));
    text += Separator('-');
    text += Line("Instrument ID", conf.GetHardwareSerial());
    text += Line("Head ID", conf.GetHeadSerial());
    text += Line("Firmware version", conf.GetFirmwareVersionDisplay());
    // An instrument without a modem gets one empty line here, which keeps the logger lines apart
    // from the versions.
    text += conf.HasInductiveModem() ? ModemBlock(in) : std::string(kEnd);
    return text + SummaryLoggerSection(in);
}

std::string MakeDeploymentSummary(const DeploymentSummaryInputs& in)
{
    // The sections carry no closing rule of their own, so the order here and the separators below
    // make up the frame around the program's name and version.
    std::string text =
        SummaryHeader(in) + SummaryProfileSection(in) + SummarySensorSection(in) + SummaryInstrumentSection(in);
    text += Separator('-');
    text += in.programName + " " + in.versionText + kEnd;
    return text + Separator('=');
}

std::string MakeBrimloweSummary(const planning::CConfig& plan, const std::string& dataFolder,
                                const base::OleDateTime& localStart, const base::DateFormatter* dates)
{
    std::string comment = plan.GetComment();
    // Continuation lines get two tabs to sit under the first comment line. Each two-character
    // break becomes four characters, and the search resumes after them, as it would otherwise find
    // the same break forever. In "a\r\nb" the break is at 1 and the search goes on at 5, the
    // position of b.
    for (size_t at = comment.find(kEnd); at != std::string::npos; at = comment.find(kEnd, at + 4))
        comment.replace(at, 2, "\r\n\t\t");
    std::string text = "Start time (local):\t\t" + FormatSummaryTime(localStart, dates) + kEnd;
    text += "Start time (UTC):\t\t" + FormatSummaryTime({plan[planning::kStartTime], true}, dates) + kEnd;
    text += "Data folder:\t\t" + dataFolder + kEnd;
    // The casts give the variable argument list exactly the types that the format names.
    text += FormatText("Measurement interval (s):\t%d\r\n", static_cast<int>(plan[planning::kProfileInterval]));
    text += FormatText("Profile range (m):\t\t%.2lf\r\n", static_cast<double>(plan[planning::kProfileRange]));
    text += std::string("Wave data collection:\t") + (plan[planning::kWaveBursts] ? "ENABLED" : "DISABLED") + kEnd;
    return text + "Comment:\t\t" + comment + kEnd;
}

// The log goes beside a saved document under the same name. An unsaved one uses the plan's name
// without a folder, and with no plan name either the result is empty.
std::string DeploymentLogPath(const std::string& documentPath, const std::string& planName)
{
    if (!documentPath.empty()) {
        const size_t slash = documentPath.find_last_of('/');
        const size_t dot = documentPath.find_last_of('.');
        // A dot counts only after the last slash: "/data/plan.dep" gives "/data/plan.log", but
        // "/a.b/plan" gives "/a.b/plan.log" instead of being cut inside the folder name.
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        return (hasExtension ? documentPath.substr(0, dot) : documentPath) + ".log";
    }
    if (planName.empty())
        return {};
    std::string name = planName;
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Characters that file names may refuse become underscores, so "A/B:1" gives "A_B_1.log".
        // Spaces and dots stay, as do bytes from 0x80 up, which the unsigned conversion keeps from
        // looking like control characters.
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return name + ".log";
}

bool AppendDeploymentLog(const std::string& path, const std::string& summary)
{
    // Append mode creates a missing file and keeps earlier summaries. Binary mode stops the CR LF
    // pairs from being translated again.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    // Before the first write the position in append mode depends on the C library, so it is moved
    // to the end to make the length reliable.
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = length >= 0;
    // Three line breaks separate this summary from the one before. A new or empty file starts
    // directly with the text.
    if (ok && length > 0)
        ok = std::fputs("\r\n\r\n\r\n", file) >= 0;
    ok = ok && std::fwrite(summary.data(), 1, summary.size(), file) == summary.size();
    // The close comes first so that it happens even after a failed write. Its own result counts
    // too, because buffered data may only reach the disk at this point.
    return std::fclose(file) == 0 && ok;
}

} // namespace app
