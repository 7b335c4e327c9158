/*
 * Runs the companion deployment of a real document against the simulated instrument and checks
 * what reaches the instrument, the data folder, the prompts and the started program. A test sets
 * the fixture's flags, folders and service link first, calls Make() to build the document and
 * script its dialogs, and then triggers the deployment. Three routes are covered: the program
 * records the data itself, a service link takes over the port, or the instrument is already
 * measuring. Two tests use FakeServiceLink in place of the library, while the last drives the real
 * library with fake tools.
 */
#include "app/companion/CompanionDeployment.h"
#include "app/tests/DocFixture.h"
#include "app/tests/FakeServiceLink.h"
#include "base/testkit/TempDir.h"
#include "instrument/DataStructure.h"
#include "link/ProtocolConstants.h"
#include "servicelink/ToolRunner.h"
#include "servicelink/testkit/FakeTools.h"
#include "tools/sim/SimCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace devlink::protocol;
using testkit::FakeServiceLink;

// The one question a smooth deployment asks. Tests compare the whole list of prompts with it, so
// an unexpected message fails them too.
constexpr char kSaveQuestion[] = "Do you want to save the deployment\rconfiguration to file?";

std::string ReadAll(const std::string& path)
{
    // Binary, so that recorded bytes come back unchanged; a file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Passes every call to the library and notes whether the instrument's port
// was open when the link started.
class WatchedServiceLink final : public CServiceLink {
public:
    // Keeps only a reference to inner, which has to be alive for every forwarded call.
    WatchedServiceLink(CServiceLink& inner, std::function<bool()> portOpen)
        : m_inner(inner), m_portOpen(std::move(portOpen))
    {
    }
    void SetAppInfo(const std::string& folder) override { m_inner.SetAppInfo(folder); }
    int GetServiceStatus() override { return m_inner.GetServiceStatus(); }
    bool RunServiceCommand(const std::string& command) override { return m_inner.RunServiceCommand(command); }
    int GetNumLinks() override { return m_inner.GetNumLinks(); }
    bool GetLinkName(int index, std::string& name) override { return m_inner.GetLinkName(index, name); }
    LinkDetails GetDetails(const std::string& name) override { return m_inner.GetDetails(name); }
    bool Start(const std::string& name) override
    {
        // Asked before the call is passed on, so the answer tells whether the port was already
        // free when the library was told to start.
        portOpenAtStart = m_portOpen();
        return m_inner.Start(name);
    }
    bool Stop(const std::string& name) override { return m_inner.Stop(name); }
    bool Enable(const std::string& name) override { return m_inner.Enable(name); }
    bool Disable(const std::string& name) override { return m_inner.Disable(name); }
    bool Remove(const std::string& name) override { return m_inner.Remove(name); }
    bool CreateSerialLink(const std::string& port, int baud, const std::string& dataPath, bool enabled,
                          std::string& output) override
    {
        return m_inner.CreateSerialLink(port, baud, dataPath, enabled, output);
    }
    bool CreateTcpClientLink(const std::string& host, int port, const std::string& dataPath, bool enabled,
                             std::string& output) override
    {
        return m_inner.CreateTcpClientLink(host, port, dataPath, enabled, output);
    }
    bool CreateTcpServerLink(int port, const std::string& dataPath, bool enabled, std::string& output) override
    {
        return m_inner.CreateTcpServerLink(port, dataPath, enabled, output);
    }
    int32_t CreateShortcut(const std::string& target, const std::string& arguments, const std::string& description,
                           const std::string& linkPath) override
    {
        return m_inner.CreateShortcut(target, arguments, description, linkPath);
    }

    // Empty until Start is called, which lets a test tell "never started" from "started with the
    // port closed".
    std::optional<bool> portOpenAtStart;

private:
    CServiceLink& m_inner;
    std::function<bool()> m_portOpen;
};

class CompanionDeployment : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        ASSERT_TRUE(folder.Ok());
        instrument.SetState(kStateCommand);
        // a compass, so that the plan's ENU coordinates stand
        instrument.Edit([](sim::CSimCore& core) {
            core.image.SetHeadWord(4, 0x0002);
            core.image.SealHeadBlock();
        });
        // These fixture values, like the service link a test supplies, are set before Make()
        // builds the document.
        companionPresent = true;
        companionFolder = "/opt/Brimlowe/";
        companionPath = "/opt/Brimlowe/Velmora.Brimlowe.exe";
        // The blank in the folder name is deliberate material for the argument checks: a path
        // split at blanks would no longer match.
        dataFolder = folder.Path("my data");
        fs::create_directories(dataFolder);
    }
    void TearDown() override
    {
        if (doc)
            doc->Disconnect();
        DocOnSim::TearDown();
    }
    // The document with the dialogs answered: the data folder, "Continue...",
    // the deployment file, "Start".
    void Make()
    {
        MakeDoc();
        doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
        // Ten seconds is the lowest interval accepted without option X, so the default plan sits
        // exactly on the limit.
        doc->m_plan[planning::kProfileInterval] = uint16_t{10};
        // Fills in the folder and comment only; the start time stays as the document proposed it.
        // The members are read when the dialog runs, so a test may still change them after Make().
        doc->m_runBrimloweDeploymentDialog = [this](BrimloweChoice& choice) {
            ++dialogs;
            choice.folder = dataFolder;
            choice.comment = comment;
            return true;
        };
        doc->m_chooseDeploymentSavePath = [this](const std::string& proposed) {
            EXPECT_EQ(proposed, "Online.dep");
            return folder.Path("site.dep");
        };
        doc->m_confirmBrimloweDeployment = [this](const std::string& summary, const std::string& details) {
            confirmed = summary + "|" + details;
            return true;
        };
        doc->m_startProgram = [this](const std::vector<std::string>& args, const std::string&) {
            started = args;
            return true;
        };
        prompt.Push(platform::IDYES); // save the deployment file
    }
    // The user block the instrument took with "CC".
    uint16_t UserWord(size_t offset) const
    {
        // A word takes two bytes, so offset 464 needs a block of at least 466. A block that is too
        // short gives 0xFFFF, which fails the comparison with an expected value such as 3.
        const std::vector<uint8_t> user = instrument.GetConfigBlock(instrument::kUserConfigId);
        return offset + 1 < user.size() ? instrument::ReadU16(&user[offset]) : 0xFFFF;
    }
    std::string LastStart()
    {
        // Only the first two bytes of the last start command are compared. The min covers a
        // shorter one, and no start at all gives an empty string.
        return instrument.Edit([](sim::CSimCore& core) {
            const auto& start = core.measuring.lastStart;
            return std::string(start.begin(), start.begin() + std::min<size_t>(2, start.size()));
        });
    }

    ::testkit::TempDir folder;
    std::string dataFolder;
    std::string comment = "first";
    int dialogs = 0;
    std::string confirmed;
    std::vector<std::string> started;
};

