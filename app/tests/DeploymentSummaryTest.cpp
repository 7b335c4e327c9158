/*
 * Checks the plain-text deployment summary, by section and as a whole, along with the tab-aligned
 * companion summary and the deployment log. The Summary fixture fills a plan, an instrument
 * configuration and a set of inputs that point at both; a test changes some of these and calls a
 * section function, which reads the current values through the pointers. Expected texts are
 * spelled out with their CRLF line ends and column padding, so a changed label or rounding fails
 * here. The log tests need no fixture and work on paths and a temporary folder alone.
 */
#include "app/DeploymentSummary.h"

#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "tools/sim/SimCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace app {
namespace {

double OleDate(int year, int month, int day, int hour, int minute)
{
    double date = 0.0;
    base::SystemTimeToOleDate({static_cast<uint16_t>(year), static_cast<uint16_t>(month), 0, static_cast<uint16_t>(day),
                               static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), 0, 0},
                              date);
    return date;
}

// Ends each line with CRLF, the last one included, so an empty string in the list stands for an
// empty line in the text.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// A plan with every field the summary reads set to a value of its own.
class Summary : public testing::Test {
protected:
    void SetUp() override
    {
        plan.SetName("SITE4");
        plan.SetComment("North mooring");
        plan[planning::kStartTime] = OleDate(2026, 12, 19, 9, 0);
        plan[planning::kProfileInterval] = uint16_t{600};
        plan[planning::kCells] = int16_t{20};
        // Not printed as stored: 1.0 comes out as 0.91, and the blanking of 50.0 below as 0.45.
        // The blanking is stored in centimetres and shown in metres, and both figures are reduced
        // to roughly nine tenths on the way.
        plan[planning::kCellSize] = 1.0;
        plan[planning::kBlanking] = 50.0;
        plan[planning::kLoad] = int16_t{30};
        plan[planning::kAverageInterval] = uint16_t{60};
        plan[planning::kPowerLevel] = 0;
        plan[planning::kCompassRate] = uint16_t{1};
        plan[planning::kSalinity] = 35.0;
        plan[planning::kDuration] = 20.04;
        plan[planning::kUtilization] = 45.26;
        plan[planning::kMemory] = 12.3;
        plan[planning::kPrecisionV] = 1.23;
        plan[planning::kPrecisionH] = 2.5;
        // Pointers, not copies: when a test edits plan or conf later, the next text shows the
        // change without the inputs being touched.
        in.plan = &plan;
        in.conf = &conf;
        in.now = {OleDate(2026, 12, 19, 8, 30), true};
        in.dates = &dates;
        in.acousticModem = true;
        in.serialOutput = true;
        in.batteryVolts = 12.44;
        in.recorderSize = conf.GetRecorderSize();
        in.recorderFreeBytes = 1572864;
        in.versionText = "Version 2.00.02";
    }
    // The instrument section's lines from its modem block on.
    std::string ModemPart() const
    {
        // Cuts the text just after the firmware line, which therefore has to be present.
        const std::string text = SummaryInstrumentSection(in);
        const size_t at = text.find("Firmware version");
        return text.substr(text.find("\r\n", at) + 2);
    }
    void GiveModem()
    {
        auto& hardware = conf.Hardware();
        std::memcpy(&hardware[42], "3 41", 4);
        // Sets bit 3 and leaves the other bits of this byte alone. If the assertion below fails it
        // ends only this helper, not the calling test.
        hardware[18] |= 0x08;
        ASSERT_TRUE(conf.HasInductiveModem());
    }

    planning::CConfig plan;
    instrument::CQzConf conf = sim::DefaultImage();
    testkit::PinnedDates dates;
    DeploymentSummaryInputs in;
};

