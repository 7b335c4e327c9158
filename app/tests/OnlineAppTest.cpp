/*
 * Runs the whole program against a simulated instrument on a pseudo-terminal, taking one session
 * from choosing the port through collecting, recording, marking and stopping to setting the clock.
 * Everything is started by command id, as the menus would do it, and checked in three places: the
 * document's flags, the instrument's state and the recorded file. Program and test share one
 * thread, so waiting means pumping events, and an answer to a modal dialog has to be queued before
 * the command that opens it. The steps build on each other and cannot be reordered.
 */
#include "app/CommDlg.h"
#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "link/ProtocolConstants.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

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
        // Comes last, so that the line opens on an instrument that is already configured.
        ASSERT_TRUE(pty.Start());
    }
    // Lets the window's thread run until `done` or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
    {
        // The condition is tested before any event is processed and once more at the end, so a
        // result that arrives with the last events still counts.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // Accepts the next modal dialog after `fill` has typed into it.
    static void AcceptNextDialog(std::function<void(QDialog&)> fill = {})
    {
        // The command blocks in the dialog's own event loop, and that loop is what fires this
        // timer. Call it directly before the command: events pumped in between would fire it with
        // no dialog open. `fill` is moved into the closure because this function has returned by
        // then.
        QTimer::singleShot(0, [fill = std::move(fill)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (fill)
                fill(*dialog);
            dialog->accept();
        });
    }

    // The terminal refers to the instrument, so the instrument is declared first and destroyed
    // last.
    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
};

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
    // Keeps the search for the instrument from trying the fast rates first on a machine with a
    // USB-serial adapter; the simulator was set to 9600.
    doc.m_link.m_fastRatesFirst = 0;
    doc.m_plan.SetDefaults(1e6, 3, planning::kTypeProfiler, 0); // the simulator's 1 MHz head
    // The simulator follows the plan's interval, so a small value keeps the waits below short.
    doc.m_plan[planning::kProfileInterval] = uint16_t{1};
    frame.resize(1000, 720);
    frame.show();

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CCommDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The terminal's name is known only at run time, so it is typed into the box as free text.
        dialog->findChild<QComboBox*>("1029")->setEditText(QString::fromStdString(pty.PortName()));
        dialog->accept();
    });
    ASSERT_TRUE(commands.Execute(cmd::kSerialPort));

    ASSERT_TRUE(commands.Execute(cmd::kStartDataCollection));
    // Execute only tells that the command ran. Whether collecting began is the document's flag,
    // and the prompts' texts say why if it did not.
    ASSERT_TRUE(doc.m_bCollecting) << testing::PrintToString(prompts.back()->texts);
    EXPECT_EQ(frame.StatusText(2), "Collecting...");
    EXPECT_NE(instrument.HeardText().find("ST"), std::string::npos);
    commands.UpdateAll();
    EXPECT_FALSE(commands.State(cmd::kStartDataCollection).enabled);
    EXPECT_TRUE(commands.State(kStartRecording).enabled);
    // A mark needs a recording to go into, so the command stays disabled until one runs.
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
        // The file may not exist yet. file_size then returns the largest possible value, which
        // would pass the wait below at once, so an error counts as 0 bytes.
        return ignored ? 0 : size;
    };
    ASSERT_TRUE(PumpUntil([&] { return recorded() > 1500; }));
    AcceptNextDialog([](QDialog& mark) {
        auto* tag = mark.findChild<QPlainTextEdit*>("1285");
        ASSERT_NE(tag, nullptr);
        tag->setPlainText("crossing the shelf");
    });
    ASSERT_TRUE(commands.Execute(kMark));
    // The condition is never true, so this simply lets the program run for 600 ms; the result is
    // of no interest.
    PumpUntil([] { return false; }, 600);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(frame, "OnlineCollection"));
    ASSERT_TRUE(commands.Execute(kStopRecording));
    EXPECT_FALSE(doc.m_bDiskRecording);

    ASSERT_TRUE(commands.Execute(kStop)); // the question's first button: Yes
    EXPECT_FALSE(doc.m_bCollecting);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);
    std::ifstream in(recording + ".qvf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The mark's text is stored unencoded among the binary records, so a plain search finds it.
    EXPECT_NE(bytes.find("crossing the shelf"), std::string::npos);

    // Starts the clock far in the past, so that the year checked at the end can only come from the
    // command.
    instrument.SetClock(platform::CivilTime{2001, 1, 1, 1, 0, 0, 0, 0});
    AcceptNextDialog(); // the PC's time
    ASSERT_TRUE(commands.Execute(kSetClock));
    ASSERT_FALSE(prompts.back()->texts.empty());
    // rfind with position 0 tests for a prefix; the time that follows differs from run to run.
    EXPECT_EQ(prompts.back()->texts.back().rfind("Instrument clock set to ", 0), 0u) << prompts.back()->texts.back();
    EXPECT_GT(instrument.GetClock().year, 2020);
}

} // namespace
