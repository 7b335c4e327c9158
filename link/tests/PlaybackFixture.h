#pragma once

#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/testkit/RecordBuilder.h"
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "planning/ForeignPlan.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Recorded files for the replay: the program's own with its configuration
// head, and the two foreign kinds, built byte by byte.
namespace devlink::testkit {

using Bytes = std::vector<uint8_t>;
namespace files = datafiles::testkit;

inline std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A profile (id 0x20) of three beams and one cell with `tag` in its first velocity.
inline Bytes TaggedProfile(int tag)
{
    return files::ProfileRecord(
        0x20, 3, 1, files::Clock{}, files::ProfileSensors{}, [&](int beam, int) { return tag * 10 + beam; },
        [](int beam, int) { return 50 + beam; });
}

// The tag of a replayed profile: its first velocity word / 10.
inline int TagOf(const uint8_t* record)
{
    return static_cast<int16_t>(instrument::ReadU16(record + 118)) / 10;
}

inline Bytes SensorRecord()
{
    return ::testkit::RecordBuilder(instrument::kIdSensor).TotalSize(32).Build();
}

// The configuration head of a native file: a current profiler of three beams and one cell.
inline Bytes NativeHead(files::UserSettings user = {3, 1})
{
    return files::ClassicHeader(user);
}

// An ".adp" head: parts A (64 bytes), B (64), C (256) and D (80).
struct AdpHead {
    Bytes a = Bytes(64, 0), b = Bytes(64, 0), c = Bytes(256, 0), d = Bytes(80, 0);

    AdpHead(int beams = 3, int cells = 2)
    {
        a[12] = 36;
        files::PutText(a, 13, "ADP12345");
        a[23] = 6;
        a[24] = static_cast<uint8_t>(beams);
        a[27] = 1;
        for (int i = 0; i < 9; ++i)
            files::Put16(a, 34 + 2 * static_cast<size_t>(i), 1000 + i);
        files::PutText(d, 4, "HEAD000042");
        files::Put16(c, 14, 350);
        files::Put16(c, 16, 15000);
        files::Put16(c, 18, cells);
        files::Put16(c, 20, 100);
        files::Put16(c, 22, 50);
        files::Put16(c, 29, 60);
        files::Put16(c, 31, 600);
        c[41] = 1;
    }
    Bytes All() const { return Join({a, b, c, d}); }
};

// One ".adp" record: velocity of beam b, cell c = 100 * (c + 1) + b, amplitude 10 * c + b.
inline Bytes AdpRecord(int beams, int cells, const std::string& serial = "ADP12345", int recordBeams = -1)
{
    const size_t bc = static_cast<size_t>(beams * cells);
    Bytes r(80 + 4 * bc + 2, 0);
    r[0] = instrument::kSync;
    r[1] = 0x20;
    files::Put16(r, 2, 80);
    files::PutText(r, 4, serial);
    files::Put16(r, 18, 2025);
    r[20] = 17, r[21] = 6, r[22] = 45, r[23] = 13, r[24] = 25, r[25] = 30;
    r[26] = static_cast<uint8_t>(recordBeams < 0 ? beams : recordBeams);
    files::Put16(r, 31, cells);
    files::Put16(r, 41, 1234);
    files::Put16(r, 43, static_cast<uint16_t>(-56));
    files::Put16(r, 45, 78);
    files::Put16(r, 47, 1850);
    instrument::WriteU32(&r[49], 123456);
    files::Put16(r, 58, 15123);
    r[75] = 60;
    for (int c = 0; c < cells; ++c) {
        for (int b = 0; b < beams; ++b) {
            files::Put16(r, 80 + 2 * static_cast<size_t>(c * beams + b), 100 * (c + 1) + b);
            r[80 + 3 * bc + static_cast<size_t>(c * beams + b)] = static_cast<uint8_t>(10 * c + b);
        }
    }
    return r;
}

// A link that takes foreign files, on a pinned clock.
class CPlaybackLink : public CQzComm {
public:
    CPlaybackLink()
    {
        SetClock(&clock);
        SetForeignPlanBuilder([this](const instrument::ForeignPlan& plan, instrument::CQzConf& conf) {
            planning::ForeignPlanToQzConf(plan, conf, &clock);
        });
    }
    ~CPlaybackLink() override { StopPlayback(); }

    // Opens the file again and reads every replayed record, as copies.
    std::vector<Bytes> ReadAll(const std::string& path)
    {
        std::vector<Bytes> all;
        if (!CDevComm::OpenPlaybackFile(path))
            return all;
        uint8_t id = 0;
        while (ReadPlaybackRecord(id) && all.size() < 1000) {
            const size_t length = instrument::ReadU16(m_readBuffer.data() + 2) * 2u;
            all.emplace_back(m_readBuffer.begin(), m_readBuffer.begin() + static_cast<long>(length));
        }
        ClosePlaybackFile();
        return all;
    }

    platform::ManualClock clock{{2026, 12, 5, 19, 7, 30, 0, 0}};
};

// The main window on a thread of its own: handles the link's messages in
// order and, like the document, copies the replayed profile at each
// record-arrived message.
class ReplayWindow {
public:
    explicit ReplayWindow(CQzComm& link) : m_link(link), m_thread([this] { Run(); }) { link.SetTarget(&queue); }
    ~ReplayWindow()
    {
        m_quit = true;
        m_thread.join();
    }

    // A hung window handles nothing.
    void Hang(bool hung) { m_hung = hung; }
    // Called on the window's thread at each record-arrived message.
    void OnRecord(std::function<void()> f)
    {
        std::lock_guard lock(m_mutex);
        m_onRecord = std::move(f);
    }

    // "P20" for a playback-record message, "R20" record arrived, "E" the end.
    std::vector<std::string> Seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::vector<int> Tags() const
    {
        std::lock_guard lock(m_mutex);
        return m_tags;
    }
    bool Ended() const
    {
        std::lock_guard lock(m_mutex);
        return m_ends > 0;
    }
    int Ends() const
    {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }
    // Waits up to `ms` (generous, for a busy machine) for the condition,
    // checked on the test's thread.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 60000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // True when nothing new arrived for `ms`.
    bool Settled(int ms = 150) const
    {
        const size_t before = Seen().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Seen().size() == before;
    }

    platform::MessageQueue queue;

private:
    void Run()
    {
        while (!m_quit) {
            if (!m_hung)
                queue.DispatchPending([this](const platform::Message& m) { return Handle(m); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    intptr_t Handle(const platform::Message& m)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%c%02X",
                      m.id == WM_PLAYBACK_RECORD  ? 'P'
                      : m.id == WM_RECORD_ARRIVED ? 'R'
                      : m.id == WM_PLAYBACK_END   ? 'E'
                                                  : '?',
                      static_cast<unsigned>(m.wParam));
        std::function<void()> onRecord;
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(m.id == WM_PLAYBACK_END ? "E" : text);
            m_ends += m.id == WM_PLAYBACK_END;
            onRecord = m_onRecord;
        }
        if (m.id == WM_RECORD_ARRIVED) {
            int tag = 0;
            {
                std::lock_guard lock(m_link.RecordLock());
                tag = TagOf(m_link.m_lastRecord.data());
            }
            if (onRecord)
                onRecord();
            std::lock_guard lock(m_mutex);
            m_tags.push_back(tag);
        }
        return 0;
    }

    CQzComm& m_link;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::vector<int> m_tags;
    int m_ends = 0;
    std::function<void()> m_onRecord;
    std::atomic<bool> m_hung{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

} // namespace devlink::testkit