TEST_F(CompanionDeployment, AnIntervalBelowTenSecondsIsRefusedUnlessOptionX)
{
    Make();
    doc->m_plan[planning::kProfileInterval] = uint16_t{9};
    // Replaces the dialog from Make() with one that is cancelled, so the run with option X ends
    // there. The counter shows whether the interval check let the deployment get that far.
    doc->m_runBrimloweDeploymentDialog = [this](BrimloweChoice&) {
        ++dialogs;
        return false;
    };
    doc->StartBrimloweDeployment();
    EXPECT_EQ(Asked(), std::vector<std::string>{"The measurement interval must be\r10 seconds or higher for "
                                                "Brimlowe deployments.\r\rPlease change your settings."});
    EXPECT_EQ(dialogs, 0);

    options.m_bX = true;
    ForgetAsked();
    doc->StartBrimloweDeployment();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(Asked().empty());
    // Covers both runs: neither the refusal nor the cancelled dialog may send anything to the
    // instrument.
    EXPECT_TRUE(instrument.GetHeard().empty());
}

TEST_F(CompanionDeployment, WithoutTheServiceToolTheProgramRecordsItself)
{
    Make();
    // Switched off first, so that the 1 expected below can only come from the deployment itself.
    doc->m_settings.m_serialOutput = 0;
    doc->StartBrimloweDeployment();
    ASSERT_TRUE(doc->m_bCollecting) << testing::PrintToString(Asked()) << doc->m_link.GetLastErrorText();
    EXPECT_EQ(Asked(), std::vector<std::string>{kSaveQuestion});

    // started as a recorder deployment that sends its data online
    EXPECT_EQ(LastStart(), "SD");
    EXPECT_EQ(UserWord(464), 3);
    // Only this bit is checked; the other bits of the word are left open.
    EXPECT_EQ(UserWord(58) & 0x20, 0x20);
    EXPECT_EQ(doc->m_settings.m_serialOutput, 1);
    EXPECT_EQ(doc->m_plan.GetName(), "Online");
    EXPECT_EQ(doc->m_plan.GetComment(), "first");

    // the recording the companion reads, begun with the configuration blocks
    EXPECT_TRUE(doc->m_bCompanionRecording);
    EXPECT_TRUE(doc->m_bDiskRecording);
    const std::string data = dataFolder + "/data_0000.qrw";
    EXPECT_EQ(doc->m_link.GetDiskFilePath(), data);
    const std::string recorded = ReadAll(data);
    // A lower bound, because the program goes on collecting and records may already follow the
    // header.
    ASSERT_GE(recorded.size(), devlink::CQzComm::kRecordingHeaderSize);
    EXPECT_EQ(static_cast<uint8_t>(recorded[0]), instrument::kSync);
    EXPECT_EQ(static_cast<uint8_t>(recorded[1]), instrument::kHardwareConfigId);

    // the plan saved, the log beside it, the program started on the folder
    EXPECT_EQ(doc->GetPathName(), folder.Path("site.dep"));
    EXPECT_TRUE(fs::exists(folder.Path("site.log")));
    EXPECT_EQ(started, (std::vector<std::string>{companionPath, dataFolder}));
    EXPECT_EQ(confirmed.rfind("Start time (local):\t\t", 0), 0u) << confirmed;
    EXPECT_NE(confirmed.find("Data folder:\t\t" + dataFolder + "\r\n"), std::string::npos);
    EXPECT_NE(ReadAll(folder.Path("site.log")).find("Online"), std::string::npos);
}

