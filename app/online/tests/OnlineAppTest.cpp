#include "app/CommDlg.h"
#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/MainFrame.h"
#include "app/online/OnlineDialogs.h"
#include "app/recorder/StartSDI12Dlg.h"
#include "app/tests/AppFixture.h"
#include "instrument/DataStructure.h"
#include "link/ProtocolConstants.h"
#include "link/QzComm.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace cmd = resources::cmd;

namespace {

constexpr uint32_t kStop = 32781, kStartRecording = 32783, kStopRecording = 32784, kMark = 32886, kSetClock = 32808;

// The program and the simulated instrument, which measures at the plan's
// interval five times faster than the line's time.
class OnlineApp : public app::testkit::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        instrument.SetBaud(9600);
        instrument.Edit([](sim::CSimCore& core) {
            core.measuring.records = sim::CSimCore::Measuring::kEndless;
            core.measuring.intervalMs = sim::CSimCore::Measuring::kPlanInterval;
            core.measuring.compression = 5;
        });
        ASSERT_TRUE(pty.Start());
    }
    // Accepts the next modal dialog after `fill` has typed into it.
    static void AcceptNextDialog(std::function<void(QDialog&)> fill = {})
    {
        platform::testkit::WhenModal<QDialog>([fill = std::move(fill)](QDialog& dialog) {
            if (fill)
                fill(dialog);
            dialog.accept();
        });
    }

    // The program with its port set to the simulator, as the user leaves it.
    app::CDeployApp& StartOnSim(std::vector<std::string> args = {}, const Seed& more = {})
    {
        app::CDeployApp& program = Start(std::move(args), [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", pty.PortName());
            p.WriteString("Settings", "BaudRate", "9600");
            if (more)
                more(p);
        });
        program.Document().m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler,
                                              0); // the default plan, for the simulator's 2 MHz head
        program.Document().m_plan[planning::kProfileInterval] = uint16_t{1};
        return program;
    }
    // Whether a question or message held `text`.
    bool Asked(const std::string& text) const
    {
        const auto& texts = prompts.back()->texts;
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
};

// The whole records of a recording file after its configuration, without
// the file marks; empty when the file does not end on a record's end.
std::vector<std::string> RecordsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> records;
    size_t at = devlink::CQzComm::kRecordingHeaderSize;
    while (at + 4 <= bytes.size()) {
        const size_t length = 2 * (static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8);
        if (static_cast<uint8_t>(bytes[at]) != 0xA5 || length < 4 || at + length > bytes.size())
            return {};
        if (static_cast<uint8_t>(bytes[at + 1]) != instrument::kIdFileMark)
            records.push_back(bytes.substr(at, length));
        at += length;
    }
    return at == bytes.size() ? records : std::vector<std::string>{};
}

