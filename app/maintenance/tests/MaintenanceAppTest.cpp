/*
 * Drives the whole program through its main window against simulated devices on pseudo-terminals.
 * A test starts a simulator, starts the program, registers with WhenShown what to do in the coming
 * dialog, and then executes the command. That order matters: the command blocks in the modal
 * dialog, so the steps inside it must be arranged beforehand. Results are read from the status
 * panes, the document's settings and the simulator's own state.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/playback/PlaybackDlg.h"
#include "app/tests/AppFixture.h"
#include "base/Crc16.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "link/ui/CTSensorConfigDlg.h"
#include "link/ui/TermDlg.h"
#include "link/ui/TermREdit.h"
#include "platform/qt/ProgressDlg.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimCtSensor.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace cmd = resources::cmd;

namespace {

using app::CDeployApp;

// The program on the simulated instrument's pseudo-terminal.
class MaintenanceApp : public app::testkit::AppTest {
protected:
    // The port and rate are written to the profile in the callback handed to Start, so the program
    // finds them there as its settings instead of being changed afterwards.
    CDeployApp& StartOn(const sim::CSimPty& port)
    {
        CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", port.PortName());
            p.WriteString("Settings", "BaudRate", "115200");
        });
        return program;
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (root / name).string();
        // Binary mode keeps the bytes as they are, and the temporary stream closes at the end of
        // the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// Covers the path from the command through OnTerminal to the console: the document opens the port,
// the typed text reaches the instrument, and the port is closed again because the terminal leaves
// no connection behind.
TEST_F(MaintenanceApp, TheTerminalTalksToTheInstrumentOnThePortItOpened)
{
    sim::CSimInstrument instrument;
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = StartOn(pty);
    app::CMainFrame& frame = program.Frame();

    std::string shown;
    std::string paneWhileOpen;
    WhenShown<devlink::CTermDlg>([&](devlink::CTermDlg& terminal) {
        // The pane has to be read while the dialog is up; after the command it shows
        // "Disconnected" again.
        paneWhileOpen = frame.StatusText(2).toStdString();
        QTest::keyClicks(terminal.Console(), "ID");
        // The reply arrives through the event loop, so the test keeps pumping events until the
        // console shows it.
        PumpUntil([&] { return terminal.Console()->toPlainText().contains("QZN 1234"); });
        shown = terminal.Console()->toPlainText().toStdString();
        platform::testkit::SaveScreenshot(terminal, "terminal");
        Control<QPushButton>(terminal, resources::IDC_OK)->click();
    });
    ASSERT_TRUE(frame.Commands().Execute(cmd::kTerminal));
    EXPECT_NE(shown.find("QZN 1234"), std::string::npos) << shown;
    // Checks the other end too: the keys were sent over the line and not just echoed in the
    // console.
    EXPECT_NE(instrument.HeardText().find("ID"), std::string::npos);
    EXPECT_EQ(paneWhileOpen, "Connected");
    EXPECT_EQ(frame.StatusText(2), "Disconnected");
    EXPECT_FALSE(program.Document().m_link.IsOpen());
}

TEST_F(MaintenanceApp, AFirmwareFileChosenInTheWindowIsLoadedIntoTheInstrument)
{
    sim::CSimInstrument instrument;
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = StartOn(pty);
    std::string image(9000, '\0');
    // A repeating pattern cut to eight bits: bytes 0, 1 and 2 are 3, 10 and 17, and byte 37 wraps
    // from 262 to 6.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    const uint16_t crc = base::Crc16(0, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    // The CRC follows the 9000 bytes low byte first, so the file is 9002 bytes long.
    image += {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
    const std::string path = Write("QUORVEL 338.bin", image);

    QString title;
    WhenShown<QFileDialog>([&](QFileDialog& chooser) {
        title = chooser.windowTitle();
        chooser.selectFile(QString::fromStdString(path));
        // accept is a protected slot of QFileDialog, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(&chooser, "accept");
    });
    // the result stays on show until OK is pressed
    QTimer watch;
    bool pictured = false;
    // Execute does not return while the result is on show, so this timer, firing inside the
    // upgrade's event processing, has to find the progress window and close it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<platform::CProgressDlg*>(widget);
                progress && progress->isVisible() && progress->StatusText() == "Successful firmware upgrade!") {
                // The flag takes the result of the save, so one good picture is enough and a
                // failed save can be tried again on a later tick.
                if (!pictured)
                    pictured = platform::testkit::SaveScreenshot(*progress, "firmware-upgrade");
                progress->OnCancel();
            }
    });
    watch.start(50);
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kFirmwareUpgrade));
    watch.stop();

    EXPECT_EQ(title, "Firmware Upgrade");
    const auto held = instrument.Edit([](sim::CSimCore& core) { return core.boot.image; });
    // The boot loader must hold the whole file, the two CRC bytes included.
    EXPECT_EQ(std::string(held.begin(), held.end()), image);
    const auto& asked = prompts.back()->texts;
    // The erase warning is the one question asked; success is told in the progress window, not by
    // a prompt.
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(asked[0].rfind("Please be aware that all data on the recorder\r", 0), 0u);
    EXPECT_TRUE(pictured);
    EXPECT_EQ(program.Frame().StatusText(2), "Disconnected");
}

TEST_F(MaintenanceApp, TheCTSensorDialogShowsTheSensorAndKeepsItsChoices)
{
    sim::CSimCtSensor sensor;
    sim::CSimPty pty(sensor);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start();
    app::CDeployDoc& doc = program.Document();
    // The simulated sensor's device path goes into the settings directly, since the sensor has a
    // port of its own beside the instrument's.
    doc.m_settings.m_ctSensorPort.SetCommPort(pty.PortName());
    doc.m_settings.m_ctAverageInterval = 4;

    QString conductivity, salinity;
    WhenShown<devlink::CCTSensorConfigDlg>([&](devlink::CCTSensorConfigDlg& dialog) {
        Control<QPushButton>(dialog, resources::IDC_CT_START)->click();
        auto* shown = Control<QLabel>(dialog, resources::IDC_CT_CONDUCTIVITY);
        // "0.00000" is what the label shows before a sample arrives, so a change of text means a
        // reading has come in.
        PumpUntil([&] { return shown->text() != "0.00000"; });
        conductivity = shown->text();
        salinity = Control<QLabel>(dialog, resources::IDC_CT_SALINITY)->text();
        platform::testkit::SaveScreenshot(dialog, "ct-sensor");
        Control<QPushButton>(dialog, resources::IDC_OK)->click();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kCTSensor));
    EXPECT_EQ(conductivity, "4.56789");
    EXPECT_NE(salinity, "0.0000");
    // Closing the dialog with OK leaves the sensor sampling.
    EXPECT_TRUE(sensor.IsSampling());
    // The path and the averaging of 4 pass through the dialog and back to the settings unchanged.
    EXPECT_EQ(doc.m_settings.m_ctSensorPort.GetCommPort(), pty.PortName());
    EXPECT_EQ(doc.m_settings.m_ctAverageInterval, 4);
}

// The port box is editable: a path typed over the stored one must be used by Start and kept by OK.
TEST_F(MaintenanceApp, TheCTSensorStartsOnAPortTypedIntoItsBox)
{
    sim::CSimCtSensor sensor;
    sim::CSimPty pty(sensor);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start();
    app::CDeployDoc& doc = program.Document();
    doc.m_settings.m_ctSensorPort.SetCommPort("/dev/ttyS7");

    QString conductivity;
    WhenShown<devlink::CCTSensorConfigDlg>([&](devlink::CCTSensorConfigDlg& dialog) {
        auto* port = Control<QComboBox>(dialog, resources::IDC_CT_PORT);
        // A failed ASSERT here returns from the lambda alone, not from the test.
        ASSERT_NE(port->lineEdit(), nullptr);
        // With the old text selected, the typed path replaces it instead of being added to it.
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QString::fromStdString(pty.PortName()));
        Control<QPushButton>(dialog, resources::IDC_CT_START)->click();
        auto* shown = Control<QLabel>(dialog, resources::IDC_CT_CONDUCTIVITY);
        PumpUntil([&] { return shown->text() != "0.00000"; });
        conductivity = shown->text();
        Control<QPushButton>(dialog, resources::IDC_OK)->click();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(cmd::kCTSensor));
    EXPECT_EQ(conductivity, "4.56789");
    EXPECT_EQ(doc.m_settings.m_ctSensorPort.GetCommPort(), pty.PortName());
}

TEST_F(MaintenanceApp, TheMaintenanceCommandsWaitWhileTheDocumentCollects)
{
    CDeployApp& program = Start();
    app::CCommandRouter& commands = program.Frame().Commands();
    const uint32_t ids[] = {cmd::kTerminal,      cmd::kFirmwareUpgrade, cmd::kSensorHead,
                            cmd::kDorvanelProbe, cmd::kGainTable,       cmd::kCTSensor};
    // UpdateAll carries the rule over to the actions, so both the router's state and the QAction
    // are checked, first enabled and then disabled.
    for (const bool collecting : {false, true}) {
        program.Document().m_bCollecting = collecting; // as a collection sets it; the rule reads only the flag
        commands.UpdateAll();
        for (const uint32_t id : ids) {
            EXPECT_EQ(commands.State(id).enabled, !collecting) << id;
            EXPECT_EQ(commands.Action(id)->isEnabled(), !collecting) << id;
        }
    }
    // The loop ends with the flag set and no collection behind it, so it is cleared before the
    // teardown.
    program.Document().m_bCollecting = false;
}

// The small playback toolbar drives a replay and follows the commands' rules.
TEST_F(MaintenanceApp, ThePlaybackToolbarRunsTheReplayCommands)
{
    namespace files = datafiles::testkit;
    files::Bytes bytes = files::ClassicHeader({3, 1});
    // Twenty profiles whose values tell them apart: profile 7 gives beam 2 the value 72.
    for (int n = 1; n <= 20; ++n)
        files::Append(bytes, files::ProfileRecord(
                                 0x20, 3, 1, files::Clock{}, files::ProfileSensors{},
                                 [&](int beam, int) { return n * 10 + beam; }, [](int, int) { return 40; }));
    const std::string path = Write("recording.qvf", std::string(bytes.begin(), bytes.end()));
    CDeployApp& program = Start();
    app::CMainFrame& frame = program.Frame();
    app::CCommandRouter& commands = frame.Commands();
    QToolBar* toolbar = frame.PlaybackToolBar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    // The toolbar buttons carry their resource number as object name, which is how they are found
    // here.
    const auto button = [&](int resource) {
        auto* found = toolbar->findChild<QToolButton*>(QString::number(resource));
        EXPECT_NE(found, nullptr) << resource;
        return found;
    };
    const struct {
        int resource;
        uint32_t id;
    } buttons[] = {{185, cmd::kPlaybackStopAndRewind},
                   {317, cmd::kPlaybackPlay},
                   {324, cmd::kPlaybackPause},
                   {327, cmd::kPlaybackStep}};
    // Sharing the command's own action is what makes a click run the command and a rule change
    // reach the button.
    for (const auto& b : buttons)
        EXPECT_EQ(button(b.resource)->defaultAction(), commands.Action(b.id)) << b.resource;

    // Collecting comes first, so the loop ends with the flag clear, as the replay below needs it.
    for (const bool collecting : {true, false}) {
        program.Document().m_bCollecting = collecting; // as a collection sets it; the rule reads only the flag
        commands.UpdateAll();
        for (const auto& b : buttons)
            EXPECT_EQ(button(b.resource)->isEnabled(), !collecting) << b.resource;
        for (const uint32_t spare : {cmd::kPlaybackSpare1, cmd::kPlaybackSpare2}) {
            EXPECT_EQ(commands.State(spare).enabled, !collecting) << spare;
            // Execute returns whether the command ran, so it must refuse a disabled one.
            EXPECT_EQ(commands.Execute(spare), !collecting) << spare;
        }
    }

    WhenShown<app::CPlaybackDlg>([&](app::CPlaybackDlg& dialog) {
        Control<QLineEdit>(dialog, 1616)->setText(QString::fromStdString(path));
        Control<QLineEdit>(dialog, 1617)->setText("20");
        Control<QPushButton>(dialog, resources::IDC_OK)->click();
    });
    ASSERT_TRUE(commands.Execute(cmd::kPlaybackFile));
    // Play, pause, step, rewind: the step leaves the replay paused, and the rewind ends it, which
    // clears m_bPlayingBack.
    button(317)->click();
    EXPECT_EQ(frame.StatusText(2), "Playback running...");
    EXPECT_TRUE(program.Document().m_bPlayingBack);
    button(324)->click();
    EXPECT_EQ(frame.StatusText(2), "Playback paused...");
    button(327)->click();
    EXPECT_EQ(frame.StatusText(2), "Playback paused...");
    platform::testkit::SaveScreenshot(frame, "playback-toolbar");
    button(185)->click();
    EXPECT_EQ(frame.StatusText(2), "Playback ready...");
    EXPECT_FALSE(program.Document().m_bPlayingBack);
}

} // namespace
