#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/MainFrame.h"
#include "app/online/OnlineRecording.h"
#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"
#include "link/DevComm.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace app {
namespace {

using Measuring = sim::CSimCore::Measuring;
constexpr uint8_t kProfileId = 0x20; // what the simulator streams

// Resident memory of this process, bytes.
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The profiles of a recording back to back, as the line carried them; the
// configuration and the marks around them left out.
std::string ProfilesOf(const std::string& recording)
{
    std::string profiles;
    for (size_t at = 0; at < recording.size();) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(recording[at + i]); };
        const size_t length = at + 4 <= recording.size() ? 2u * (byte(2) | byte(3) << 8) : 0;
        if (byte(0) != 0xA5 || length < 4 || at + length > recording.size()) {
            ADD_FAILURE() << "no whole record at " << at << " of " << recording.size();
            break;
        }
        if (byte(1) == kProfileId)
            profiles.append(recording, at, length);
        at += length;
    }
    return profiles;
}

// A collection in the program's window on the simulated instrument, which
// measures at the plan's interval; the log and the recordings go to a
// folder of the test's own.
class Collection : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        TestApp();
        DocOnSim::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path(""));
        instrument.Edit([](sim::CSimCore& core) {
            core.measuring.records = Measuring::kEndless;
            core.measuring.intervalMs = Measuring::kPlanInterval;
        });
        MakeDoc();
        frame = std::make_unique<CMainFrame>(*doc, options, "Version 2.00.02");
        doc->SetHost(frame.get());
        devlink::CDevComm::SetMainTarget(&frame->Target());
        doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
        doc->m_plan[planning::kProfileInterval] = uint16_t{1};
        base = dir.Path("run");
        CDeploySettings& s = doc->m_settings;
        s.m_diskFile = base;
        s.m_binaryFormat = 1;
        s.m_asciiFormat = 0;
        s.m_autoName = 0;
        s.m_append = 0;
        s.m_maxSize = 0;
    }
    void TearDown() override
    {
        devlink::CDevComm::SetMainTarget(nullptr);
        doc->Disconnect();
        frame.reset();
        DocOnSim::TearDown();
        std::filesystem::current_path(previous);
    }
    void Compress(double factor)
    {
        instrument.Edit([factor](sim::CSimCore& core) { core.measuring.compression = factor; });
    }
    uint32_t Sent()
    {
        return instrument.Edit([](sim::CSimCore& core) { return core.measuring.sent; });
    }
    // Runs the window's messages until `done`, or false when the time is out.
    static bool RunUntil(const std::function<bool()>& done, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // A whole profile of the configuration the instrument measures with.
    size_t ProfileBytes()
    {
        return instrument.Edit([](sim::CSimCore& core) { return sim::WholeProfile(core, 0).size(); });
    }
    std::string Said() const
    {
        const auto said = instrument.GetSaid();
        return {said.begin(), said.end()};
    }

    ::testkit::TempDir dir;
    std::filesystem::path previous;
    std::unique_ptr<CMainFrame> frame;
    std::string base;
};

TEST_F(Collection, TheRecordingHoldsEveryProfileTheInstrumentSentAndTheMark)
{
    Compress(10); // a one-second profile every 100 ms
    doc->StartOnline(CDeployDoc::kModeDataCollection);
    ASSERT_TRUE(doc->m_bCollecting) << doc->m_link.GetLastErrorText();
    ASSERT_TRUE(RunUntil([&] { return Sent() >= 3; }, 10000));
    doc->StartDiskRecording();
    ASSERT_TRUE(doc->m_bDiskRecording);
    const uint32_t first = Sent();
    ASSERT_TRUE(RunUntil([&] { return Sent() >= first + 10; }, 10000));
    doc->m_askFileMark = [] { return std::optional<std::string>("buoy 3"); };
    doc->OnMark();
    ASSERT_TRUE(RunUntil([&] { return Sent() >= first + 20; }, 10000));
    RunUntil([] { return false; }, 50); // the last one on its way
    doc->StopDiskRecording();
    const uint32_t last = Sent();
    prompt.Push(platform::IDYES);
    doc->Stop();

    const std::string recording = Read(base + ".qvf");
    const std::string profiles = ProfilesOf(recording);
    ASSERT_FALSE(profiles.empty());
    EXPECT_NE(Said().find(profiles), std::string::npos) << "a profile lost, changed or out of order";
    const size_t count = profiles.size() / ProfileBytes();
    EXPECT_GE(count + 2, last - first);
    EXPECT_LE(count, last - first + 2);
    EXPECT_NE(recording.find("buoy 3"), std::string::npos);
}

// Half an hour of one-second profiles, sixty times faster than the line's
// time, recorded to disk with the log open. The window hears of a profile at
// most every 100 ms; every one is decoded and recorded.
TEST_F(Collection, HalfAnHourOfOneSecondProfilesLosesNoneAndMemoryStaysFlat)
{
    constexpr uint32_t kProfiles = 30 * 60;
    constexpr uint32_t kWarmUp = 300;
    instrument.Edit([](sim::CSimCore& core) { core.measuring.records = kProfiles; });
    doc->StartOnline(CDeployDoc::kModeDataCollection);
    ASSERT_TRUE(doc->m_bCollecting) << doc->m_link.GetLastErrorText();
    // the first profile is due a second after the start, time enough to
    // open the recording; the rest follow sixty times faster
    doc->StartDiskRecording();
    ASSERT_TRUE(doc->m_bDiskRecording);
    Compress(60);
    const auto recorded = [&] { return ProfilesOf(Read(base + ".qvf")).size() / ProfileBytes(); };

    ASSERT_TRUE(RunUntil([&] { return Sent() >= kWarmUp; }, 60000)) << Sent();
    const int64_t warm = ResidentBytes();
    ASSERT_TRUE(RunUntil([&] { return Sent() == kProfiles; }, 120000)) << Sent();
    RunUntil([&] { return recorded() == kProfiles; }, 10000);
    const int64_t growth = ResidentBytes() - warm;
#ifndef __SANITIZE_ADDRESS__                  // the sanitizer holds freed memory back for a while
    constexpr int64_t kGrowthBound = 4 << 20; // the simulator's log of what it said takes 0.2 MiB of it
    EXPECT_LT(growth, kGrowthBound);
#endif
    std::printf("resident growth over %u profiles: %lld bytes\n", kProfiles - kWarmUp, static_cast<long long>(growth));
    EXPECT_GT(doc->OnlineRecording().m_recordCounter, 0);
    EXPECT_TRUE(doc->m_bDiskRecording);

    doc->StopDiskRecording();
    prompt.Push(platform::IDYES);
    doc->Stop();
    const std::string profiles = ProfilesOf(Read(base + ".qvf"));
    EXPECT_EQ(profiles.size() / ProfileBytes(), kProfiles);
    EXPECT_NE(Said().find(profiles), std::string::npos) << "a profile lost, changed or out of order";
}

} // namespace
} // namespace app
