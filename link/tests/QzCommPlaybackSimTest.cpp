/*
 * Collects ten distinct profiles live from a simulated instrument while recording them, then
 * replays the recording through the same link and expects identical decoded values. In both passes
 * the window's record callback copies the link's current data under its record lock into one
 * shared list. The test thread reads or clears that list only once the window has settled, and
 * moves the live results aside before the replay fills it again.
 */
#include "base/testkit/FastClock.h"
#include "link/MemoryLine.h"
#include "link/tests/OnlineFixture.h"
#include "link/tests/PlaybackFixture.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <cstring>
#include <tuple>

namespace devlink {
namespace {

using testkit::Bytes;
using testkit::ReplayWindow;
namespace files = datafiles::testkit;

// What the document shows of one profile: its clock, sensors, velocities and amplitudes.
struct Shown {
    // The doubles are compared exactly, without a tolerance, because live data and replay should
    // decode the same bytes to the same values.
    std::tuple<int, int, int, int, int, int> clock;
    std::tuple<double, double, double, double, double, double, double> sensors;
    std::array<double, 3> velocity{};
    std::array<uint16_t, 3> amplitude{};
    bool operator==(const Shown&) const = default;
};

// Reads through references into the link, so the caller must hold the link's RecordLock, as Copy
// does. Taking the first cell and three beams covers the records built here, which have three
// beams and one cell.
Shown Snapshot(const CQzComm& link)
{
    const auto& c = link.GetCurrentData();
    const auto& s = link.GetSensorData();
    Shown shown;
    const auto& t = c.m_recordClock;
    shown.clock = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    shown.sensors = {s.m_battery, s.m_soundSpeed, s.m_heading, s.m_pitch, s.m_roll, s.m_temperature, s.m_pressure};
    for (size_t beam = 0; beam < 3; ++beam) {
        shown.velocity[beam] = c.m_cells[0].velocity[beam];
        shown.amplitude[beam] = c.m_cells[0].amplitude[beam];
    }
    return shown;
}

// Nearly all values depend on n, so a lost or swapped record shows up. For n = 3 the raw heading
// is 300, the pitch -3 and the temperature 1003, and beam index 1 has velocity 110 and amplitude
// 4. As n is also the clock's second, it must stay below 60.
Bytes Profile(int n)
{
    files::ProfileSensors sensors;
    sensors.heading = 100 * n;
    sensors.pitch = -n;
    sensors.temperature = 1000 + n;
    sensors.pressureLow = 500 + n;
    files::Clock clock;
    clock.second = n;
    return files::ProfileRecord(
        0x20, 3, 1, clock, sensors, [&](int beam, int) { return 37 * n - beam; },
        [&](int beam, int) { return n + beam; });
}

// A live collection from the simulated instrument, recorded to disk, then
// the recording replayed: the document must see the same profiles.
class PlaybackOfALiveRecording : public testing::Test {
protected:
    void SetUp() override
    {
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        link.SetClock(&fast);
        link.SetReaderTimeout(100);
        link.m_commandTimeout = 2000;
        instrument.SetBaud(115200);
        wire->SetFarBaud(115200);
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        ASSERT_EQ(link.GetState(), protocol::kStateCommand);
        // a velocimeter announces every record, so the document sees them all
        const Bytes hardware = files::HardwareBlock("QSV 1234");
        const Bytes head = files::HeadBlock(3);
        const Bytes user = files::UserBlock({3, 1});
        // The configuration is put into the link directly instead of being read from the
        // simulator. Type, beams and cells are set before SetupRecords, and the 3 by 1 layout must
        // agree with the records Profile builds.
        ASSERT_TRUE(link.Conf().SetConfiguration(hardware.data(), head.data(), user.data()));
        link.SetType(link.Conf().GetInstrumentType());
        link.SetBeamsAndCells(3, 1);
        link.SetupRecords();
        window.OnRecord([this] { Copy(); });
    }
    // What the document does at each record-arrived message.
    void Copy()
    {
        // Held across the whole snapshot, so that its fields come from one record.
        std::lock_guard lock(link.RecordLock());
        shown.push_back(Snapshot(link));
    }
    void TearDown() override
    {
        // A failed ASSERT can leave the test while a replay is running, so playback is stopped
        // before the link disconnects.
        link.StopPlayback();
        link.Disconnect();
    }

    ::testkit::FastClock fast{20};
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    sim::CSimInstrument instrument;
    sim::CSimWire far{instrument, wire};
    testkit::CTestLink link;
    ReplayWindow window{link};
    std::vector<Shown> shown; // on the window's thread only, until it settles
};

TEST_F(PlaybackOfALiveRecording, ShowsTheSameProfilesAsTheCollection)
{
    constexpr int kRecords = 10;
    std::vector<Bytes> stream;
    for (int n = 1; n <= kRecords; ++n)
        stream.push_back(Profile(n));
    // The simulator holds all ten profiles but may send just one at first; the callback below
    // releases the others.
    instrument.Edit([&](sim::CSimCore& core) {
        core.measuring.pattern = stream;
        core.measuring.records = 1;
        core.measuring.intervalMs = 40;
    });
    // The next record goes once the window copied this one: a busy machine
    // may hold the window longer than any interval.
    window.OnRecord([this] {
        Copy();
        instrument.Edit([](sim::CSimCore& core) {
            // The limit climbs from 1 to 10 over nine callbacks, and the tenth leaves it alone.
            // Streaming is switched on again because the simulator had already sent as many
            // records as it was allowed.
            if (core.measuring.records < kRecords) {
                ++core.measuring.records;
                core.measuring.streaming = true;
            }
        });
    });
    ::testkit::TempDir dir;
    ASSERT_TRUE(link.StartRecording(dir.Path("live"), false, false, false));
    ASSERT_TRUE(link.StartMeasurement(instrument::kStartSerialOutput)) << link.GetLastErrorText();
    ASSERT_TRUE(ReplayWindow::WaitFor([&] { return window.Tags().size() >= kRecords; }));
    ASSERT_TRUE(link.Stop()) << link.GetLastErrorText();
    ASSERT_TRUE(link.StopRecording());
    // After this the window's thread has finished with shown, so the test may copy and clear it.
    // The callback is then replaced so that the replay no longer drives the simulator.
    ASSERT_TRUE(window.Settled());
    const std::vector<Shown> live = shown;
    shown.clear();
    window.OnRecord([this] { Copy(); });

    ASSERT_TRUE(link.OpenPlaybackFile(dir.Path("live.qbd")));
    EXPECT_EQ(link.GetInstrumentType(), instrument::kTypeStavik);
    link.m_playbackInterval = 1;
    ASSERT_TRUE(link.StartPlayback()) << link.GetLastErrorText();
    link.ResumePlayback();
    ASSERT_TRUE(ReplayWindow::WaitFor([&] { return window.Ended(); }));
    ASSERT_TRUE(window.Settled());

    // These size checks are fatal because the loop indexes both lists.
    ASSERT_EQ(live.size(), static_cast<size_t>(kRecords));
    ASSERT_EQ(shown.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_TRUE(shown[i] == live[i]) << "profile " << i + 1;
    // Guards against an empty success: if Snapshot gave the same values for all records, the
    // comparisons above would pass without proving anything.
    EXPECT_NE(live.front(), live.back());
}

} // namespace
} // namespace devlink
