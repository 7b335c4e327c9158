/*
 * Follows a CT sample from raw serial bytes to a message in the window. The collector tests feed
 * chosen read boundaries and noise straight into the line parser. The link tests run the whole
 * start on an in-memory wire: the link sends its set-up commands, the simulated sensor takes or
 * refuses them, and after success a poller delivers samples until it is stopped.
 */
#include "link/MicroCatComm.h"
#include "base/testkit/FastClock.h"
#include "base/testkit/TempDir.h"
#include "link/CtLineCollector.h"
#include "link/LinkMessages.h"
#include "link/MemoryLine.h"
#include "platform/MessageTarget.h"
#include "tools/sim/SimCtSensor.h"
#include "tools/sim/SimLinks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace devlink {
namespace {

using sim::CSimCtSensor;

struct Collected {
    double temperature;
    double conductivity;
};

// Feeds the reads in turn; the lines they completed.
std::vector<Collected> Collect(const std::vector<std::string>& reads)
{
    // One collector serves all the reads of a case, so an unfinished line carries over to the next
    // read.
    CCtLineCollector collector;
    std::vector<Collected> lines;
    for (const auto& read : reads)
        if (auto line = collector.Take(reinterpret_cast<const uint8_t*>(read.data()), read.size()))
            lines.push_back({line->temperature, line->conductivity});
    return lines;
}

TEST(CtLineCollector, JoinsReadsIntoLinesAndPassesOverWhatIsNoLine)
{
    const std::string good = "  21.3456,  4.56789, 0.123\r\n";
    const std::string noise(512, 'x');
    // A read gives at most one line, so two lines from the two reads split after the carriage
    // return mean that the return alone completes a line and the late line feed is passed over.
    // The four noise reads add up to 4 * 512 = 2048 bytes, and the good line after them must still
    // come out.
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::vector<Collected> lines;
    } cases[] = {
        {"one read", {good}, {{21.3456, 4.56789}}},
        {"split across two reads", {"  21.34", "56,  4.56789, 0.123\r\n"}, {{21.3456, 4.56789}}},
        {"split after the carriage return",
         {"  21.3456,  4.56789, 0.123\r", "\n" + good},
         {{21.3456, 4.56789}, {21.3456, 4.56789}}},
        {"a line without a comma is dropped", {"S>\r\n", good}, {{21.3456, 4.56789}}},
        {"a comma in the first eight bytes", {"1.5,2.25\r\n"}, {{1.5, 2.25}}},
        {"a line that is no numbers", {"abc,def\r\n", good}, {{21.3456, 4.56789}}},
        {"2 KiB without a line end, then a line", {noise, noise, noise, noise, good}, {{21.3456, 4.56789}}},
        {"one read larger than the area", {std::string(2048, 'x') + good}, {{21.3456, 4.56789}}},
        {"noise with a carriage return", {"x,y\r", good, good}, {{21.3456, 4.56789}, {21.3456, 4.56789}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = Collect(c.reads);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].temperature, c.lines[i].temperature);
            EXPECT_DOUBLE_EQ(lines[i].conductivity, c.lines[i].conductivity);
        }
    }
}

TEST(CtLineCollector, KeepsTheLineBytesThroughItsLineEnd)
{
    CCtLineCollector collector;
    const std::string read = "S>  21.3456,  4.56789, 0.123\r\nrest";
    const auto line = collector.Take(reinterpret_cast<const uint8_t*>(read.data()), read.size());
    ASSERT_TRUE(line);
    // The line starts eight bytes before its first comma: the comma is at offset 11, so the bytes
    // from offset 3 on are kept, and "S>" and one blank fall away. The 4 bytes of "rest" stay
    // stored.
    EXPECT_EQ(line->bytes, " 21.3456,  4.56789, 0.123\r\n");
    EXPECT_EQ(collector.Stored(), 4u);
}

// The CT link on an in-memory wire to a simulated sensor at 9600 baud, its
// waits running ten times as fast.
class CtSensorOnWire : public testing::Test {
protected:
    void SetUp() override
    {
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        link.SetClock(&clock);
        wire->SetFarBaud(9600);
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 0, 100, 1000));
        ASSERT_TRUE(link.SetReadTimeouts(CSerialPort::kMaxDword, CSerialPort::kMaxDword, 100));
        link.SetTarget(&window);
        // Reaches the sensor as NAVG=5 or NCYCLES=5 in the tables below.
        link.m_averaging = 5;
    }
    void TearDown() override
    {
        // The window is declared last and so destroyed first; the poller must have ended by then,
        // as it posts there.
        link.StopAcquisition();
        link.Close();
    }

    ::testkit::FastClock clock{10};
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    CSimCtSensor sensor;
    std::unique_ptr<sim::CSimWire> far = std::make_unique<sim::CSimWire>(sensor, wire);
    CMicroCatComm link;
    platform::MessageQueue window;
};

struct StartCase {
    const char* what;
    CSimCtSensor::Model model;
    std::vector<std::string> refused;
    std::vector<std::string> commands;
};

