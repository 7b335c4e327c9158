// A user's journeys through the program, as it starts, against the simulated
// instrument in its default mode: every break of the link answered by the
// confirmation the instrument waits for.
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/online/OnlineDialogs.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/tests/DeploymentSteps.h"
#include "datafiles/QzFile.h"
#include "instrument/DataStructure.h"
#include "link/RecorderFile.h"
#include "link/ui/DataRetrievalDlg.h"
#include "planning/ui/ConfirmDlg.h"
#include "planning/ui/SetupPsh.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace {

namespace cmd = resources::cmd;
using app::CDeployApp;
using sim::CSimCore;

constexpr uint32_t kDeploy = 32774, kStopDeployment = 32804, kRetrieve = 32775, kLoadFromInstrument = 32830;
constexpr uint32_t kStop = 32781, kStartRecording = 32783, kStopRecording = 32784;
constexpr char kCollectingQuestion[] = "The instrument is collecting data.";

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// What a user sees and says: the texts of every message box.
std::string Texts(const app::testkit::WatchingPrompt& prompt)
{
    return testing::PrintToString(prompt.texts);
}

bool AnySays(const app::testkit::WatchingPrompt& prompt, const std::string& part)
{
    for (const std::string& text : prompt.texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

class Journey : public app::testkit::DeploymentTest {
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        // as the rehearsal instrument measures: at the plan's interval, until stopped
        instrument.Edit([](CSimCore& core) {
            core.measuring.records = CSimCore::Measuring::kEndless;
            core.measuring.intervalMs = CSimCore::Measuring::kPlanInterval;
            core.clock = platform::CivilTime{2026, 6, 1, 1, 12, 0, 0, 0};
        });
        ASSERT_TRUE(pty.Start());
    }
    // The program as the user leaves it: only its port is the simulator's.
    CDeployApp& StartOnSim(const Seed& more = {})
    {
        return Start({}, [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", pty.PortName());
            if (more)
                more(p);
        });
    }
    // Lets measurements that take `seconds` of the plan come in a second each.
    void Compress(double factor)
    {
        instrument.Edit([factor](CSimCore& core) { core.measuring.compression = factor; });
    }
    uint32_t Sent()
    {
        return instrument.Edit([](CSimCore& core) { return core.measuring.sent; });
    }
    static void Convert(const std::filesystem::path& path, datafiles::ExportFileTypes bits, const std::string& out)
    {
        datafiles::CQzFile file;
        platform::ScriptedPrompt prompt;
        file.SetPrompt(&prompt);
        file.m_bShowMessages = false;
        std::string opened = path.string();
        ASSERT_TRUE(file.Open(opened, true, false)) << path;
        std::string name = out;
        base::OleDateTime from{0, false};
        base::OleDateTime to{0, false};
        ASSERT_TRUE(file.Convert(name, &from, &to, bits, false, true, false, false, false, false, false, " ", nullptr));
        EXPECT_TRUE(prompt.Asked().empty()) << testing::PrintToString(prompt.Asked().front().text);
    }

    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
};

// Plan, deploy, stop, retrieve and convert: the file downloaded is the one
// the instrument recorded, its header says it was read with CRC checks, and
// it converts into every output of a profiler's recording.
TEST_F(Journey, DeployStopRetrieveAndConvert)
{
    CDeployApp& program = StartOnSim();
    app::testkit::WatchingPrompt& prompt = *prompts.back();
    program.Frame().resize(1000, 720);
    program.Frame().show();
    Compress(6000); // the plan's ten-minute profiles come a tenth of a second apart

    const std::filesystem::path dep = root / "bay.dep";
    AnswerRecorderDeployment("BAY", dep);
    ASSERT_TRUE(program.Frame().Commands().Execute(kDeploy));
    ASSERT_TRUE(prompt.Said("Successful deployment!")) << Texts(prompt);
    ASSERT_TRUE(PumpUntil([&] { return Sent() >= 20; })) << "the deployment records nothing";

    ASSERT_TRUE(program.Frame().Commands().Execute(kStopDeployment));
    EXPECT_TRUE(prompt.Said("Deployment stopped!")) << Texts(prompt);
    const size_t stopped = prompt.texts.size();
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);

    const auto [entry, recorded, hardware, profileBytes] = instrument.Edit([](CSimCore& core) {
        const devlink::RecorderFileEntry e = core.recorder.entries[0];
        return std::tuple{e, core.recorder.Read(e.start, e.end), core.recorder.fileConfig[0],
                          sim::WholeProfile(core, 0).size()};
    });
    ASSERT_EQ(entry.Name(), "BAY");
    ASSERT_GE(recorded.size(), 20 * profileBytes);
    EXPECT_EQ(recorded.size() % profileBytes, 0u);

    const std::filesystem::path download = root / "bay.qvf";
    WhenShown<devlink::CDataRetrievalDlg>([&](devlink::CDataRetrievalDlg& dialog) {
        auto* list = Control<QTreeWidget>(dialog, devlink::CDataRetrievalDlg::IDC_FILES);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "BAY01.QVF");
        // the download's progress window, once it shows
        bool shot = false;
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (!shot && window->isVisible() && window->windowTitle() == "Data retrieval")
                    shot = platform::testkit::SaveScreenshot(*window, "journey-retrieval-progress");
        });
        progress.start(50);
        RetrieveTheOneFile(dialog, download);
        progress.stop();
        EXPECT_TRUE(shot) << "no progress window showed";
        platform::testkit::SaveScreenshot(dialog, "journey-retrieval");
        dialog.accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kRetrieve));
    const std::string saved = "Data saved in file:\r" + download.string();
    EXPECT_NE(std::find(prompt.texts.begin(), prompt.texts.end(), saved), prompt.texts.end()) << Texts(prompt);
    EXPECT_FALSE(AnySays(prompt, "failed")) << Texts(prompt);
    // the retrieval asks nothing: only its result is told
    EXPECT_EQ(std::vector<std::string>(prompt.texts.begin() + static_cast<std::ptrdiff_t>(stopped), prompt.texts.end()),
              std::vector<std::string>{saved});

    const std::string file = FileText(download);
    ASSERT_EQ(file.size(), devlink::kFileConfigSize + recorded.size()) << Texts(prompt);
    EXPECT_EQ(file.substr(devlink::kFileConfigSize), std::string(recorded.begin(), recorded.end()));
    EXPECT_EQ(file.substr(0, instrument::kHardwareConfigSize),
              std::string(hardware.begin(), hardware.begin() + instrument::kHardwareConfigSize));
    // read in checked blocks, with the CRC check on
    const auto* user =
        reinterpret_cast<const uint8_t*>(file.data()) + instrument::kHardwareConfigSize + instrument::kHeadConfigSize;
    EXPECT_EQ(instrument::ReadU16(user + 466) & 0x3, 0x3);
    EXPECT_TRUE(instrument::IsConfigBlock(user, instrument::kUserConfigSize, instrument::kIdUserConfig, true));
    platform::testkit::SaveScreenshot(program.Frame(), "journey-after-retrieval");

    const std::string out = (root / "bay").string();
    Convert(download,
            datafiles::kExportHeader | datafiles::kExportVelocity | datafiles::kExportAmplitude |
                datafiles::kExportSensors | datafiles::kExportProfile | datafiles::kExportProfileCsv |
                datafiles::kExportNmea,
            out);
    for (const char* extension : {".hdr", ".sen", ".v1", ".v2", ".v3", ".a1", ".a2", ".a3", ".dat", ".csv", ".nmea"}) {
        std::error_code missing;
        EXPECT_GT(std::filesystem::file_size(out + extension, missing), 0u) << extension << " " << missing.message();
    }
}

