/*
 * Starts the program with long serial port names in its stored settings, runs a list of menu
 * commands and inspects the dialog each one opens for texts that do not fit. Each dialog is also
 * saved as a screenshot under its case name and then rejected, so that the next command can run.
 */
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "platform/qt/testkit/CutTexts.h"
#include "platform/qt/testkit/Screenshot.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

class DialogTexts : public app::testkit::AppTest {};

// Each dialog the menus open without an instrument, at the size it opens
// with, on the longest port name a pseudo-terminal has.
TEST_F(DialogTexts, NoLabelButtonOrTitleIsCutAtTheDefaultSize)
{
    struct Case {
        uint32_t command;
        const char* name;
    };
    const Case cases[] = {
        {57664, "about"},
        {32771, "serial-port"},
        {32900, "ct-sensor"},
        {32831, "planning-sheet"},
        {32833, "filter"},
        {32885, "zun-processing"},
        {32782, "disk-recording"},
        {32776, "data-conversion"},
        {32939, "analog-inputs"},
        {32883, "auxiliary-devices"},
        {32774, "recorder-deployment"},
        {32848, "modem"},
    };
    app::CDeployApp& program = Start({}, [](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", "/dev/pts/12");
        p.WriteString("Settings/CTSensor", "CommPort", "/dev/pts/12");
    });
    for (const Case& c : cases) {
        std::vector<std::string> cut;
        QString title;
        // The answer is set up before the command that opens the dialog. It fills title and cut by
        // reference, and a title still empty afterwards also reveals a command that showed no
        // dialog.
        WhenShown<QDialog>([&](QDialog& dialog) {
            title = dialog.windowTitle();
            cut = platform::testkit::CutTexts(dialog);
            platform::testkit::SaveScreenshot(dialog, QString("dialog-") + c.name);
            dialog.reject();
        });
        program.Frame().Commands().Execute(c.command);
        EXPECT_FALSE(title.isEmpty()) << c.name;
        EXPECT_TRUE(cut.empty()) << c.name << ": " << testing::PrintToString(cut);
    }
}

} // namespace
