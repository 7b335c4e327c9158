#include "link/MemoryLine.h"
#include "link/tests/OnlineFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace devlink {
namespace {

using testkit::Announced;
using testkit::Bytes;
using testkit::Concat;
using testkit::OnlineLink;
using testkit::Profile;
using ::testkit::RecordBuilder;

Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// A profile with a wrong checksum whose payload holds a whole velocimeter
// system record: the search behind the failed sync byte must find it.
Bytes BadProfileHolding(const Bytes& inner)
{
    RecordBuilder b(0x20);
    b.TotalSize(130).BadChecksum();
    for (size_t i = 0; i < inner.size(); ++i)
        b.At(10 + i, inner[i]);
    return b.Build();
}

TEST(QzCommReaderTest, FramesTheStreamInChunksOfEverySize)
{
    const Bytes system = RecordBuilder(0x11).TotalSize(28).Build();
    const Bytes stream = Concat({
        Text("Prompt>\r\n"),
        {0xA5, 0x99},                                              // no record id
        Profile(1),                                                //
        BadProfileHolding(system),                                 // posts error 1, then the inner record
        RecordBuilder(0x03).TotalSize(6148).BadChecksum().Build(), // never tested
        RecordBuilder(0x07).TotalSize(20).Checksum(0).Build(),     // zero checksum: not tested
        {0xA5, 0x20, 0x00, 0x00, 0xA5, 0x20, 0x01, 0x00, 0x17},    // size fields 0 and 1
        Profile(2),
    });
    const std::vector<std::string> expected = {"R20", "E1", "R11", "R03", "R07", "R20"};

    std::vector<size_t> chunks;
    for (size_t n = 1; n <= 300; ++n)
        chunks.push_back(n);
    for (size_t n : {511u, 1000u, 4095u, 4096u, 6148u, 8191u, 8192u, 9000u})
        chunks.push_back(n);
    chunks.push_back(stream.size());
    for (const size_t chunk : chunks) {
        OnlineLink o(instrument::kTypeStavik); // velocimeters announce every record
        o.Feed(stream, chunk);
        ASSERT_EQ(Announced(o.Messages()), expected) << "chunk " << chunk;
    }
}

TEST(QzCommReaderTest, ProfilesEvery50msAreAnnouncedEverySecondOne)
{
    OnlineLink o(instrument::kTypeQuorvel);
    Bytes all;
    for (int i = 0; i < 20; ++i) {
        o.clock.Advance(50);
        o.Feed(Profile(static_cast<uint8_t>(i)), 130);
    }
    const auto announced = Announced(o.Messages());
    EXPECT_EQ(announced, std::vector<std::string>(10, "R20"));
}

TEST(QzCommReaderTest, AWholeBurstIsAnnouncedOnceAtItsEnd)
{
    struct Case {
        int samples;
        bool profileAfter;
    };
    const Case cases[] = {{1024, false}, {1000, true}};
    for (const auto& c : cases) {
        OnlineLink o(instrument::kTypeRavk, 0); // nothing is due before the burst ends
        Bytes stream = RecordBuilder(0x31).TotalSize(60).At(6, 0x00).At(7, 0x04).Build(); // 1024 samples
        const Bytes sample = RecordBuilder(0x30).TotalSize(24).Build();
        for (int i = 0; i < c.samples; ++i)
            stream.insert(stream.end(), sample.begin(), sample.end());
        if (c.profileAfter)
            stream = Concat({stream, Profile()});
        o.Feed(stream, 97);
        EXPECT_EQ(Announced(o.Messages()), std::vector<std::string>{"R34"}) << c.samples;
    }
}

// A burst header too short to hold its sample count starts a burst of no
// known length: the bytes behind it (here the next sample's size field,
// 12 words) are no count.
TEST(QzCommReaderTest, AHeaderTooShortForItsCountEndsNoBurst)
{
    OnlineLink o(instrument::kTypeRavk, 0); // nothing is due before a burst ends
    Bytes stream = RecordBuilder(0x31).TotalSize(8).Build();
    const Bytes sample = RecordBuilder(0x30).TotalSize(24).Build();
    for (int i = 0; i < 12; ++i)
        stream.insert(stream.end(), sample.begin(), sample.end());
    o.Feed(stream, stream.size());
    EXPECT_EQ(Announced(o.Messages()), std::vector<std::string>{});
}

// The kept copies of the latest records hold the last record and zeros,
// never the tail of a longer record before it.
TEST(QzCommReaderTest, AShortRecordLeavesNothingOfTheOneBeforeInTheKeptCopies)
{
    struct Case {
        uint8_t id;
        size_t full, shorter;
        std::function<const uint8_t*(const CQzComm&)> area;
        size_t areaSize;
    };
    const Case cases[] = {
        {0x50, 42, 10, [](const CQzComm& l) { return l.m_lastVelocityHeader.data(); }, 42},
        {0x02, 32, 12, [](const CQzComm& l) { return l.m_lastSensorBytes.data(); }, 32},
        {0x41, 546, 20, [](const CQzComm& l) { return l.m_lastEcho.data(); }, 546},
        {0x20, 130, 40, [](const CQzComm& l) { return l.m_lastRecord.data(); }, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.id));
        OnlineLink o(instrument::kTypeDorvanel);
        const Bytes shorter = RecordBuilder(c.id).TotalSize(c.shorter).Build();
        o.Feed(RecordBuilder(c.id).TotalSize(c.full).Build(), c.full);
        o.Feed(shorter, shorter.size());
        const uint8_t* kept = c.area(o.link);
        EXPECT_EQ(Bytes(kept, kept + c.shorter), shorter);
        EXPECT_EQ(Bytes(kept + c.shorter, kept + c.areaSize), Bytes(c.areaSize - c.shorter, 0));
    }
}

