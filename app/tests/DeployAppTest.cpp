/*
 * Runs the whole program in one process, with settings held in memory, recorded prompts and an
 * instrument simulated behind a pseudo-terminal, and checks what a person would see. Start
 * launches a program with optional arguments and a function that fills its profile, and the
 * fixture keeps profiles and prompts in the order of the starts, so back() belongs to the latest.
 * Commands that open a modal dialog do not return until it closes, so the code that answers the
 * dialog has to be queued before the command is executed. Results are then read from the document,
 * the status panes, the prompt texts, the profile and the files under root. ExitInstance comes
 * before the checks on saved settings, because ending the program is what writes them.
 */
#include "app/DeployApp.h"

#include "app/CommDlg.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/companion/BrimloweDeploymentDlg.h"
#include "app/companion/CompanionDeployment.h"
#include "app/playback/PlaybackDlg.h"
#include "app/tests/AppFixture.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "displays/DataTabbedView.h"
#include "link/ProtocolConstants.h"
#include "planning/ui/ConfirmDlg.h"
#include "planning/ui/QuorvelPpg.h"
#include "planning/ui/SetupPsh.h"
#include "platform/MsiTools.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/Commands.h"
#include "servicelink/BrimloweApi.h"
#include "servicelink/ToolRunner.h"
#include "servicelink/testkit/DesktopEntry.h"
#include "servicelink/testkit/FakeTools.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using app::CDeployApp;
using app::WindowPlacement;
namespace cmd = resources::cmd;
namespace fs = std::filesystem;

using app::testkit::AppTest;
using app::testkit::WatchingPrompt;

// The number picks the settings section: 0 uses "Settings" and 1 uses "Settings1". A number is
// held until ExitInstance, so both programs have to be running at once for the second to get 1.
TEST_F(AppTest, RunningInstancesGetTheLowestFreeNumberAndTheirOwnSection)
{
    CDeployApp& first = Start();
    CDeployApp& second = Start();
    EXPECT_EQ(first.m_nInstance, 0);
    EXPECT_EQ(second.m_nInstance, 1);
    EXPECT_EQ(second.Document().SettingsSection(), "Settings1");
    EXPECT_EQ(first.m_strVersion, "Version 2.00.02");
    // The version text and the number must agree: 2.00.02 becomes 2 * 10000 + 0 * 100 + 2 = 20002.
    EXPECT_EQ(first.m_wVersion, 20002);
    EXPECT_EQ(first.m_strHelpFile, (root / "bin/Quorvel.chm").string());
    EXPECT_EQ(first.Frame().windowTitle(), "Untitled - Quorvel - v2.00.02");

    // The first ends: the next to start takes 0, not the 1 still held.
    first.ExitInstance();
    CDeployApp& third = Start();
    EXPECT_EQ(third.m_nInstance, 0);
    EXPECT_EQ(second.m_nInstance, 1);
    second.ExitInstance();
    third.ExitInstance();
    // Both reads go to the second program's own profile. Its window position must land in the
    // section of instance 1 and leave the section of instance 0 untouched, or two running programs
    // would overwrite each other's placement.
    EXPECT_NE(profiles[1]->GetString("Settings1", "WindowPos", ""), "");
    EXPECT_EQ(profiles[1]->GetString("Settings", "WindowPos", ""), "");
}

// The placement is stored as twelve numbers in one text. The seventh to tenth are left, top, right
// and bottom, so 10 20 810 620 gives a width of 810 - 10 = 800. The eleventh is the row height:
// 240 comes back as 260, while 300 is kept. A text with one number too few is dropped as a whole,
// which leaves the default height of 260 and the default width of 1024 even though its rectangle
// could be read.
TEST_F(AppTest, StoredPlacementIsTakenWithTheOldPaneHeightRaised)
{
    struct Case {
        const char* stored;
        int expectedRow;
        int expectedWidth;
    };
    const Case cases[] = {
        {"1 0 -1 -1 -1 -1 10 20 810 620 240 10", 260, 800},
        {"1 0 -1 -1 -1 -1 10 20 910 620 300 10", 300, 900},
        {"1 0 -1 -1 -1 -1 10 20 910 620 300", 260, 1024}, // 11 numbers: ignored
    };
    for (const auto& c : cases) {
        // The value has to be in the profile before the program starts, since the placement is
        // read during start-up.
        CDeployApp& program =
            Start({}, [&](platform::MemoryProfile& p) { p.WriteString("Settings", "WindowPos", c.stored); });
        EXPECT_EQ(program.m_placement[WindowPlacement::kRowHeight], c.expectedRow) << c.stored;
        EXPECT_EQ(program.Frame().width(), c.expectedWidth) << c.stored;
        program.ExitInstance();
        // The reference returned by Start is not used past this point, and the next case begins
        // with an empty list of programs.
        apps.clear();
    }
}