TEST_F(CompanionDeployment, WithTheServiceToolThePortIsFreedBeforeTheLinkStarts)
{
    dataDumpToolPresent = true;
    auto fake = std::make_shared<FakeServiceLink>();
    fake->state = 4;
    serviceLink = fake;
    Make();
    // The callback takes the fake as a raw pointer: a shared_ptr stored inside the object it owns
    // would keep the fake alive for good. The note it adds puts the port's state into the same
    // list as the calls, so their order can be checked.
    fake->onStart = [this, f = fake.get()] {
        f->Note("port " + std::string(doc->m_link.IsOpen() ? "open" : "closed"));
    };
    doc->StartBrimloweDeployment();
    EXPECT_EQ(Asked(), std::vector<std::string>{kSaveQuestion});
    EXPECT_FALSE(doc->m_bCollecting);
    EXPECT_FALSE(doc->m_link.IsOpen());
    EXPECT_EQ(LastStart(), "SD");
    const auto calls = fake->Calls();
    ASSERT_GE(calls.size(), 2u);
    // The last two entries must be the closed port and then the start. A port still open at that
    // moment would show as "port open".
    EXPECT_EQ(calls[calls.size() - 2], "port closed");
    EXPECT_EQ(calls.back(), "Start Serial:" + pty.PortName());
    // Exactly the header this time: the program has let go of the port and the fake link writes no
    // data.
    EXPECT_EQ(fs::file_size(dataFolder + "/data_0000.qrw"), devlink::CQzComm::kRecordingHeaderSize);
    EXPECT_EQ(started, (std::vector<std::string>{companionPath, dataFolder}));
}

TEST_F(CompanionDeployment, AFailedLinkStartLeavesTheRecorderMeasuringAndStartsNoProgram)
{
    dataDumpToolPresent = true;
    auto fake = std::make_shared<FakeServiceLink>();
    // Only Start fails, so the steps before it succeed and the instrument has already received its
    // "SD" when the failure is told.
    fake->failing = {"Start"};
    serviceLink = fake;
    Make();
    doc->StartBrimloweDeployment();
    EXPECT_EQ(LastStart(), "SD");
    EXPECT_TRUE(fs::exists(folder.Path("site.log")));
    ASSERT_EQ(Asked().size(), 2u);
    EXPECT_EQ(Asked()[1], "Service command Start failed!\r\rThe instrument measures and records, but no online data "
                          "will reach Brimlowe.");
    EXPECT_TRUE(started.empty());
}

TEST_F(CompanionDeployment, WhileCollectingTheCommandOnlyStartsTheProgram)
{
    Make();
    // Set by hand, without a running collection, to reach the branch that only starts the program;
    // it is put back at the end for the same reason.
    doc->m_bCollecting = true;
    doc->StartBrimloweDeployment();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(doc->m_bCompanionRecording);
    EXPECT_EQ(started.size(), 2u);
    EXPECT_TRUE(instrument.GetHeard().empty());
    doc->m_bCollecting = false;
}