TEST_F(CtSensorOnWire, EachModelIsSetUpInItsOwnWordsAndDeliversSamples)
{
    // FORMAT=1 acts as a probe: its refusal does not end the start but selects another set of
    // words. An SI that refuses OUTPUTFORMAT=4 as well gets OUTPUTFORMAT=1 next, and its sequence
    // ends with START instead of QS.
    const StartCase cases[] = {
        {"SM taking FORMAT=1",
         CSimCtSensor::Model::SM,
         {},
         {"FORMAT=1", "NAVG=5", "SAMPLENUM=0", "FORMAT=1", "REFPRESS=1", "STORETIME=N", "SYNCWAIT=0", "SYNCMODE=Y",
          "QS"}},
        {"SM refusing FORMAT=1",
         CSimCtSensor::Model::SM,
         {"FORMAT=1"},
         {"FORMAT=1", "OUTPUTFORMAT=1", "REFERENCEPRESSURE=1", "OUTPUTSAL=N", "OUTPUTSV=N", "SYNCMODE=Y", "QS"}},
        {"SI taking FORMAT=1",
         CSimCtSensor::Model::SI,
         {},
         {"STOP", "STOP", "FORMAT=1", "NCYCLES=5", "SINGLESAMPLE=Y", "AUTORUN=Y", "FORMAT=1", "REFPRESS=1",
          "OUTPUTTIME=N", "OUTPUTBINARY=N", "OUTPUTSAL=N", "OUTPUTSV=N", "QS"}},
        {"SI refusing FORMAT=1 and OUTPUTFORMAT=4",
         CSimCtSensor::Model::SI,
         {"FORMAT=1", "OUTPUTFORMAT=4"},
         {"STOP", "STOP", "FORMAT=1", "OUTPUTEXECUTEDTAG=N", "SAMPLEMODE=1", "OUTPUTFORMAT=4", "OUTPUTFORMAT=1",
          "OUTPUTTIME=N", "OUTPUTSAL=N", "OUTPUTSV=N", "STOREDATA=N", "AUTORUN=Y", "START"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        far.reset();
        CSimCtSensor fresh(c.model);
        for (const auto& command : c.refused)
            fresh.Refuse(command);
        far = std::make_unique<sim::CSimWire>(fresh, wire);
        link.m_model = c.model == CSimCtSensor::Model::SM ? CMicroCatComm::kModelSM : CMicroCatComm::kModelSI;

        ASSERT_TRUE(link.StartSampling()) << link.GetReplyText();
        EXPECT_EQ(fresh.Commands(), c.commands);
        EXPECT_EQ(fresh.Breaks(), c.model == CSimCtSensor::Model::SM ? 1 : 0);
        platform::Message message;
        ASSERT_TRUE(window.WaitAndTake(message, 5000));
        EXPECT_EQ(message.id, WM_AUX_RECORD);
        EXPECT_EQ(message.wParam, 0u);
        EXPECT_EQ(message.lParam, 3);
        records::CCTDData sample;
        link.CopySample(sample);
        EXPECT_DOUBLE_EQ(sample.m_temperature, 21.3456);
        EXPECT_DOUBLE_EQ(sample.m_conductivity, 4.56789);
        EXPECT_EQ(sample.m_valid, 1);
        EXPECT_NE(sample.m_time.wYear, 0);
        link.StopAcquisition();
        EXPECT_FALSE(link.IsRunning());
        // Drops the samples queued after the first, so that the next case cannot take one as its
        // own. This holds only because the poller has already stopped.
        window.DispatchPending([](const platform::Message&) { return 0; });
        // The sensor of this pass dies with it, so the wire's end that uses it goes first.
        far.reset();
    }
}

TEST_F(CtSensorOnWire, ARefusedCommandEndsTheStartWithoutAPoller)
{
    // An SM gets SAMPLENUM=0 third, after it took FORMAT=1, so this refusal falls in the middle of
    // the set-up. Being the last command heard shows that nothing followed it.
    sensor.Refuse("SAMPLENUM=0");
    sensor.SetModel(CSimCtSensor::Model::SM);
    link.m_model = CMicroCatComm::kModelSM;
    EXPECT_FALSE(link.StartSampling());
    EXPECT_EQ(sensor.Commands().back(), "SAMPLENUM=0");
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(CtSensorOnWire, ASilentSensorEndsTheStart)
{
    far.reset(); // nothing at the far end
    EXPECT_FALSE(link.StartSampling());
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(CtSensorOnWire, StoppingJoinsThePollerAndClosesItsRecording)
{
    ::testkit::TempDir dir;
    const std::string path = dir.Path("ct.txt");
    ASSERT_TRUE(link.OpenDiskFile(path, false));
    link.m_model = CMicroCatComm::kModelSI;
    ASSERT_TRUE(link.StartSampling());
    platform::Message message;
    ASSERT_TRUE(window.WaitAndTake(message, 5000));
    link.StopAcquisition();
    EXPECT_FALSE(link.IsRunning());
    EXPECT_FALSE(link.IsCommEventRunning());
    EXPECT_FALSE(link.IsDiskFileOpen());
    std::ifstream recorded(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    // Only the first line is compared, as more may have arrived before the stop. It has 27 bytes:
    // 25 of text, counted from eight bytes before the comma, and 2 of line end.
    EXPECT_EQ(text.substr(0, 27), " 21.3456,  4.56789, 0.123\r\n");
}

} // namespace
} // namespace devlink