TEST(QzCommReaderTest, SensorRecordsFeedTheCompassCalibration)
{
    auto sensor = [](uint8_t status, int16_t x, int16_t y, int16_t z) {
        RecordBuilder b(0x02);
        b.TotalSize(32).At(12 - 4, status);
        const int16_t mag[3] = {x, y, z};
        for (size_t i = 0; i < 3; ++i) {
            b.At(18 - 4 + 2 * i, static_cast<uint8_t>(mag[i]));
            b.At(18 - 4 + 2 * i + 1, static_cast<uint8_t>(static_cast<uint16_t>(mag[i]) >> 8));
        }
        return b.Build();
    };
    struct Case {
        int type;
        uint8_t status;
        size_t samples;
        std::array<int16_t, 3> sample;
        bool flipped;
    };
    const Case cases[] = {
        {instrument::kTypeQuorvel, 0x00, 1, {100, 200, -300}, false},
        {instrument::kTypeQuorvel, 0x01, 1, {100, -200, 300}, true}, // Z axis down: y and z turned
        {instrument::kTypeDorvanel, 0x00, 0, {}, false},             // no compass on the lab velocimeter
    };
    for (const auto& c : cases) {
        OnlineLink o(c.type);
        o.link.m_compassCalib.Reset(CCompassCalib::kSingleRotation, false);
        o.Feed(sensor(c.status, 100, 200, -300), 32);
        ASSERT_EQ(o.link.m_compassCalib.GetSampleCount(), c.samples) << c.type;
        if (c.samples) {
            EXPECT_EQ(o.link.m_compassCalib.GetSample(0), c.sample);
            EXPECT_EQ(o.link.m_compassCalib.m_zFlipped, c.flipped);
        }
    }
}

TEST(QzCommReaderTest, ReaderThreadFramesWhatTheLineBrings)
{
    auto wire = CMemoryWire::Create();
    platform::MessageQueue queue;
    testkit::CTestLink link;
    link.SetLineFactory([&] { return wire->MakePortEnd(); });
    link.SetTarget(&queue);
    link.SetType(instrument::kTypeStavik);
    wire->SetFarBaud(115200);
    ASSERT_TRUE(link.Open("wire"));
    ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
    link.SetReaderTimeout(50);
    ASSERT_TRUE(link.StartAcquisition());
    // the reader purges the line when it starts, so the far end keeps
    // sending, in pieces, until three records came through
    std::vector<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        const Bytes stream = Concat({Text("noise"), Profile(1)});
        for (size_t at = 0; at < stream.size(); at += 50)
            wire->FarWrite(stream.data() + at, std::min<size_t>(50, stream.size() - at));
        platform::Message m;
        while (queue.WaitAndTake(m, 100))
            if (m.id == WM_RECORD_ARRIVED)
                got.push_back("R" + std::to_string(m.wParam));
    }
    link.StopAcquisition();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[2], "R32");
    EXPECT_FALSE(link.IsCommEventRunning());
}

} // namespace
} // namespace devlink
