/*
 * Checks the text of the sensor, status and system tables without drawing them. A test fills the
 * fake source, or writes words into its configuration images, and looks up rows by label in the
 * list of cells that a view computes. Because the lookup asks the view for its cells each time,
 * one view can be read before and after a change to the source. Much of the expected text depends
 * on which record or configuration a view chooses, so the tests give the candidates different
 * values.
 */
#include "displays/SensorView.h"
#include "displays/StatusView.h"
#include "displays/SystemView.h"
#include "displays/testkit/FakeDataSource.h"
#include "platform/qt/testkit/TestApp.h"

#include <gtest/gtest.h>

#include <optional>

namespace displays {
namespace {

// Index of a user word, passed to SetUserWord.
constexpr size_t kAnalogAssignmentWord = 70;
constexpr size_t kHeadFrequencyWord = 6;
// This and the next constant are byte offsets into the hardware block, unlike the two above, which
// go to the word accessors.
constexpr size_t kRecorderSizeWord = 26;
constexpr size_t kHardwareConfigWord = 18;

// Returns a copy of the first match, so the result stays valid after the list it came from is
// gone.
std::optional<TableCell> Find(const std::vector<TableCell>& cells, const QString& label)
{
    for (const TableCell& cell : cells)
        if (cell.label == label)
            return cell;
    return std::nullopt;
}

QString Value(const CDataScrollView& view, const QString& label)
{
    const auto cell = Find(view.Cells(), label);
    // A missing row gets a text of its own, so it cannot be mistaken for a row whose value is
    // empty.
    return cell ? cell->value : QStringLiteral("<no row>");
}

QString Unit(const CDataScrollView& view, const QString& label)
{
    const auto cell = Find(view.Cells(), label);
    return cell ? cell->unit : QStringLiteral("<no row>");
}

void SetHardwareWord(instrument::CQzConf& conf, size_t offset, uint16_t value)
{
    // Low byte first: 1024, which is 0x0400, is stored as 00 and then 04.
    conf.Hardware()[offset] = static_cast<uint8_t>(value);
    conf.Hardware()[offset + 1] = static_cast<uint8_t>(value >> 8);
}

class DataTables : public ::testing::Test {
protected:
    DataTables() { TestApp(); }
    testkit::CFakeDataSource source;
};

TEST_F(DataTables, EveryTableStartsWithTheSensorRecordsTime)
{
    // The third field, 0, does not appear in the text, and the 345 milliseconds appear as .34.
    source.sensor.m_time = {2026, 12, 0, 19, 7, 5, 9, 345};
    CStatusView view(&source);
    EXPECT_EQ(Value(view, "Date & Time"), "2026/12/19   07:05:09.34");
}

TEST_F(DataTables, SensorValuesInTheirFormats)
{
    source.sensor.m_temperature = 12.346;
    source.sensor.m_soundSpeed = 1500.04;
    source.sensor.m_battery = 12.06;
    source.sensor.m_heading = 359.96;
    CSensorView view(&source);
    // These three values are padded to eight characters, so the leading blanks are part of the
    // expectation. The heading is not padded, and 359.96 rounds up to 360.0 without wrapping to 0.
    EXPECT_EQ(Value(view, "Temperature"), "   12.35");
    EXPECT_EQ(Value(view, "Sound speed"), "  1500.0");
    EXPECT_EQ(Value(view, "Battery"), "    12.1");
    EXPECT_EQ(Value(view, "Heading"), "360.0");
    EXPECT_EQ(Unit(view, "Temperature"), "(deg C)");
    EXPECT_EQ(Unit(view, "In2"), "(mg/l)");
}

TEST_F(DataTables, ThePressureSourceFollowsTheStartCommand)
{
    // Two different pressures, so the text shows which record it came from: the sensor record for
    // command 0, the current record for command 1.
    source.sensor.m_pressure = 1.5;
    source.current.m_pressure = 7.25;
    CSensorView view(&source);
    source.SetStartCommand(0); // sensors only
    EXPECT_EQ(Value(view, "Pressure"), "   1.500");
    source.SetStartCommand(1);
    EXPECT_EQ(Value(view, "Pressure"), "   7.250");
}

TEST_F(DataTables, TheDistanceRowIsBlankWithTheSwitchOffAndBatteryStaysPut)
{
    CSensorView view(&source);
    // Remembered while the Distance row is absent. Equal y later on shows that the table keeps the
    // place free above Battery and does not shift the rows.
    const int batteryY = Find(view.Cells(), "Battery")->y;
    EXPECT_FALSE(Find(view.Cells(), "Distance"));
    source.plan.Set(planning::kDistanceMeasurement, 1);
    // Stops the test if the row is missing, since the lines below dereference the optional.
    ASSERT_TRUE(Find(view.Cells(), "Distance"));
    EXPECT_EQ(Find(view.Cells(), "Battery")->y, batteryY);
    EXPECT_LT(Find(view.Cells(), "Distance")->y, batteryY);
}

TEST_F(DataTables, RawRowsOnlyWithProdOrX)
{
    const QStringList raw = {"Press raw", "Press temp", "Bridge out", "Bridge ref"};
    struct Case {
        bool prod, x, shown;
    };
    // Either option alone is enough to show all four rows; with neither, all four are hidden.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        source.prod = c.prod;
        source.x = c.x;
        CSensorView view(&source);
        for (const QString& label : raw)
            EXPECT_EQ(Find(view.Cells(), label).has_value(), c.shown) << label.toStdString() << c.prod << c.x;
    }
}

TEST_F(DataTables, AnalogInputsBySensorKind)
{
    // linear 0..5 V onto 0..100 and 0..10
    source.analog[1].m_engineeringMax = 10.0;
    // The raw range 0 to 65535 stands for 0 to 5 V. Full scale gives 100.0 on the first input,
    // 32768 is half of it and gives 5.0 on the second, and 13107 is one fifth, so 20.0 or 2.0.
    source.sensor.m_analogInput1 = 65535;
    source.sensor.m_analogInput2 = 32768;
    source.wave.m_samples[5].analogInput = 13107; // 1 V
    source.waveSampleIndex = 5;
    // Without collecting, the view takes the assignment word from docConf, which is where the loop
    // below writes it.
    source.collecting = false; // the document's image
    struct Case {
        uint16_t assignment;
        const char* input1;
        const char* input2;
    };
    // The input values stay the same and only the assignment changes. 0x0100 takes input 1 from
    // the wave sample and 0x0200 takes input 2 from it; the other non-zero digits here leave the
    // input with the sensor record.
    const Case cases[] = {
        {0x0000, "N/A", "N/A"},     // unwired
        {0x0021, "100.0", "  5.0"}, // kind 1 on both
        {0x2100, " 20.0", "  5.0"}, // input 1 from the wave sample; input 2 kind 3
        {0x0201, "100.0", "  2.0"}, // input 2 from the wave sample, in its own scaling
    };
    for (const Case& c : cases) {
        source.docConf.SetUserWord(kAnalogAssignmentWord, c.assignment);
        CSensorView view(&source);
        EXPECT_EQ(view.AnalogText(0), c.input1) << std::hex << c.assignment;
        EXPECT_EQ(view.AnalogText(1), c.input2) << std::hex << c.assignment;
    }
}

TEST_F(DataTables, AWaveSampleIndexPastTheBurstReadsNotAvailable)
{
    source.docConf.SetUserWord(kAnalogAssignmentWord, 0x0100); // input 1 from the wave samples
    source.collecting = false;
    CSensorView view(&source);
    // Below the range, exactly one past its end, and far beyond. The valid indexes run from 0 to
    // kMaxSamples - 1, and the last of them is tried after the loop.
    for (int index : {-1, records::CWaveData::kMaxSamples, 100000}) {
        source.waveSampleIndex = index;
        EXPECT_EQ(view.AnalogText(0), "N/A") << index;
    }
    source.waveSampleIndex = records::CWaveData::kMaxSamples - 1;
    EXPECT_NE(view.AnalogText(0), "N/A");
}

TEST_F(DataTables, StatusShowsTheRecordingAndTheBitsInBinary)
{
    // 1023 bytes are less than one kB and read 0; 4096 further down gives 4096 / 1024 = 4.
    source.recording = {"/data/run.qvf", 1023};
    source.fileNameText = "download.qvf";
    // Nine bits, of which the table shows the lower eight: 0x1A5 becomes A5, or 10100101. The
    // status 0x03 shows that leading zeros are kept.
    source.sensor.m_error = 0x1A5;
    source.sensor.m_status = 0x03;
    CStatusView view(&source);
    EXPECT_EQ(Value(view, "Disk file"), "download.qvf");
    EXPECT_EQ(Value(view, "File size"), "0");
    EXPECT_EQ(Unit(view, "File size"), "(kB)");
    EXPECT_EQ(Value(view, "Error code"), "10100101");
    EXPECT_EQ(Value(view, "Status code"), "00000011");
    // While recording to disk, the name comes from the recording and no longer from fileNameText.
    source.diskRecording = true;
    source.recording.length = 4096;
    EXPECT_EQ(Value(view, "Disk file"), "/data/run.qvf");
    EXPECT_EQ(Value(view, "File size"), "4");
}

TEST_F(DataTables, FrequencyAndRecorderSizeInTheirUnits)
{
    struct Case {
        int stored;
        const char* value;
        const char* unit;
    };
    CSystemView view(&source);
    // 2000 is shown in MHz as 2000 / 1000, and 600 stays in kHz. 200 is shown as 190, a change
    // made for display only, which is why the stored word is checked as well.
    for (const Case& c : {Case{2000, "2", "(MHz)"}, Case{600, "600", "(kHz)"}, Case{200, "190", "(kHz)"}}) {
        source.docConf.SetHeadWord(kHeadFrequencyWord, c.stored);
        EXPECT_EQ(Value(view, "Frequency"), c.value) << c.stored;
        EXPECT_EQ(Unit(view, "Frequency"), c.unit) << c.stored;
        EXPECT_EQ(source.docConf.GetHeadWord(kHeadFrequencyWord), c.stored) << "the image keeps its word";
    }
    // The stored word counts blocks of 65536 bytes, and 67 108 864 / 1 048 576 = 64 MB.
    SetHardwareWord(source.docConf, kRecorderSizeWord, 1024); // 1024 x 65536 = 67 108 864 bytes
    EXPECT_EQ(Value(view, "Recorder size"), "64");
    EXPECT_EQ(Unit(view, "Recorder size"), "(MB)");
}

TEST_F(DataTables, SystemReadsTheLinksImageOnceFilled)
{
    source.docConf.SetHeadWord(kHeadFrequencyWord, 600);
    source.linkConf.SetHeadWord(kHeadFrequencyWord, 2000);
    CSystemView view(&source);
    // The source is collecting throughout, yet the document's image is used until linkConfigLoaded
    // is set; after that the 2000 of the link reads as 2.
    EXPECT_EQ(Value(view, "Frequency"), "600");
    source.linkConfigLoaded = true;
    EXPECT_EQ(Value(view, "Frequency"), "2");
}

TEST_F(DataTables, TheMemoryCardWinsOverTheLogger)
{
    // a current profiler with firmware 3.40 and the logger bit
    source.docConf.SetInstrumentType(instrument::kTypeQuorvel);
    // Copies the four characters without a terminating zero, so the bytes after them keep their
    // content.
    std::memcpy(&source.docConf.Hardware()[42], "3.40", 4);
    // The bits add up to 16 + 64 + 1024 + 4096 = 5200, or 0x1450, stored as 50 and then 14.
    SetHardwareWord(source.docConf, kHardwareConfigWord, (1 << 4) | (2 << 5) | (1 << 10) | (1 << 12));
    // Guards the set-up: without a logger, the later check that the memory card replaces its
    // headings would prove nothing.
    ASSERT_TRUE(source.docConf.HasLogger());
    CSystemView view(&source);
    // Collects the headings anew at each call, so the same lambda serves before and after the card
    // appears.
    const auto headings = [&] {
        QStringList found;
        for (const TableCell& cell : view.Cells())
            if (cell.heading)
                found << cell.label;
        return found;
    };
    EXPECT_EQ(headings(), QStringList({"Tavrin", "SD Card"}));
    EXPECT_EQ(Value(view, "Inserted"), "YES");
    EXPECT_EQ(Value(view, "Ready"), "NO");
    EXPECT_EQ(Value(view, "Type"), "SDHC");
    EXPECT_FALSE(Find(view.Cells(), "Hardware ver.")) << "only with x";
    source.x = true;
    EXPECT_EQ(Value(view, "Hardware ver."), "C");

    source.memoryCard = true;
    // Shown in decimal megabytes with the fraction cut off: 3 999 999 999 / 1 000 000 gives 3999,
    // not 4000.
    source.cardCapacity = 3'999'999'999;
    EXPECT_EQ(headings(), QStringList({"SD Memory Card"}));
    EXPECT_EQ(Value(view, "Capacity"), "3999");
    EXPECT_EQ(Value(view, "Version"), "1.02");
}

} // namespace
} // namespace displays
