#include "base/testkit/TempDir.h"
#include "link/tests/OnlineFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace devlink {
namespace {

using testkit::Bytes;
using ::testkit::RecordBuilder;

constexpr int kRecords = 10000;
constexpr size_t kVelocityAt = 118; // first velocity word of a 0x20 profile

// A profile whose three beam velocities all carry the sequence number.
Bytes Tagged(int16_t tag)
{
    RecordBuilder b(0x20);
    b.TotalSize(130);
    for (size_t beam = 0; beam < 3; ++beam) {
        b.At(kVelocityAt - 4 + 2 * beam, static_cast<uint8_t>(tag));
        b.At(kVelocityAt - 4 + 2 * beam + 1, static_cast<uint8_t>(static_cast<uint16_t>(tag) >> 8));
    }
    return b.Build();
}

// The reader's work runs on its own thread, fed the stream in pieces as
// the port hands them over, while the window's thread copies the records
// whenever one is announced, as the document does, and splits the
// recording once half-way.
TEST(QzCommCollectionTest, WindowCopiesWhileTheReaderCollects)
{
    ::testkit::TempDir dir;
    platform::MessageQueue queue;
    testkit::CTestLink link;
    link.SetTarget(&queue);
    link.SetType(instrument::kTypeStavik); // every record is announced
    link.m_asciiOutput = true;
    ASSERT_TRUE(link.StartRecording(dir.Path("first"), false, false, false));

    // the window keeps up with a real line: the reader stays at most a few
    // hundred records ahead of what the window has seen
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<int> seen{-1};
    std::thread reader([&] {
        Bytes stream;
        for (int i = 0; i < kRecords; ++i) {
            while (i - seen.load() > 300 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Bytes r = Tagged(static_cast<int16_t>(i));
            stream.insert(stream.end(), r.begin(), r.end());
            if (stream.size() > 1000 || i == kRecords - 1) {
                link.ProcessReceived(stream.data(), stream.size() - 37, nullptr);
                link.ProcessReceived(stream.data() + stream.size() - 37, 37, nullptr);
                stream.clear();
            }
        }
    });

    platform::Message m;
    records::CCurrentData copy;
    int announced = 0, last = -1, torn = 0, backwards = 0, errors = 0;
    bool split = false;
    while (last < kRecords - 1 && std::chrono::steady_clock::now() < deadline) {
        if (!queue.WaitAndTake(m, 100))
            continue;
        if (m.id == WM_COMM_ERROR)
            ++errors;
        if (m.id != WM_RECORD_ARRIVED)
            continue;
        {
            std::lock_guard lock(link.RecordLock());
            copy.Copy(link.m_currentData);
        }
        const auto& v = copy.m_cells[0].velocity;
        torn += v[0] != v[1] || v[1] != v[2];
        const int tag = static_cast<int>(std::lround(v[0] * 1000));
        if (tag < 0)
            continue;
        ++announced;
        backwards += tag < last;
        last = std::max(last, tag);
        seen = last;
        if (!split && tag > kRecords / 2) {
            split = true;
            link.StopRecording();
            ASSERT_TRUE(link.StartRecording(dir.Path("second"), false, false, true));
        }
    }
    reader.join();
    link.StopRecording();
    while (queue.WaitAndTake(m, 0))
        announced += m.id == WM_RECORD_ARRIVED;

    EXPECT_EQ(last, kRecords - 1);
    EXPECT_GE(announced, kRecords);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(errors, 0);
    // both pieces begin with the configuration, the second with its mark
    const Bytes second = ::testkit::ReadBytes(dir.Path("second.qbd"));
    ASSERT_GT(second.size(), CQzComm::kRecordingHeaderSize + 26);
    EXPECT_EQ(second[CQzComm::kRecordingHeaderSize + 1], instrument::kIdFileMark);
    EXPECT_FALSE(::testkit::ReadBytes(dir.Path("first.qsa")).empty());
}

// A stop or a disconnect on the window's thread clears the file-mark switch
// while the reader may still be recording what came in; the two must not race.
TEST(QzCommCollectionTest, EndingClearsTheFileMarkWhileTheReaderRecords)
{
    struct Case {
        const char* name;
        bool (CQzComm::*end)();
    };
    const Case cases[] = {{"stop", &CQzComm::Stop}, {"disconnect", &CQzComm::Disconnect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testkit::TempDir dir;
        platform::MessageQueue queue;
        testkit::CTestLink link;
        link.SetTarget(&queue);
        ASSERT_TRUE(link.StartRecording(dir.Path("ended"), false, false, false));
        std::atomic<bool> started{false}, done{false};
        std::thread reader([&] {
            for (int i = 0; !done; ++i) {
                const Bytes r = Tagged(static_cast<int16_t>(i));
                link.ProcessReceived(r.data(), r.size(), nullptr);
                started = true;
            }
        });
        while (!started)
            std::this_thread::yield();
        (link.*c.end)(); // no port: a mode command fails, which does not matter here
        done = true;
        reader.join();
        link.StopRecording();
        EXPECT_FALSE(link.IsDiskFileOpen());
    }
}

} // namespace
} // namespace devlink