TEST_F(OnlineApp, CollectRecordMarkAndStopThroughTheWindowThenSetTheClock)
{
    const std::string recording = (root / "buoy").string();
    app::CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "DiskFile", recording);
        p.WriteInt("Settings", "AutoName", 0);
        p.WriteInt("Settings", "BinaryFormat", 1);
    });
    app::CDeployDoc& doc = program.Document();
    app::CMainFrame& frame = program.Frame();
    app::CCommandRouter& commands = frame.Commands();
    doc.m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
    doc.m_plan[planning::kProfileInterval] = uint16_t{1};
    frame.resize(1000, 720);
    frame.show();

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CCommDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox*>("1029")->setEditText(QString::fromStdString(pty.PortName()));
        dialog->accept();
    });
    ASSERT_TRUE(commands.Execute(cmd::kSerialPort));

    ASSERT_TRUE(commands.Execute(cmd::kStartDataCollection));
    ASSERT_TRUE(doc.m_bCollecting) << testing::PrintToString(prompts.back()->texts);
    EXPECT_EQ(frame.StatusText(2), "Collecting...");
    EXPECT_NE(instrument.HeardText().find("ST"), std::string::npos);
    commands.UpdateAll();
    EXPECT_FALSE(commands.State(cmd::kStartDataCollection).enabled);
    EXPECT_TRUE(commands.State(kStartRecording).enabled);
    EXPECT_FALSE(commands.State(kMark).enabled);
    ASSERT_TRUE(PumpUntil([&] { return doc.m_currentData.m_cellsDecoded > 0; })) << "no profile arrived";

    ASSERT_TRUE(commands.Execute(kStartRecording));
    ASSERT_TRUE(doc.m_bDiskRecording) << testing::PrintToString(prompts.back()->texts);
    commands.UpdateAll();
    EXPECT_TRUE(commands.State(kMark).enabled);
    EXPECT_FALSE(commands.State(kStartRecording).enabled);
    const auto recorded = [&] {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(recording + ".qvf", ignored);
        return ignored ? 0 : size;
    };
    ASSERT_TRUE(PumpUntil([&] { return recorded() > 1500; }));
    AcceptNextDialog([](QDialog& mark) {
        auto* tag = mark.findChild<QPlainTextEdit*>("1285");
        ASSERT_NE(tag, nullptr);
        tag->setPlainText("crossing the shelf");
    });
    ASSERT_TRUE(commands.Execute(kMark));
    PumpUntil([] { return false; }, 600);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(frame, "OnlineCollection"));
    ASSERT_TRUE(commands.Execute(kStopRecording));
    EXPECT_FALSE(doc.m_bDiskRecording);

    ASSERT_TRUE(commands.Execute(kStop)); // the question's first button: Yes
    EXPECT_FALSE(doc.m_bCollecting);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);
    std::ifstream in(recording + ".qvf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("crossing the shelf"), std::string::npos);

    instrument.SetClock(platform::CivilTime{2001, 1, 1, 1, 0, 0, 0, 0});
    AcceptNextDialog(); // the PC's time
    ASSERT_TRUE(commands.Execute(kSetClock));
    ASSERT_FALSE(prompts.back()->texts.empty());
    EXPECT_EQ(prompts.back()->texts.back().rfind("Instrument clock set to ", 0), 0u) << prompts.back()->texts.back();
    EXPECT_GT(instrument.GetClock().year, 2020);
}

} // namespace

namespace {

// A start from the menu is the user's: a measuring instrument is stopped
// only when the user says so.
TEST_F(OnlineApp, AManualStartAsksBeforeStoppingAMeasuringInstrument)
{
    instrument.SetState(devlink::protocol::kStateMeasuring);
    app::CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kStartDataCollection));
    EXPECT_TRUE(Asked("Do you want to stop data collection?")) << testing::PrintToString(prompts.back()->texts);
    EXPECT_FALSE(doc.m_bAutoStarted);
    ASSERT_TRUE(doc.m_bCollecting); // the question's first button: Yes, stop it and start anew
    ASSERT_TRUE(program.Frame().Commands().Execute(kStop));
    EXPECT_FALSE(doc.m_bCollecting);
}

// The timed start of /s counts as automatic and ends timer 1, so that a
// collection the user stops stays stopped.
TEST_F(OnlineApp, TheTimedStartEndsItsTimerAndAStopStaysStopped)
{
    app::CDeployApp& program = StartOnSim({"/s"});
    app::CDeployDoc& doc = program.Document();
    app::CMainFrame& frame = program.Frame();
    ASSERT_TRUE(frame.IsTimer1Running());
    ASSERT_TRUE(frame.Commands().Execute(cmd::kStartDataCollection)); // what the timer's tick posts
    ASSERT_TRUE(doc.m_bCollecting) << testing::PrintToString(prompts.back()->texts);
    EXPECT_TRUE(doc.m_bAutoStarted);
    EXPECT_FALSE(frame.IsTimer1Running());
    ASSERT_TRUE(frame.Commands().Execute(kStop));
    EXPECT_FALSE(doc.m_bCollecting);
    EXPECT_FALSE(frame.IsTimer1Running());
}