TEST_F(Summary, APlanWithoutZCellOrWavesGivesTheWholeText)
{
    // The figures pin the rounding: 20.04 days becomes 20.0, 45.26 % becomes 45.3 and 12.44 V
    // becomes 12.4. The empty line after the firmware version is all that an instrument without a
    // modem gets.
    const std::string expected = Lines({
        "============================================================",
        "Deployment   : SITE4",
        "Current time : 19.12.2026 08:30:00",
        "Start at     : 19.12.2026 09:00:00",
        "Comment:",
        "North mooring",
        "------------------------------------------------------------",
        "Profile interval      (s) : 600",
        "Number of cells           : 20",
        "Cell size             (m) : 0.91",
        "Blanking distance     (m) : 0.45",
        "Measurement load      (%) : 30",
        "Average interval      (s) : 60",
        "Power level               : HIGH",
        "Wave data collection      : DISABLED",
        "Compass upd. rate     (s) : 1",
        "Coordinate System         : ENU",
        "Speed of sound      (m/s) : MEASURED",
        "Salinity            (ppt) : 35",
        "Analog input 1            : NONE",
        "Analog input 2            : NONE",
        "Analog input power out    : DISABLED",
        "File wrapping             : OFF",
        "Pellvane                  : OFF",
        "Acoustic modem            : ON",
        "Serial output             : ON",
        "Baud rate                 : 9600",
        "------------------------------------------------------------",
        "Assumed duration   (days) : 20.0",
        "Battery utilization   (%) : 45.3",
        "Battery level         (V) : 12.4",
        "Recorder size        (MB) : 2",
        "Recorder free space  (MB) : 1.500",
        "Memory required      (MB) : 12.3",
        "Vertical vel. prec (cm/s) : 1.2",
        "Horizon. vel. prec (cm/s) : 2.5",
        "------------------------------------------------------------",
        "Instrument ID             : QZN 1234",
        "Head ID                   : HQA 1001",
        "Firmware version          : 3 36",
        "",
        "------------------------------------------------------------",
        "Quorvel Version 2.00.02",
        "============================================================",
    });
    EXPECT_EQ(MakeDeploymentSummary(in), expected);
}

TEST_F(Summary, ZCellAndWavesAddTheirLines)
{
    // The z-cell adds its size, blanking and power level. Its blanking goes from 20.0 cm to 0.20 m
    // and its size is printed as stored, without the reduction the ordinary cells get.
    plan[planning::kZCell] = 1;
    plan[planning::kZCellSize] = 0.25;
    plan[planning::kZBlanking] = 20.0;
    plan[planning::kZCellPower] = 7;
    plan[planning::kWaveBursts] = 1;
    plan[planning::kWaveSamples] = 1024;
    plan[planning::kWaveBurstInterval] = 3600;
    // The rate is a code, not hertz: 1 gives 2 Hz here and 0.75 Hz for the wave profiler at 400
    // kHz further down.
    plan[planning::kWaveRate] = 1;
    plan[planning::kWaveCellSize] = 1.235;
    const std::string expected = Lines({
        "Profile interval      (s) : 600",
        "Number of cells           : 20",
        "Cell size             (m) : 0.91",
        "Blanking distance     (m) : 0.45",
        "Z-cell size           (m) : 0.25",
        "Z-cell blanking dist. (m) : 0.20",
        "Measurement load      (%) : 30",
        "Average interval      (s) : 60",
        "Power level               : HIGH",
        "Z-cell power level        : LOW",
        "Number of wave samples    : 1024",
        "Wave interval         (s) : 3600",
        "Wave sampling rate   (Hz) : 2",
        "Wave cell size        (m) : 1.24",
    });
    EXPECT_EQ(SummaryProfileSection(in), expected);

    // a low-frequency wave profiler samples at 0.75 Hz whatever its code
    plan[planning::kInstrumentType] = planning::kTypeWaveProfiler;
    plan[planning::kFrequency] = 400000.0;
    EXPECT_NE(SummaryProfileSection(in).find("Wave sampling rate   (Hz) : 0.75\r\n"), std::string::npos);
}