// The connect test's break leaves the instrument waiting for its
// confirmation; the next command finds it in command mode, and reads its
// configuration without asking whether to stop a collection.
TEST_F(Journey, ConnectThenLoadTheConfigurationAsksNothing)
{
    CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    app::testkit::WatchingPrompt& prompt = *prompts.back();
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kConnect));
    ASSERT_TRUE(prompt.Said("Connected!\r")) << Texts(prompt);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);

    doc.m_plan[planning::kProfileInterval] = uint16_t{1200}; // shows whether the instrument's plan came in
    WhenShown<planning::CSetupPsh>([&](planning::CSetupPsh& sheet) {
        platform::testkit::SaveScreenshot(sheet, "journey-loaded-plan");
        sheet.reject();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kLoadFromInstrument));
    EXPECT_FALSE(AnySays(prompt, kCollectingQuestion)) << Texts(prompt);
    EXPECT_FALSE(AnySays(prompt, "different software version")) << Texts(prompt);
    EXPECT_FALSE(AnySays(prompt, "Using existing configuration.")) << Texts(prompt);
    const int interval = instrument.Edit([](CSimCore& core) { return core.image.GetUserWord(38); });
    EXPECT_EQ(doc.m_plan.Get(planning::kProfileInterval), interval); // the instrument's
    EXPECT_EQ(doc.m_plan.Get(planning::kFrequency), 2000000.0);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);
}

