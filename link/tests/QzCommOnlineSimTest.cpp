#include "base/testkit/FastClock.h"
#include "base/testkit/TempDir.h"
#include "instrument/BcdClock.h"
#include "link/MemoryLine.h"
#include "link/tests/OnlineFixture.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <chrono>

namespace devlink {
namespace {

using testkit::Bytes;
using testkit::Concat;
using testkit::Profile;

// The link with its own reader against the simulated instrument on the
// in-memory line.
class QzCommOnlineSimTest : public testing::Test {
protected:
    void SetUp() override
    {
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        link.SetClock(&fast);
        link.SetTarget(&queue);
        link.SetReaderTimeout(100);
        link.m_commandTimeout = 2000; // 100 ms of real time
        instrument.SetBaud(115200);
        wire->SetFarBaud(115200);
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        ASSERT_EQ(link.GetState(), protocol::kStateCommand);
    }
    void TearDown() override { link.Disconnect(); }

    // Record announcements and comm errors until `records` came or 60 s passed.
    std::vector<std::string> Collect(size_t records)
    {
        std::vector<std::string> got;
        size_t arrived = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (arrived < records && std::chrono::steady_clock::now() < deadline) {
            platform::Message m;
            if (!queue.WaitAndTake(m, 100))
                continue;
            const auto seen = testkit::Announced({m});
            got.insert(got.end(), seen.begin(), seen.end());
            arrived += m.id == WM_RECORD_ARRIVED;
        }
        return got;
    }

    ::testkit::FastClock fast{20}; // for the waits of breaks and the logger
    platform::MessageQueue queue;
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    sim::CSimInstrument instrument;
    sim::CSimWire far{instrument, wire};
    testkit::CTestLink link;
};

TEST_F(QzCommOnlineSimTest, CollectsAndRecordsTheStreamThenStops)
{
    ::testkit::TempDir dir;
    std::vector<Bytes> stream;
    for (uint8_t i = 0; i < 12; ++i)
        stream.push_back(Profile(i));
    stream[5] = ::testkit::RecordBuilder(0x20).TotalSize(130).BadChecksum().Build();
    instrument.Edit([&](sim::CSimCore& core) {
        core.measuring.pattern = stream;
        core.measuring.records = static_cast<uint32_t>(stream.size());
        core.measuring.intervalMs = 20;
        // the reader empties the line as it starts: the first record comes
        // well after that, as an instrument's first comes an interval after its start
        core.measuring.firstDelayMs = 1000;
    });
    link.SetType(instrument::kTypeStavik); // every record is announced
    ASSERT_TRUE(link.StartRecording(dir.Path("online"), false, false, false));
    ASSERT_TRUE(link.StartMeasurement(instrument::kStartSerialOutput)) << link.GetLastErrorText();
    EXPECT_EQ(instrument.GetState(), protocol::kStateMeasuring);

    std::vector<std::string> expected(11, "R20");
    expected.insert(expected.begin() + 5, "E1");
    EXPECT_EQ(Collect(11), expected);

    ASSERT_TRUE(link.Stop()) << link.GetLastErrorText();
    EXPECT_FALSE(link.IsRunning());
    EXPECT_FALSE(link.IsRecording());
    EXPECT_EQ(instrument.GetState(), protocol::kStateCommand);
    const Bytes file = ::testkit::ReadBytes(dir.Path("online.qbd"));
    Bytes all;
    for (const auto& r : stream)
        all.insert(all.end(), r.begin(), r.end());
    ASSERT_EQ(file.size(), CQzComm::kRecordingHeaderSize + all.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), file.begin() + CQzComm::kRecordingHeaderSize));
}

TEST_F(QzCommOnlineSimTest, TheSimulatedClockIsSetAndRead)
{
    const base::SYSTEMTIME t{2026, 12, 5, 18, 12, 30, 15, 0};
    ASSERT_TRUE(link.SetClock(t)) << link.GetLastErrorText();
    const double date = link.GetInstrumentClock();
    double expected = 0;
    base::SystemTimeToOleDate(t, expected);
    // the set may round up to the PC's next second
    EXPECT_GE(date, expected - 1e-9);
    EXPECT_LE(date, expected + 1.0 / 86400 + 1e-9);
}

TEST_F(QzCommOnlineSimTest, LoggerCommandsReachTheModule)
{
    struct Case {
        uint16_t status;
        bool refuse;
        bool started;
        const char* heard;
    };
    const Case cases[] = {
        {0, false, true, "SMTBS"},
        {1, false, true, "SESMTBS"}, // a running module is stopped first
        {0, true, false, "SMTBES"},  // a refused start stops the module
    };
    for (const auto& c : cases) {
        instrument.Edit([&](sim::CSimCore& core) {
            core.logger.status = c.status;
            core.logger.refuseStart = c.refuse;
            core.logger.heard.clear();
        });
        EXPECT_EQ(link.StartLogger(), c.started) << c.heard;
        EXPECT_EQ(instrument.Edit([](sim::CSimCore& core) { return core.logger.heard; }), c.heard);
    }
    ASSERT_TRUE(link.QueryLoggerSpace());
    EXPECT_EQ(link.GetLoggerCapacity(), 4u << 20);
    EXPECT_EQ(link.GetLoggerFreeBytes(), 3u << 20);
}

} // namespace
} // namespace devlink
