/*
 * Checks how the terminal shows received bytes, first on the bare console widget and then through
 * the whole dialog, which talks over a pseudo-terminal to a simulated instrument. The fixture
 * starts the pseudo-terminal, opens the link on it and hands the link to the dialog. The dialog
 * tests then press its controls and look at both ends: the text in the console and the bytes the
 * instrument heard. Replies come in while events are processed, so the checks poll with an event
 * loop and a time limit.
 */
#include "link/ui/TermDlg.h"

#include "base/testkit/SleepLog.h"
#include "base/testkit/TempDir.h"
#include "link/QzComm.h"
#include "link/ui/TermREdit.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimInstrument.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace devlink {
namespace {

void Show(CTermREdit& console, const std::string& bytes)
{
    console.AppendText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), CTermREdit::kReceived);
}

// Each row fills a fresh console with one string and then sends a second, so a row can show
// backspaces reaching into text from an earlier call: XYZ followed by two backspaces and X loses Z
// and Y and ends as XX.
TEST(TermConsole, ShowsReceivedBytesAsTextWithBackspacesAndVisibleControls)
{
    TestApp();
    const struct {
        const char* what;
        std::string before;
        std::string received;
        QString shown;
    } cases[] = {
        {"a backspace takes the character before it", "", "AB\bC", "AC"},
        {"leading backspaces take the console's characters", "XYZ", "\b\bX", "XX"},
        {"more backspaces than characters", "X", "\b\b\bY", "Y"},
        {"acknowledge and refusal", "", "\x06\x15", QString(QChar(0xB6)) + QChar(0xA7)},
        {"line feeds go, carriage returns break the line", "", "A\r\nB", "A\nB"},
        {"other control characters", "", std::string("A\x01\x1b", 3) + "\tB", "A..\tB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTermREdit console;
        Show(console, c.before);
        Show(console, c.received);
        EXPECT_EQ(console.toPlainText(), c.shown);
    }
}

TEST(TermConsole, DumpsSixteenBytesALineInBinaryDisplay)
{
    TestApp();
    CTermREdit console;
    console.m_binary = true;
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes.push_back(static_cast<char>('A' + i));
    Show(console, bytes.substr(0, 10));
    Show(console, bytes.substr(10)); // a call goes on where the last stopped
    const QStringList lines = console.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], " 41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP");
    // The hex field is padded to its full width even for four bytes, so the characters of a short
    // line start in the same column as on a full one.
    EXPECT_EQ(lines[1].size(), CTermREdit::kHexFieldWidth + 4);
    EXPECT_TRUE(lines[1].startsWith(" 51 52 53 54 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("QRST"));
}

// The terminal on a pseudo-terminal to the simulated instrument.
class TerminalOnPty : public testing::Test {
protected:
    // The pseudo-terminal goes first because the link opens the port it provides, and the dialog
    // gets a link that is already configured. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(pty.Start());
        ASSERT_TRUE(link.Open(pty.PortName()));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        dialog = std::make_unique<CTermDlg>(&link, &prompt);
        // The chooser reads chosen when it is called, so a test sets the path before it presses a
        // file button.
        dialog->SetFileChooser([this](bool) { return chosen; });
        dialog->show();
        QTest::qWait(200); // the reader purges the input once as it starts
    }
    void TearDown() override
    {
        // The dialog holds a pointer to link, so it goes before the link is closed.
        dialog.reset();
        link.Close();
    }
    // Asks done once more after the loop, so a condition met in the last round of events still
    // counts when the time is up.
    template <class F> bool PumpUntil(F done, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // Controls carry their resource id in decimal as object name; the result is null when no child
    // of type T has it.
    template <class T> T* Control(int id) { return dialog->findChild<T*>(QString::number(id)); }
    void Command(const QString& text)
    {
        Control<QLineEdit>(resources::IDC_TERM_COMMAND)->setText(text);
        Control<QPushButton>(resources::IDC_TERM_SEND)->click();
    }
    // Compares just the end of what was heard, so bytes from earlier steps of a test do no harm.
    bool Heard(const std::string& tail)
    {
        return PumpUntil([&] {
            const std::string heard = instrument.HeardText();
            return heard.size() >= tail.size() && heard.compare(heard.size() - tail.size(), tail.size(), tail) == 0;
        });
    }

    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
    CQzComm link;
    platform::ScriptedPrompt prompt;
    std::unique_ptr<CTermDlg> dialog;
    std::string chosen;
    ::testkit::TempDir dir;
};

TEST_F(TerminalOnPty, SendsTypedCharactersCommandsAndHexAndShowsTheReplies)
{
    Command("id");
    EXPECT_TRUE(Heard("ID"));
    auto* console = dialog->Console();
    ASSERT_TRUE(PumpUntil([&] { return console->toPlainText().contains(QChar(0xB6)); }));
    EXPECT_EQ(console->toPlainText(), QString("QZN 1234") + QChar(0xB6) + QChar(0xB6));

    Control<QCheckBox>(resources::IDC_TERM_ECHO)->setChecked(true);
    QTest::keyClick(console, Qt::Key_A);
    EXPECT_TRUE(Heard("a")) << "typed characters keep their case";
    EXPECT_TRUE(console->toPlainText().endsWith("a"));
    QTest::keyClick(console, Qt::Key_Return);
    EXPECT_TRUE(Heard("a\r")) << "Enter in the console is a carriage return on the line";

    Control<QCheckBox>(resources::IDC_TERM_HEX)->setChecked(true);
    // Mixed case and a leading x with a single digit are accepted: x3 goes out as the byte 03.
    Command("0A 1b x3");
    EXPECT_TRUE(Heard(std::string("\x0a\x1b\x03", 3)));
    platform::testkit::SaveScreenshot(*dialog, "terminal");
}

TEST_F(TerminalOnPty, PlaysATextCommandFileLineByLine)
{
    chosen = dir.Write("commands.txt", "ii\nid\r\nmc\n");
    instrument.ClearHeard();
    ::testkit::SleepLog clock;
    link.SetClock(&clock);
    Control<QPushButton>(resources::IDC_TERM_COMMAND_FILE)->click();
    // The sleep log is a local that dies before the link does, so the link must let go of it here.
    link.SetClock(nullptr);
    EXPECT_TRUE(Heard("MC\r\n"));
    EXPECT_EQ(instrument.HeardText(), "II\r\nID\r\nMC\r\n");
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(3, CTermDlg::kCommandFilePauseMs)) << "a pause after each line";
}