TEST_F(Summary, TheModemBlockTellsEachCouplerOutcome)
{
    EXPECT_EQ(ModemPart(), "\r\n"); // no modem: one empty line
    GiveModem();
    plan[planning::kModemEnabled] = 1;
    plan[planning::kModemDeviceId] = 12;
    plan[planning::kModemTxPower] = 1;
    struct Case {
        // The impedance is printed as Z unless it is -1; then the text says the test was ignored
        // and shows first in its place.
        int status, impedance, first;
        const char* lines;
    };
    // A status of -1 adds no coupler test line, while 1, 2 and 3 name the first, the second or
    // both tests as cancelled. In the last row the impedance is -1 and first is 180, which gives
    // Test ignored (Z = 180).
    const Case cases[] = {
        {-1, 150, 150, "Coupler impedance         : Z = 150\r\n"},
        {1, 1500, -1, "Coupler test              : Test 1 cancelled\r\nCoupler impedance         : Z = 1500\r\n"},
        {2, 120, 120, "Coupler test              : Test 2 cancelled\r\nCoupler impedance         : Z = 120\r\n"},
        {3, -1, -1,
         "Coupler test              : Test 1 and 2 cancelled\r\nCoupler impedance         : Test ignored (Z = -1)\r\n"},
        {-1, -1, 180, "Coupler impedance         : Test ignored (Z = 180)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        in.couplerTestStatus = c.status;
        in.couplerImpedance = c.impedance;
        in.firstImpedance = c.first;
        const std::string expected = "\r\n------------------------------------------------------------\r\n" +
                                     Lines({"Inductive modem           : ENABLED", "Device ID                 : 12",
                                            "Transmit power level      : LOW", "Data format               : BINARY"}) +
                                     c.lines;
        EXPECT_EQ(ModemPart(), expected);
    }

    // The hardware still has a modem, so the block stays and reports it as disabled. The
    // impedances left by the last case no longer matter: the line reads N/A.
    plan[planning::kModemEnabled] = 0;
    in.immConfiguration = "DEVICEID=12\r\n";
    const std::string off = ModemPart();
    EXPECT_NE(off.find("Inductive modem           : DISABLED\r\n"), std::string::npos);
    EXPECT_NE(off.find("Coupler impedance         : N/A\r\n\r\nIMM configuration:\r\nDEVICEID=12\r\n"),
              std::string::npos);
}

TEST_F(Summary, AnSdCardRecorderAddsTheLoggerBlock)
{
    auto& hardware = conf.Hardware();
    hardware[18] = 0x10;        // the logger (bit 4)
    // Bytes 18 and 19 form one 16-bit word, low byte first, so bits 10, 11 and 12 of the word are
    // 0x04, 0x08 and 0x10 here.
    hardware[19] = 0x0C | 0x10; // card inserted (bit 10), ready (bit 11), SDHC (bit 12)
    // Stored low byte first: 0x30 * 256 + 0x39 = 12288 + 57 = 12345.
    hardware[12] = 0x39;        // logger id 12345
    hardware[13] = 0x30;
    std::memcpy(&hardware[14], "1.05", 4);
    ASSERT_TRUE(conf.HasLogger());
    EXPECT_EQ(SummaryLoggerSection(in), Lines({
                                            "Tavrin ID                 : 12345",
                                            "Tavrin firmware version   : 1.05",
                                            "------------------------------------------------------------",
                                            "SD Card Inserted          : YES",
                                            "SD Card Ready             : YES",
                                            "SD Card Write protected   : NO",
                                            "SD Card Type              : SDHC",
                                            "SD Card Supported         : NO",
                                        }));
    const std::string all = MakeDeploymentSummary(in);
    EXPECT_NE(all.find("3 36\r\n\r\nTavrin ID"), std::string::npos) << all;

    // Clears the logger bit while the card bits, id and version stay in place; the section is
    // empty all the same.
    hardware[18] = 0;
    EXPECT_EQ(SummaryLoggerSection(in), "");
}

TEST_F(Summary, RecorderAndBatteryFiguresShowDashesWhenUnknown)
{
    // Four GiB needs more than 32 bits; a narrower size would wrap to 0 and lose the 4096.
    in.recorderSize = uint64_t{4} << 30;
    EXPECT_NE(SummaryInstrumentSection(in).find("Recorder size        (MB) : 4096\r\n"), std::string::npos);

    in.batteryVolts = 0.0; // a failed read
    std::string text = SummaryInstrumentSection(in);
    EXPECT_NE(text.find("Battery level         (V) : --\r\n"), std::string::npos) << text;
    // The recorder size is still known here, so the failed battery read alone turns the free space
    // into dashes.
    EXPECT_NE(text.find("Recorder free space  (MB) : --\r\n"), std::string::npos) << text;

    in.batteryVolts = 12.0;
    // The other way round: the battery is fine and the free bytes are still 1572864, but a size of
    // 0 hides both recorder figures.
    in.recorderSize = 0;
    text = SummaryInstrumentSection(in);
    EXPECT_NE(text.find("Recorder size        (MB) : --\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Recorder free space  (MB) : --\r\n"), std::string::npos) << text;
}

TEST_F(Summary, NamesOfTheCodedSettings)
{
    struct Case {
        int powerLevel, coordinates, analog;
        const char *power, *system, *input;
    };
    // Codes beyond the known names fall back to the last one, as 9 does in all three columns and 5
    // does for the coordinate system.
    const Case cases[] = {
        {1, 1, 1, "HIGH-", "XYZ", "PROFILE"},
        {2, 2, 2, "LOW+", "Beam", "WAVE"},
        {3, 5, 3, "LOW", "Beam", "PROFILE & WAVE"},
        {9, 9, 9, "LOW", "Beam", "PROFILE & WAVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        plan[planning::kPowerLevel] = c.powerLevel;
        plan[planning::kCoordinates] = c.coordinates;
        plan[planning::kAnalogIn2] = c.analog;
        // The CRLF belongs to the search: without it LOW would also match LOW+.
        EXPECT_NE(SummaryProfileSection(in).find(std::string("Power level               : ") + c.power + "\r\n"),
                  std::string::npos);
        const std::string sensors = SummarySensorSection(in);
        EXPECT_NE(sensors.find(std::string("Coordinate System         : ") + c.system + "\r\n"), std::string::npos);
        EXPECT_NE(sensors.find(std::string("Analog input 2            : ") + c.input + "\r\n"), std::string::npos);
    }
    plan[planning::kSoundSpeedFixed] = 1;
    // Printed as 1500: the fraction is cut off, not rounded. A fixed speed also turns the salinity
    // into N/A.
    plan[planning::kSoundSpeed] = 1500.9;
    const std::string sensors = SummarySensorSection(in);
    EXPECT_NE(sensors.find("Speed of sound      (m/s) : 1500\r\nSalinity            (ppt) : N/A\r\n"),
              std::string::npos);
}

TEST_F(Summary, TheCompanionSummaryIsTabAligned)
{
    // The second line of the comment has to come out indented by two tabs, so that it stands under
    // the first.
    plan.SetComment("line one\r\nline two");
    plan[planning::kProfileRange] = 12.345;
    plan[planning::kWaveBursts] = 1;
    EXPECT_EQ(MakeBrimloweSummary(plan, "/data/site4/", {OleDate(2026, 12, 19, 10, 0), true}, &dates),
              "Start time (local):\t\t19.12.2026 10:00:00\r\n"
              "Start time (UTC):\t\t19.12.2026 09:00:00\r\n"
              "Data folder:\t\t/data/site4/\r\n"
              "Measurement interval (s):\t600\r\n"
              "Profile range (m):\t\t12.35\r\n"
              "Wave data collection:\tENABLED\r\n"
              "Comment:\t\tline one\r\n\t\tline two\r\n");
}

TEST(DeploymentLog, ThePathComesFromTheDocumentOrTheSafeName)
{
    struct Case {
        const char *document, *name, *log;
    };
    // A document path wins over the name, and only the extension in its last part is replaced: x.y
    // stays, and plan.v2.dep becomes plan.v2.log. Without a document the name serves, with
    // characters such as the slash, the colon and the tab each turned into an underscore. With
    // neither, the path is empty.
    const Case cases[] = {
        {"/data/x.y/plan.dep", "SITE4", "/data/x.y/plan.log"},
        {"/data/x.y/plan", "SITE4", "/data/x.y/plan.log"},
        {"/data/plan.v2.dep", "", "/data/plan.v2.log"},
        {"", "SITE4", "SITE4.log"},
        {"", "a/b:*?", "a_b___.log"},
        {"", "\"<|>\\\t", "______.log"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeploymentLogPath(c.document, c.name), c.log) << c.document << " " << c.name;
}

TEST(DeploymentLog, TwoDeploymentsAreSeparatedByTwoEmptyLines)
{
    ::testkit::TempDir dir;
    const std::string path = dir.Path("plan.log");
    ASSERT_TRUE(AppendDeploymentLog(path, "first\r\n"));
    ASSERT_TRUE(AppendDeploymentLog(path, "second\r\n"));
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The second append puts three CRLF pairs between the end of the first entry and its own text.
    // Nothing precedes the first text or follows the last, so a new file starts with the entry
    // itself.
    EXPECT_EQ(text.str(), "first\r\n\r\n\r\n\r\nsecond\r\n");
    EXPECT_FALSE(AppendDeploymentLog(dir.Path("missing/plan.log"), "x"));
}

} // namespace
} // namespace app