// Three starts cover the three ways to decide: nothing given, the "/bl" switch, and a companion
// folder named in the profile. The menu and the toolbar button must follow the same flag.
TEST_F(AppTest, TheCompanionInterfaceShowsOnlyWhenTheCompanionIsThere)
{
    CDeployApp& plain = Start();
    EXPECT_FALSE(plain.m_bCompanionPresent);
    EXPECT_FALSE(MenuShown(plain, "&Brimlowe"));
    EXPECT_FALSE(
        plain.Frame().ToolBar()->actions().contains(plain.Frame().Commands().Action(cmd::kBrimloweDeployment)));

    // The switch alone is enough: no companion folder or program file exists yet at this point.
    CDeployApp& forced = Start({"/bl"});
    EXPECT_TRUE(forced.m_bCompanionPresent);
    EXPECT_TRUE(MenuShown(forced, "&Brimlowe"));
    EXPECT_TRUE(
        forced.Frame().ToolBar()->actions().contains(forced.Frame().Commands().Action(cmd::kBrimloweDeployment)));

    fs::create_directories(root / "companion");
    // One byte of content will do, because the program file only has to exist under the folder; it
    // is not run here.
    std::ofstream(root / "companion/Velmora.Brimlowe.exe") << "x";
    CDeployApp& installed = Start(
        {}, [&](platform::MemoryProfile& p) { p.WriteString("Companion", "Folder", (root / "companion").string()); });
    EXPECT_TRUE(installed.m_bCompanionPresent);
    // The companion program and the dump tool are detected separately. This folder holds the
    // program file alone, so one flag is set and the other stays false.
    EXPECT_FALSE(installed.m_bDumpToolPresent);
    EXPECT_EQ(installed.m_strCompanionPath, (root / "companion/Velmora.Brimlowe.exe").string());
}

TEST_F(AppTest, SaveAsThenOpenReadsThePlanBackAndListsItAsRecent)
{
    CDeployApp& program = Start();
    const std::string path = (root / "site4.dep").string();
    // The save comes first so that the open has a real deployment file to read.
    ASSERT_TRUE(program.Document().OnSaveDocument(path));
    ASSERT_TRUE(program.OpenDocumentFile(path));
    EXPECT_EQ(program.Frame().windowTitle(), "site4.dep - Quorvel - v2.00.02");
    // The path is listed once, although it has been both saved and opened.
    EXPECT_EQ(program.RecentFiles(), std::vector<std::string>{path});
    EXPECT_TRUE(prompts.back()->texts.empty());
    // The enabled state of an action is brought up to date by UpdateAll, so it has to run after
    // each change of the document's state and before isEnabled is read.
    program.Frame().Commands().UpdateAll();
    EXPECT_TRUE(program.Frame().Commands().Action(cmd::kRecentFirst)->isEnabled());
    program.Document().m_bCollecting = true; // as a collection sets it, without an instrument to collect from
    program.Frame().Commands().UpdateAll();
    EXPECT_FALSE(program.Frame().Commands().Action(cmd::kRecentFirst)->isEnabled());
    EXPECT_FALSE(program.Frame().Commands().Action(cmd::kFileOpen)->isEnabled());
    // The flag goes back before the program ends, because closing a document that is collecting
    // asks whether to stop.
    program.Document().m_bCollecting = false;

    // A file named on the command line opens at start-up.
    program.ExitInstance();
    CDeployApp& opened = Start({path});
    EXPECT_EQ(opened.Document().GetPathName(), path);
    EXPECT_EQ(opened.Frame().windowTitle(), "site4.dep - Quorvel - v2.00.02");
}