// An instrument fresh from the factory holds the plan the program writes for
// its head: loaded, it passes the planning checks unchanged, and its figures
// are the default plan's.
TEST_F(Journey, LoadAFreshInstrumentsPlanAndTheChecksTakeIt)
{
    CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    app::testkit::WatchingPrompt& prompt = *prompts.back();
    planning::CConfig fresh;
    fresh.SetDefaults(2e6, 3, planning::kTypeProfiler, 0);
    fresh.Recalculate();

    bool taken = false;
    WhenShown<planning::CSetupPsh>([&](planning::CSetupPsh& sheet) {
        platform::testkit::SaveScreenshot(sheet, "journey-fresh-instrument-plan");
        Control<QPushButton>(sheet, planning::kIdOk)->click();
        taken = !sheet.isVisible();
        if (!taken)
            sheet.reject();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kLoadFromInstrument));
    EXPECT_TRUE(taken) << Texts(prompt);
    EXPECT_TRUE(prompt.texts.empty()) << Texts(prompt);
    EXPECT_GE(doc.m_plan.Recalculate(), 0) << planning::g_strConfigMessage;
    // lengths come back through the instrument's counts, to within a centimetre
    EXPECT_NEAR(doc.m_plan.Get(planning::kCellSize), fresh.Get(planning::kCellSize), 0.01); // m
    EXPECT_NEAR(doc.m_plan.Get(planning::kBlanking), fresh.Get(planning::kBlanking), 1.0);  // cm
    EXPECT_EQ(doc.m_plan.Get(planning::kCells), fresh.Get(planning::kCells));
    EXPECT_EQ(doc.m_plan.Get(planning::kProfileInterval), fresh.Get(planning::kProfileInterval));
    EXPECT_NEAR(doc.m_plan.Get(planning::kUtilization), fresh.Get(planning::kUtilization), 1.0);
    EXPECT_LT(doc.m_plan.Get(planning::kUtilization), 100.0);
}

// A minute of one-second profiles collected online and recorded to disk: the
// tables show what the instrument measured, and the recording converts.
TEST_F(Journey, CollectAMinuteOnlineWithDiskRecording)
{
    const std::filesystem::path recording = root / "mooring";
    CDeployApp& program = StartOnSim([&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "DiskFile", recording.string());
        p.WriteInt("Settings", "AutoName", 0);
        p.WriteInt("Settings", "BinaryFormat", 1);
    });
    app::CDeployDoc& doc = program.Document();
    app::CMainFrame& frame = program.Frame();
    app::testkit::WatchingPrompt& prompt = *prompts.back();
    doc.m_plan[planning::kProfileInterval] = uint16_t{1}; // as the planning sheet would take it
    frame.resize(1000, 720);
    frame.show();
    Compress(10);

    ASSERT_TRUE(frame.Commands().Execute(cmd::kStartDataCollection));
    ASSERT_TRUE(doc.m_bCollecting) << Texts(prompt);
    ASSERT_TRUE(frame.Commands().Execute(kStartRecording));
    ASSERT_TRUE(doc.m_bDiskRecording) << Texts(prompt);
    const uint32_t first = Sent();
    ASSERT_TRUE(PumpUntil([&] { return Sent() >= first + 60; })) << Sent();
    PumpUntil([] { return false; }, 500); // the last one on its way
    platform::testkit::SaveScreenshot(frame, "journey-online-minute");

    const records::CSensorData& s = doc.m_sensorData;
    EXPECT_NEAR(s.m_battery, 13.5, 0.05);
    EXPECT_NEAR(s.m_temperature, 10.0, 0.5);
    EXPECT_NEAR(s.m_pressure, 5.0, 0.6);
    EXPECT_GE(s.m_heading, 0.0);
    EXPECT_LT(s.m_heading, 360.0);
    EXPECT_LT(std::abs(s.m_pitch), 5.0);
    EXPECT_LT(std::abs(s.m_roll), 5.0);
    const records::CCurrentData& c = doc.m_currentData;
    ASSERT_EQ(c.m_cellsDecoded, doc.m_plan.Get(planning::kCells));
    int moving = 0;
    for (int cell = 0; cell < c.m_cellsDecoded; ++cell)
        moving += std::abs(c.m_cells[static_cast<size_t>(cell)].velocity[0]) > 0.001;
    EXPECT_GT(moving, 0) << "every cell still";

    ASSERT_TRUE(frame.Commands().Execute(kStopRecording));
    ASSERT_TRUE(frame.Commands().Execute(kStop)); // the question's first button: Yes
    EXPECT_FALSE(doc.m_bCollecting);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);
    EXPECT_FALSE(AnySays(prompt, "Invalid")) << Texts(prompt);

    const std::string out = (root / "mooring-out").string();
    Convert(recording.string() + ".qvf",
            datafiles::kExportHeader | datafiles::kExportSensors | datafiles::kExportProfile, out);
    std::error_code missing;
    EXPECT_GT(std::filesystem::file_size(out + ".dat", missing), 0u) << missing.message();
    EXPECT_GT(std::filesystem::file_size(out + ".sen", missing), 0u) << missing.message();
}

} // namespace