// "Maximum file size" in records with "Create new file": the recording goes
// on in consecutive files that hold every record once, each ending on a
// record's end, until the user stops it.
TEST_F(OnlineApp, ARecordLimitSplitsTheRecordingIntoConsecutiveFiles)
{
    const std::filesystem::path folder = root / "split";
    std::filesystem::create_directories(folder);
    app::CDeployApp& program = StartOnSim({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "DiskFile", (folder / "buoy").string());
        p.WriteInt("Settings", "AutoName", 0);
        p.WriteInt("Settings", "BinaryFormat", 1);
        p.WriteInt("Settings", "AsciiFormat", 0);
        p.WriteInt("Settings", "MaxSize", 1);
        p.WriteString("Settings", "MaxLength", "3");
        p.WriteInt("Settings", "MaxSizeUnit", 0);
        p.WriteInt("Settings", "OnMaxSize", 0);
    });
    app::CDeployDoc& doc = program.Document();
    app::CCommandRouter& commands = program.Frame().Commands();
    ASSERT_TRUE(commands.Execute(cmd::kStartDataCollection));
    ASSERT_TRUE(doc.m_bCollecting) << testing::PrintToString(prompts.back()->texts);
    ASSERT_TRUE(commands.Execute(kStartRecording));
    ASSERT_TRUE(doc.m_bDiskRecording);
    EXPECT_EQ(doc.m_link.m_splitMaxLength, 3);
    const auto files = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    // the fourth file is waited for until it holds a record, so that the stop cannot come just as it opens
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto found = files();
            return found.size() >= 4 && !RecordsOf(found[3]).empty();
        },
        30000))
        << files().size() << " file(s)";
    EXPECT_TRUE(doc.m_bDiskRecording);
    ASSERT_TRUE(commands.Execute(kStopRecording));
    ASSERT_TRUE(commands.Execute(kStop));

    // "buoy.qvf" first, then the files named by their time, in order
    const std::vector<std::filesystem::path> pieces = files();
    ASSERT_EQ(pieces.front().filename(), "buoy.qvf");
    std::string recorded;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto records = RecordsOf(pieces[i]);
        // a fifth file may open at the limit just before the stop, with nothing in it yet
        if (i < 4 || std::filesystem::file_size(pieces[i]) > devlink::CQzComm::kRecordingHeaderSize) {
            EXPECT_FALSE(records.empty()) << pieces[i] << " holds no whole records";
        }
        for (const std::string& r : records)
            recorded += r;
    }
    const std::vector<uint8_t> said = instrument.GetSaid();
    const std::string stream(said.begin(), said.end());
    EXPECT_NE(stream.find(recorded), std::string::npos) << "the files are not one stretch of what the instrument sent";
}

// Start With Recorder takes no deployment without a name: it says so and
// stays open for one.
TEST_F(OnlineApp, StartWithRecorderRefusesAnEmptyDeploymentName)
{
    app::CDeployApp& program = StartOnSim();
    bool stayedOpen = false;
    WhenShown<app::CStartRecorderDlg>([&](app::CStartRecorderDlg& dialog) {
        Control<QLineEdit>(dialog, 1130)->clear();
        dialog.accept();
        stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "StartRecorderDlgRefusedName"));
        dialog.reject();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kStartWithRecorder));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Asked("Please enter a deployment name.")) << testing::PrintToString(prompts.back()->texts);
    EXPECT_FALSE(program.Document().m_bCollecting);
    EXPECT_EQ(instrument.HeardText(), "");
}

// The menu of a top-level title, as the user opens it.
QMenu* OpenedMenu(app::CMainFrame& frame, const QString& title)
{
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == title && action->menu()) {
            emit action->menu()->aboutToShow();
            return action->menu();
        }
    return nullptr;
}

// Level Check stands on the Online menu and runs the level check mode;
// Start SDI-12 Mode stands on the Deployment menu and asks for its address.
TEST_F(OnlineApp, LevelCheckAndSdi12StandOnTheirMenus)
{
    app::CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    app::CMainFrame& frame = program.Frame();
    QMenu* online = OpenedMenu(frame, "&Online");
    QMenu* deployment = OpenedMenu(frame, "&Deployment");
    ASSERT_TRUE(online && deployment);
    QAction* level = frame.Commands().Action(32869);
    QAction* sdi12 = frame.Commands().Action(32876);
    ASSERT_TRUE(level && sdi12);
    EXPECT_TRUE(online->actions().contains(level));
    EXPECT_EQ(level->text(), "Start &Level Check");
    EXPECT_TRUE(deployment->actions().contains(sdi12));

    level->trigger();
    ASSERT_TRUE(doc.m_bCheckMode) << testing::PrintToString(prompts.back()->texts);
    EXPECT_EQ(doc.m_startKind, app::CDeployDoc::kModeLevelCheck);
    ASSERT_TRUE(frame.Commands().Execute(kStop));
    EXPECT_FALSE(doc.m_bCollecting);

    bool asked = false;
    WhenShown<app::CStartSDI12Dlg>([&](app::CStartSDI12Dlg& dialog) {
        asked = true;
        dialog.reject();
    });
    sdi12->trigger();
    EXPECT_TRUE(PumpUntil([&] { return asked; }));
}

} // namespace