// A file of noise dropped on the window is refused by its name; the plan,
// the document and its title stay those of the deployment file open before.
TEST_F(AppTest, ANonDeploymentFileLeavesTheOpenDeploymentAsItWas)
{
    CDeployApp& program = Start();
    app::CDeployDoc& doc = program.Document();
    // This value is set before the save, so a plan reset or overwritten by the refused file would
    // no longer read 3.25.
    doc.m_plan[planning::kCellSize] = 3.25;
    const std::string site = (root / "site4.dep").string();
    ASSERT_TRUE(doc.OnSaveDocument(site));
    ASSERT_TRUE(program.OpenDocumentFile(site));
    const std::string noise = (root / "noise.dep").string();
    {
        // The inner scope closes the stream, so the bytes are on disk before the drop. They follow
        // i * 131 + 7 cut to one byte: 7, 138, 13 and so on, which gives the same noise in every
        // run.
        std::ofstream out(noise, std::ios::binary);
        for (size_t i = 0; i < planning::kConfigSize; ++i)
            out.put(static_cast<char>(i * 131 + 7));
    }
    // The drop is handled before emit returns, which is why the prompt can be checked on the next
    // line without running the event loop.
    emit program.Frame().FileDropped(QString::fromStdString(noise));
    EXPECT_EQ(prompts.back()->texts, std::vector<std::string>{noise + "\ris not a deployment file."});
    EXPECT_EQ(program.Frame().windowTitle(), "site4.dep - Quorvel - v2.00.02");
    EXPECT_EQ(doc.GetPathName(), site);
    EXPECT_DOUBLE_EQ(doc.m_plan.Get(planning::kCellSize), 3.25);
    // A refused file must not enter the recent list either, so the list still holds the one good
    // path.
    EXPECT_EQ(program.RecentFiles(), std::vector<std::string>{site});
}

// The whole road a person takes: Serial Port, type the simulator's port,
// OK, Connect.
TEST_F(AppTest, SerialPortThenConnectTalksToTheSimulatedInstrument)
{
    sim::CSimInstrument instrument;
    // This has to match the program's default rate of 9600, as the test changes nothing but the
    // port.
    instrument.SetBaud(9600);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start();

    // The zero timer fires inside the dialog's own event loop, once Execute below has opened it.
    // Queued after Execute it would come too late, since that call waits for the dialog. A failed
    // ASSERT in here leaves the lambda alone, not the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CCommDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Controls are found by their number as object name. The text is typed into the box rather
        // than picked, so the simulator's port need not be in the list.
        dialog->findChild<QComboBox*>("1029")->setEditText(QString::fromStdString(pty.PortName()));
        dialog->accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kSerialPort));
    EXPECT_EQ(program.Document().m_settings.m_serialPort, pty.PortName());
    // The pane joins port, baud rate and command timeout; "1s" is the default timeout of one
    // second.
    EXPECT_EQ(program.Frame().StatusText(3).toStdString(), pty.PortName() + " - 9600 - 1s");

    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kConnect));
    const WatchingPrompt& prompt = *prompts.back();
    ASSERT_EQ(prompt.texts.size(), 1u);
    // rfind with start position 0 succeeds only for a match at the very beginning, so this is a
    // test for the prefix. The rest of the text comes from the instrument and is not compared.
    EXPECT_EQ(prompt.texts[0].rfind("Connected!\r", 0), 0u) << prompt.texts[0];
    // The ACK (0x06) and NAK (0x15) bytes that end an instrument's reply belong to the protocol
    // and must not reach the message.
    EXPECT_EQ(prompt.texts[0].find_first_of("\x06\x15"), std::string::npos);
    // The prompt noted the status panes while the message was up. At that moment the link was
    // connected; once the command has returned, the pane reads "Disconnected", so both states have
    // to be checked at their own time.
    EXPECT_EQ(prompt.panes[0], "Connected | " + pty.PortName() + " - 9600 - 1s");
    EXPECT_EQ(program.Frame().StatusText(2), "Disconnected");

    // The port chosen is there for the next start.
    program.ExitInstance();
    EXPECT_EQ(profiles.back()->GetString("Settings", "SerialPort", ""), pty.PortName());
}