TEST_F(TerminalOnPty, AFileNamedTxtOnlyInItsFolderIsNoTextFile)
{
    const std::string folder = dir.Path("a.txt.d");
    std::filesystem::create_directory(folder);
    chosen = folder + "/commands.qzc";
    std::ofstream(chosen) << "id\nmc\n";
    instrument.ClearHeard();
    Control<QPushButton>(resources::IDC_TERM_COMMAND_FILE)->click();
    EXPECT_TRUE(Heard("ID"));
    // A line that must not come cannot be waited for, so this leaves it time to show up.
    QTest::qWait(300);
    EXPECT_EQ(instrument.HeardText(), "ID") << "only the first line, as a command";
}

TEST_F(TerminalOnPty, TheLogHoldsTheBytesReceived)
{
    chosen = dir.Path("session.log");
    Control<QPushButton>(resources::IDC_TERM_LOG_FILE)->click();
    ASSERT_TRUE(dialog->IsLogging());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Terminal - " + chosen);
    Command("id");
    // Both acknowledgements must be in before the log is closed, or the file could end short.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Console()->toPlainText().count(QChar(0xB6)) == 2; }));
    Control<QPushButton>(resources::IDC_TERM_LOG_FILE)->click();
    EXPECT_EQ(dialog->windowTitle(), "Terminal");
    ASSERT_TRUE(dialog->StopReader());
    std::ifstream log(chosen, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string("QZN 1234\x06\x06"));
}

TEST_F(TerminalOnPty, DoneEndsTheReaderWithinTwoSeconds)
{
    QElapsedTimer timer;
    timer.start();
    dialog->accept();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(link.IsCommEventRunning());
}

} // namespace
} // namespace devlink
