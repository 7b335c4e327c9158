#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"
#include "datafiles/QzFile.h"
#include "link/DevComm.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace app {
namespace {

using Measuring = sim::CSimCore::Measuring;
constexpr uint8_t kProfileId = 0x20; // what the simulator streams

// What tells the program's process where the instrument is and where to record.
constexpr char kPortVariable[] = "QUORVEL_KILLED_PORT";
constexpr char kFolderVariable[] = "QUORVEL_KILLED_FOLDER";
constexpr char kProgram[] = "KilledProgram.DISABLED_CollectsAndRecordsUntilKilled";

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The whole profiles of a recording back to back; the configuration, the
// marks and a record the kill cut short left out.
std::string WholeProfilesOf(const std::string& recording)
{
    std::string profiles;
    for (size_t at = 0; at + 4 <= recording.size();) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(recording[at + i]); };
        const size_t length = 2u * (byte(2) | byte(3) << 8);
        if (byte(0) != 0xA5 || length < 4)
            return {}; // not a recording
        if (at + length > recording.size())
            break;
        if (byte(1) == kProfileId)
            profiles.append(recording, at, length);
        at += length;
    }
    return profiles;
}

bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// The program in a process of its own: its window collects from the port
// the test names, with disk recording, until the process is killed. It runs
// only when the test below starts it.
class KilledProgram : public testkit::DocOnSim {};

TEST_F(KilledProgram, DISABLED_CollectsAndRecordsUntilKilled)
{
    const char* port = std::getenv(kPortVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (!port || !folder)
        GTEST_SKIP() << "run by RecordingOfAKilledProgram";
    TestApp();
    profile.WriteString("Settings", "SerialPort", port);
    std::filesystem::current_path(folder);
    MakeDoc();
    CMainFrame frame(*doc, options, "Version 2.00.02");
    doc->SetHost(&frame);
    devlink::CDevComm::SetMainTarget(&frame.Target());
    doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
    doc->m_plan[planning::kProfileInterval] = uint16_t{1};
    CDeploySettings& s = doc->m_settings;
    s.m_diskFile = std::string(folder) + "/run";
    s.m_binaryFormat = 1;
    s.m_asciiFormat = 0;
    s.m_autoName = 0;
    s.m_append = 0;
    s.m_maxSize = 0;
    doc->StartOnline(CDeployDoc::kModeDataCollection);
    ASSERT_TRUE(doc->m_bCollecting) << doc->m_link.GetLastErrorText();
    doc->StartDiskRecording();
    ASSERT_TRUE(doc->m_bDiskRecording);
    std::ofstream(std::string(folder) + "/recording") << "on\n";
    for (;;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The program is killed during a collection with disk recording: what is on
// the disk converts, and holds every profile that reached the program up
// to a second before its death.
TEST(RecordingOfAKilledProgram, HoldsWhatArrivedUpToASecondBeforeTheKill)
{
    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    instrument.SetBaud(115200);
    instrument.Edit([](sim::CSimCore& core) {
        core.measuring.records = Measuring::kEndless;
        core.measuring.intervalMs = Measuring::kPlanInterval;
        core.measuring.compression = 4; // a one-second profile every 250 ms
    });
    ASSERT_TRUE(pty.Start());
    ::testkit::TempDir dir;
    const std::string folder = dir.Path("");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kPortVariable) + "=" + pty.PortName());
    env.push_back(std::string(kFolderVariable) + "=" + folder);
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     std::string("--gtest_filter=") + kProgram};
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (auto& t : texts)
            p.push_back(t.data());
        p.push_back(nullptr);
        return p;
    };
    auto argv = pointers(args);
    auto envp = pointers(env);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()), 0);
    const auto sent = [&] { return instrument.Edit([](sim::CSimCore& core) { return core.measuring.sent; }); };
    const auto exited = [&] { return ::waitpid(child, nullptr, WNOHANG) == child; };

    const bool recording = WaitFor([&] { return std::filesystem::exists(folder + "/recording") || exited(); });
    const uint32_t before = sent(); // profiles that may have come before the recording
    const bool streamed = recording && WaitFor([&] { return sent() >= before + 12 || exited(); });
    const uint32_t upTo = sent();
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the stream goes on until the kill
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(recording && streamed) << "the program did not collect and record";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    std::string path = folder + "/run.qvf";
    const std::string profiles = WholeProfilesOf(Read(path));
    // whole profiles of the plan the program wrote
    const size_t profileBytes = instrument.Edit([](sim::CSimCore& core) { return sim::WholeProfile(core, 0).size(); });
    const size_t kept = profiles.size() / profileBytes;
    const std::vector<uint8_t> said = instrument.GetSaid();
    EXPECT_NE(std::string(said.begin(), said.end()).find(profiles), std::string::npos)
        << "a profile lost, changed or out of order";
    EXPECT_GE(kept + 1, upTo - before) << "profiles that arrived a second before the kill are missing";

    datafiles::CQzFile file;
    platform::ScriptedPrompt prompt;
    file.SetPrompt(&prompt);
    file.m_bShowMessages = false;
    ASSERT_TRUE(file.Open(path, true, false));
    size_t found = 0;
    int64_t position = 0;
    double time = 0;
    bool waveHeader = false;
    while ((position = file.FindNextProfile(&position, &time, &waveHeader)) != 0)
        ++found;
    EXPECT_EQ(found, kept);
    std::string out = folder + "/converted.txt";
    base::OleDateTime from{0, false};
    base::OleDateTime to{0, false};
    EXPECT_TRUE(file.Convert(out, &from, &to, datafiles::kExportProfile, false, true, false, false, false, false, false,
                             ";", nullptr));
    EXPECT_TRUE(std::filesystem::file_size(folder + "/converted.dat") > 0);
}

} // namespace
} // namespace app