// A plain start must leave the timer off, otherwise collection could begin without being asked
// for. With "/s10" the timer runs and the automatic start is still pending, not yet carried out.
TEST_F(AppTest, TheTimedStartArmsTheFirstTimerOnlyWhenAskedFor)
{
    EXPECT_FALSE(Start().Frame().IsTimer1Running());
    CDeployApp& timed = Start({"/s10"});
    EXPECT_TRUE(timed.Frame().IsTimer1Running());
    EXPECT_TRUE(timed.Frame().IsAutomaticStartPending());
}

// Started to resume the companion's recording: a measuring instrument is
// left measuring and the online start is asked for.
TEST_F(AppTest, TheResumeRequestReconnectsAndAsksForTheOnlineStart)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    // The state is set before the program starts, because the reconnection happens on its own and
    // has to meet an instrument that is already measuring.
    instrument.SetState(devlink::protocol::kStateMeasuring);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    // No dialog can be answered during this start, so the port must already be in the profile. The
    // baud search is off, which leaves the default 9600 that the simulator was given above.
    CDeployApp& program = Start({"/bl", "/rs"}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteInt("Settings", "BaudSearch", 0);
    });
    int starts = 0;
    // The test's own handler takes the place of the real command, so the request is counted and no
    // collection begins. It must be registered before events are processed, since the request
    // arrives through the event loop.
    program.Frame().Commands().Register(cmd::kStartDataCollection, [&] { ++starts; });
    // At most 50 rounds of up to 50 ms each, so the wait is bounded at about 2.5 seconds and ends
    // as soon as the request has come.
    for (int i = 0; i < 50 && starts == 0; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(program.Document().m_bResumed);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(program.Frame().StatusText(2), "Resuming...");
}

// Deployment > Planning from the running program: Use Existing (Ctrl+D) edits
// the plan; Load From Instrument, a new profile interval and Update write it
// to the simulated instrument, and reading it back shows it.
TEST_F(AppTest, PlanningFromTheMenusEditsThePlanAndUpdatesTheInstrument)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start();
    app::CDeployDoc& doc = program.Document();
    // Port and rate are set straight on the document, which spares this test the Serial Port
    // dialog.
    doc.m_settings.m_serialPort = pty.PortName();
    doc.m_settings.m_baudRate = 9600;

    // 32831 is Use Existing; 32830, executed twice further down, is Load From Instrument.
    QAction* useExisting = program.Frame().Commands().Action(32831);
    ASSERT_NE(useExisting, nullptr);
    EXPECT_EQ(useExisting->shortcut().toString(), "Ctrl+D");

    // the sheet as a person meets it: type the cells, OK
    auto answerSheet = [](std::function<void(planning::CSetupPsh&)> edit, int button) {
        // The answer is queued for the next sheet that opens, so answerSheet has to be called
        // before the command. The lambda runs after answerSheet has returned, which is why it
        // captures edit and button by copy.
        platform::testkit::WhenModal<planning::CSetupPsh>([=](planning::CSetupPsh& sheet) {
            edit(sheet);
            sheet.Press(button);
        });
    };
    answerSheet(
        [](planning::CSetupPsh& sheet) {
            auto& standard = sheet.Page(0);
            standard.SetText(planning::CQuorvelPpg::IDC_CELLS, "17");
            // Setting the text is followed by the loss of focus, as when a person leaves the
            // field; that is the point where the page takes the typed text into the plan.
            standard.OnEditKillFocus(planning::CQuorvelPpg::IDC_CELLS);
        },
        planning::kIdOk);
    ASSERT_TRUE(program.Frame().Commands().Execute(32831));
    EXPECT_EQ(doc.m_plan[planning::kCells], 17);
    EXPECT_TRUE(doc.IsModified());

    answerSheet(
        [](planning::CSetupPsh& sheet) {
            sheet.Plan().SetDefaults(2e6, 3, planning::kTypeProfiler,
                                     0); // the default plan, for the simulator's 2 MHz head
            auto& standard = sheet.Page(0);
            // The plan was changed beneath the page, so Load and PutValues bring the fields into
            // line with it. Doing this after typing the interval would overwrite the 900 with the
            // plan's value.
            standard.Load();
            standard.PutValues();
            standard.SetText(planning::CQuorvelPpg::IDC_PROFILE_INTERVAL, "900");
            standard.OnEditKillFocus(planning::CQuorvelPpg::IDC_PROFILE_INTERVAL);
        },
        planning::kIdUpdate);
    ASSERT_TRUE(program.Frame().Commands().Execute(32830));
    const WatchingPrompt& prompt = *prompts.back();
    ASSERT_FALSE(prompt.texts.empty());
    // Other texts may come before this one, so only the last is compared.
    EXPECT_EQ(prompt.texts.back(), "The instrument was successfully configured.");

    // -1 is no possible interval, so a sheet that did not open cannot be mistaken for a result.
    // The edit function captures by reference and writes to this variable while Execute is still
    // running.
    int shown = -1;
    answerSheet([&](planning::CSetupPsh& sheet) { shown = sheet.Plan()[planning::kProfileInterval]; },
                planning::kIdCancel);
    // The sheet is loaded from the instrument again and then cancelled, so the 900 it shows is
    // what the earlier Update wrote there.
    ASSERT_TRUE(program.Frame().Commands().Execute(32830));
    EXPECT_EQ(shown, 900);
}