// An instrument that already measures is listened to; the companion's
// recording goes on in the highest data file, which keeps what it holds.
TEST_F(CompanionDeployment, TheListenFallBackRecordsIntoTheHighestFileAndStartsTheProgram)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string recording;
        size_t headerBytes; // what the start of the recording added
    };
    // An empty folder gets a new data_0000.qrw with a header. With files 1 and 3 present, the
    // recording continues in 3 without a second header; the gap at 2 is not filled.
    const Case cases[] = {
        {{}, "data_0000.qrw", devlink::CQzComm::kRecordingHeaderSize},
        {{{"data_0001.qrw", "one"}, {"data_0003.qrw", "three"}}, "data_0003.qrw", 0},
    };
    for (const Case& c : cases) {
        // Clears what the previous case recorded, which would otherwise count as an existing data
        // file.
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        for (const auto& [name, content] : c.files)
            std::ofstream(dataFolder + "/" + name, std::ios::binary) << content;
        instrument.SetState(kStateMeasuring);
        Make();
        // The deployment dialog does not run on this path, so the folder comes from the settings.
        doc->m_settings.m_dataFolder = dataFolder;
        started.clear();
        doc->StartOnline(CDeployDoc::kModeDataCollection);
        ASSERT_TRUE(doc->m_bCollecting) << testing::PrintToString(Asked());
        EXPECT_TRUE(doc->m_bDiskRecording);
        EXPECT_EQ(doc->m_link.GetDiskFilePath(), dataFolder + "/" + c.recording);
        // The recording is still open, so buffered bytes have to reach the disk before the file is
        // read.
        doc->m_link.FlushDiskFile();
        const std::string recorded = ReadAll(dataFolder + "/" + c.recording);
        std::string before;
        for (const auto& [name, content] : c.files)
            if (name == c.recording)
                before = content;
        // For the second case this asks for at least the 5 bytes of "three", and the next check
        // that they still stand at the front. Data arriving meanwhile may make the file longer.
        ASSERT_GE(recorded.size(), before.size() + c.headerBytes);
        EXPECT_EQ(recorded.substr(0, before.size()), before);
        EXPECT_EQ(started, (std::vector<std::string>{companionPath, dataFolder}));
        EXPECT_TRUE(doc->m_bCompanionRecording);
        doc->StopDiskRecording();
        doc->Disconnect();
    }
}

TEST_F(CompanionDeployment, TheRealLibraryHandsEachTextToTheToolsAsOneArgument)
{
    using servicelink::kClientTool;
    servicelink::testing::FakeTools tools({kClientTool, servicelink::kServiceTool});
    // The client tool reports no existing links, so the expected runs go straight from the count
    // to the creation.
    tools.Answer(kClientTool, "0\n");
    CBrimloweServiceLink library;
    auto watched = std::make_shared<WatchedServiceLink>(library, [this] { return doc->m_link.IsOpen(); });
    dataDumpToolPresent = true;
    // Points the document at the folder of the fake tools, so that the real library runs those.
    companionFolder = tools.Folder();
    serviceLink = watched;
    Make();
    doc->StartBrimloweDeployment();
    EXPECT_EQ(Asked(), std::vector<std::string>{kSaveQuestion});
    ASSERT_TRUE(watched->portOpenAtStart.has_value());
    EXPECT_FALSE(*watched->portOpenAtStart);

    const std::string name = "Serial:" + pty.PortName();
    std::vector<std::vector<std::string>> runs;
    for (const auto& call : tools.Calls(kClientTool))
        runs.push_back(call.arguments);
    // The link is created disabled, then enabled and started. The data path must arrive as one
    // argument although its folder contains a blank.
    const std::vector<std::vector<std::string>> expected = {
        {"count"},
        {"create", "serial", pty.PortName(), "115200", dataFolder + "/data_0000.qrw", "disabled"},
        {"enable", name},
        {"start", name},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(started, (std::vector<std::string>{companionPath, dataFolder}));
    // The tool folder is the library's own state and outlives this document, so the default is put
    // back for whatever runs next in the process.
    SetAppInfo(servicelink::kDefaultToolFolder);
}

} // namespace
} // namespace app