// The road of a replay: Playback File..., the recording chosen, Play, Pause,
// Step, Stop and Rewind, each state on show.
TEST_F(AppTest, ARecordingReplaysThroughThePlaybackCommands)
{
    namespace files = datafiles::testkit;
    files::Bytes bytes = files::ClassicHeader({3, 1});
    for (int n = 1; n <= 40; ++n) {
        files::ProfileSensors sensors;
        // The heading serves as a record number and is stored in tenths of a degree. Record 7
        // stores 700, the document shows 70 degrees, and updates() below divides by 10 to get 7
        // again.
        sensors.heading = 100 * n;
        // Values differ by record and beam: beam 2 of record 4 gets 4 * 10 + 2 = 42. The second
        // function gives the constant 40 throughout.
        files::Append(bytes, files::ProfileRecord(
                                 0x20, 3, 1, files::Clock{}, sensors, [&](int beam, int) { return n * 10 + beam; },
                                 [](int, int) { return 40; }));
    }
    const std::string path = (root / "recording.qvf").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CDeployApp& program = Start();
    app::CMainFrame& frame = program.Frame();
    app::CCommandRouter& commands = frame.Commands();
    // the number of the profile the document shows: its heading is 10 degrees per profile
    const auto updates = [&] { return static_cast<int>(std::lround(program.Document().m_sensorData.m_heading / 10)); };
    // the window's thread handles the replay's messages while it waits
    const auto pumpUntil = [&](const std::function<bool()>& done, int ms = 5000) {
        // A steady clock keeps the limit right if the system time is changed during the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The condition is asked once more after the loop, so the caller can tell success from a
        // timeout.
        return done();
    };

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CPlaybackDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("1616")->setText(QString::fromStdString(path));
        dialog->findChild<QLineEdit*>("1617")->setText("20");
        // Button "1" accepts the dialog, so path and rate have to be filled in before it is
        // clicked.
        dialog->findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(commands.Execute(cmd::kPlaybackFile));
    EXPECT_EQ(frame.StatusText(1).toStdString(), path);
    EXPECT_EQ(frame.StatusText(2), "Playback ready...");
    EXPECT_EQ(program.Document().m_settings.m_playbackRate, 20);
    commands.UpdateAll();
    // The command stays disabled while a recording is loaded; Stop and Rewind at the end enables
    // it again.
    EXPECT_FALSE(commands.State(cmd::kPlaybackFile).enabled);

    const int before = updates();
    ASSERT_TRUE(commands.Execute(cmd::kPlaybackPlay));
    EXPECT_EQ(frame.StatusText(2), "Playback running...");
    // Three more profiles than before show that the replay keeps advancing and has not stopped
    // after its first record.
    ASSERT_TRUE(pumpUntil([&] { return updates() >= before + 3; }));
    ASSERT_TRUE(commands.Execute(cmd::kPlaybackPause));
    EXPECT_EQ(frame.StatusText(2), "Playback paused...");
    // The condition is never true, so this handles events for the full 200 ms, and its result is
    // of no interest. If the count were read at once, a record still under way would arrive later
    // and be taken for part of the step.
    pumpUntil([] { return false; }, 200); // the record on its way, then parked
    const int paused = updates();
    ASSERT_TRUE(commands.Execute(cmd::kPlaybackStep));
    EXPECT_EQ(frame.StatusText(2), "Playback paused...");
    // The comparison is for equality, so a step that let two records through would run into the
    // timeout and fail.
    ASSERT_TRUE(pumpUntil([&] { return updates() == paused + 1; }));
    platform::testkit::SaveScreenshot(frame, "playback-paused");

    ASSERT_TRUE(commands.Execute(cmd::kPlaybackStopAndRewind));
    EXPECT_EQ(frame.StatusText(2), "Playback ready...");
    EXPECT_FALSE(program.Document().m_bPlayingBack);
    commands.UpdateAll();
    EXPECT_TRUE(commands.State(cmd::kPlaybackFile).enabled);
}

// Brimlowe > Start Brimlowe Deployment... from the running program, with a
// fake companion program and fake service tools in the companion folder:
// "Continue...", the deployment file, "Start", and the whole road runs.
TEST_F(AppTest, TheBrimloweDeploymentRunsFromTheMenus)
{
    using servicelink::testing::FakeTools;
    constexpr const char* kProgram = platform::CMsiTools::kProgramFile;
    // The three fakes stand in one folder and log their calls, which lets the test check exact
    // arguments without a real service.
    FakeTools tools({servicelink::kClientTool, servicelink::kServiceTool, kProgram});
    // This is what the tool prints when asked for the count: no links exist yet.
    tools.Answer(servicelink::kClientTool, "0\n");
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    // a compass, so that the plan's ENU coordinates stand
    instrument.Edit([](sim::CSimCore& core) {
        core.image.SetHeadWord(4, 0x0002);
        // The block is sealed after the word is changed, so that the seal covers the new value.
        core.image.SealHeadBlock();
    });
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    // The space in the name is deliberate: the path has to stay a single argument in the tool
    // calls and in the shortcut's command line below.
    const std::string dataFolder = (root / "data folder").string();
    fs::create_directories(dataFolder);
    CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Companion", "Folder", tools.Folder());
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteString("Settings", "DataFolder", dataFolder);
        p.WriteInt("Settings", "BaudSearch", 0);
    });
    // Unlike the folder with just the program file, this one also holds the service tools, so both
    // flags are set.
    ASSERT_TRUE(program.m_bCompanionPresent && program.m_bDumpToolPresent);
    ASSERT_TRUE(MenuShown(program, "&Brimlowe"));
    app::CDeployDoc& doc = program.Document();
    doc.m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
    doc.m_plan[planning::kProfileInterval] = uint16_t{10};
    doc.CompanionDeployment().m_desktopFolder =
        (root / "Desktop").string(); // the shortcut lands on a desktop of the test's own
    fs::create_directories(doc.CompanionDeployment().m_desktopFolder);

    // each dialog as it comes up: 294, the file to save the plan to, 295
    std::vector<std::string> seen;
    // One repeating timer answers the whole chain of dialogs. It keeps firing inside each modal
    // loop, looks at which dialog is active and does the next step; seen records the order.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<app::CBrimloweDeploymentDlg*>(modal)) {
            seen.push_back("294 " + dialog->findChild<QLineEdit*>("1590")->text().toStdString());
            platform::testkit::SaveScreenshot(*dialog, "brimlowe-deployment");
            dialog->findChild<QPushButton*>("1")->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            seen.push_back("file");
            files->selectFile(QString::fromStdString((root / "online.dep").string()));
            // QFileDialog::accept is protected, but it is public in QDialog, so the call goes
            // through the base class. It is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();
        } else if (auto* confirm = qobject_cast<planning::CConfirmBLDlg*>(modal)) {
            seen.push_back("295");
            platform::testkit::SaveScreenshot(*confirm, "brimlowe-confirm");
            for (QPushButton* button : confirm->findChildren<QPushButton*>())
                if (button->text() == "Start")
                    button->click();
        }
    });
    driver.start(20);

    QAction* deployment = nullptr;
    // The action is looked up by its text in the menu bar, which proves that a person can reach it
    // there.
    for (QAction* menu : program.Frame().menuBar()->actions())
        if (menu->text() == "&Brimlowe" && menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == "Start Brimlowe &Deployment...")
                    deployment = action;
    ASSERT_NE(deployment, nullptr);
    // trigger does nothing on a disabled action, so the states are refreshed and checked first.
    program.Frame().Commands().UpdateAll();
    ASSERT_TRUE(deployment->isEnabled());
    deployment->trigger();
    // trigger has returned only after the last dialog closed, so the timer has no more work.
    driver.stop();

    const WatchingPrompt& prompt = *prompts.back();
    // The size is asserted before the elements are read. On failure the prompt texts are printed,
    // as they tell where the road ended.
    ASSERT_EQ(seen.size(), 3u) << testing::PrintToString(prompt.texts);
    // The entry starts with "294 ", which is four characters, so a longer one means that the field
    // was not empty.
    EXPECT_GT(seen[0].size(), 4u); // the UTC start was shown
    EXPECT_EQ(seen[1], "file");
    EXPECT_EQ(seen[2], "295");
    // The list is compared as a whole, so any error message along the way would fail here.
    EXPECT_EQ(prompt.texts, std::vector<std::string>{"Do you want to save the deployment\rconfiguration to file?"});
    EXPECT_NE(program.Frame().windowTitle().toStdString().find(" - [Brimlowe running]"), std::string::npos);
    EXPECT_EQ(doc.GetPathName(), (root / "online.dep").string());
    EXPECT_TRUE(fs::exists(root / "online.log"));
    // The recording holds its header and nothing more, since the fake service adds no data.
    EXPECT_EQ(fs::file_size(dataFolder + "/data_0000.qrw"), devlink::CQzComm::kRecordingHeaderSize);
    // The program must have let go of the port, because the service link is given the same one.
    EXPECT_FALSE(doc.m_link.IsOpen());

    // the service link on the port and the recording, one argument each
    std::vector<std::vector<std::string>> runs;
    for (const auto& call : tools.Calls(servicelink::kClientTool))
        runs.push_back(call.arguments);
    const std::string name = "Serial:" + pty.PortName();
    // The order matters: the link is created disabled, then enabled and started under its name,
    // and the count is asked before all of that.
    const std::vector<std::vector<std::string>> expected = {
        {"count"},
        {"create", "serial", pty.PortName(), "9600", dataFolder + "/data_0000.qrw", "disabled"},
        {"enable", name},
        {"start", name},
    };
    EXPECT_EQ(runs, expected);

    // the companion program on the data folder, in its own folder
    std::vector<FakeTools::Call> runsOfProgram;
    // The companion program is started without waiting for it, so its log entry may come later.
    // The loop allows 100 * 20 ms = 2 seconds.
    for (int i = 0; i < 100 && runsOfProgram.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runsOfProgram = tools.Calls(kProgram);
    }
    ASSERT_EQ(runsOfProgram.size(), 1u);
    EXPECT_EQ(runsOfProgram[0].arguments, std::vector<std::string>{dataFolder});
    EXPECT_EQ(runsOfProgram[0].folder + "/", tools.Folder());

    // the shortcut starts it the same way
    const fs::path shortcut = root / "Desktop" / ("Brimlowe " + pty.PortName() + ".desktop");
    // A port name such as /dev/pts/7 contains slashes, which would turn the plain name into nested
    // folders. The shortcut must therefore have the name made by BrimloweShortcutName, and the
    // plain path must not exist.
    const fs::path saneShortcut = root / "Desktop" / app::CCompanionDeployment::BrimloweShortcutName(pty.PortName());
    EXPECT_FALSE(fs::exists(shortcut));
    ASSERT_TRUE(fs::exists(saneShortcut));
    const auto entry = servicelink::testing::ParseDesktopEntry(::testkit::ReadText(saneShortcut.string()));
    ASSERT_EQ(entry.exec.size(), 2u) << entry.keys.at("Exec");
    EXPECT_EQ(entry.exec, (std::vector<std::string>{tools.PathOf(kProgram), dataFolder}));
    // The log is emptied so that the single call counted below can only come from the shortcut.
    tools.ClearLog(kProgram);
    // This call waits for the process to end, so its log entry can be read without polling.
    EXPECT_EQ(platform::RunProcessAndWait(entry.exec, ""), 0);
    ASSERT_EQ(tools.Calls(kProgram).size(), 1u);
    EXPECT_EQ(tools.Calls(kProgram)[0].arguments, std::vector<std::string>{dataFolder});

    program.ExitInstance();
    // The tool folder is put back to its default after the program has ended, so that later tests
    // do not look for tools in the fake folder.
    SetAppInfo(servicelink::kDefaultToolFolder);
}
