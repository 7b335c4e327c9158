/*
 * Runs the whole application against a simulated instrument on a serial port and works the
 * planning sheet with clicks and keystrokes. The fixture starts the port before the program,
 * because the program's settings need the port's name. The test registers its steps for the sheet
 * before the menu command opens it; those steps gather what they see into locals, which are
 * checked once the command has returned.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "instrument/BeamGeometry.h"
#include "instrument/QzConf.h"
#include "planning/ui/QuorvelPpg.h"
#include "planning/ui/SetupPsh.h"
#include "platform/qt/testkit/Screenshot.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using planning::CQuorvelPpg;
using planning::CSetupPsh;

// Byte offsets of the low bytes; each value's high byte follows, so the cell size lies at 36 and
// 37.
constexpr size_t kCellSizeWord = 36;
constexpr size_t kCellsWord = 34;

class PlanningSheetApp : public app::testkit::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The same rate that the test writes into the program's settings.
        instrument.SetBaud(115200);
        // A fatal failure in SetUp keeps the test body from running without a port.
        ASSERT_TRUE(pty.Start());
    }
    void SetSimUserWord(size_t offset, uint16_t value)
    {
        auto block = instrument.GetConfigBlock(instrument::kUserConfigId);
        block[offset] = static_cast<uint8_t>(value);
        block[offset + 1] = static_cast<uint8_t>(value >> 8);
        instrument::SealConfigBlock(block.data(), block.size());
        instrument.SetConfigBlock(instrument::kUserConfigId, block);
    }
    // A control's object name is its number as text. With no focused widget the result is empty,
    // so it equals no control's id.
    static QString FocusedId() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : ""; }
    // Clicks as a user would, so that the page being left can refuse. The point is in the tab
    // bar's own coordinates.
    static void ClickTab(CSetupPsh& sheet, int index)
    {
        auto* tabs = sheet.findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    sim::CSimInstrument instrument;
    // Built from `instrument`, which must therefore be declared above it.
    sim::CSimPty pty{instrument};
};

// The instrument's cell size beyond the Standard page's range, with the
// advanced settings on: the sheet opens on the value, and lets the user go
// once it is put right.
TEST_F(PlanningSheetApp, AnInstrumentsCellSizeOutOfRangeOpensWhereItCanBePutRight)
{
    app::CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteString("Settings", "BaudRate", "115200");
    });
    app::CDeployDoc& doc = program.Document();
    SetSimUserWord(kCellSizeWord, 0xD400); // 5.07 m along the beam at 2 MHz, 4.59 m vertical: beyond 4 m
    SetSimUserWord(kCellsWord, 1);         // the plan's 20 cells of this size would warn of the range first
    app::testkit::WatchingPrompt& prompt = *prompts.back();

    std::string opened, cellShown, refusedOn;
    QString focusedAtOpen, selectedAtOpen, focusedAfterRefusal;
    size_t refusals = 0;
    bool leftAfterFix = false;
    WhenShown<CSetupPsh>([&](CSetupPsh& sheet) {
        auto* cell = Control<QLineEdit>(sheet, CQuorvelPpg::IDC_CELL_SIZE);
        // Focus arrives through the event loop, so it is awaited and not read at once.
        PumpUntil([&] { return FocusedId() == QString::number(CQuorvelPpg::IDC_CELL_SIZE); }, 2000);
        opened = sheet.Page(sheet.ActivePage()).Title();
        cellShown = cell->text().toStdString();
        focusedAtOpen = FocusedId();
        selectedAtOpen = cell->selectedText();
        platform::testkit::SaveScreenshot(sheet, "planning-sheet-rejected-cell-size");

        // Counts from here, so that prompts shown while the sheet opened are not taken for
        // refusals.
        const size_t asked = prompt.texts.size();
        ClickTab(sheet, sheet.FindPage("Advanced"));
        QApplication::processEvents();
        refusals = prompt.texts.size() - asked;
        refusedOn = sheet.Page(sheet.ActivePage()).Title();
        focusedAfterRefusal = FocusedId();

        // Selecting first makes the typed text replace the old value instead of adding to it.
        cell->selectAll();
        QTest::keyClicks(cell, "1.00");
        ClickTab(sheet, sheet.FindPage("Advanced"));
        leftAfterFix = sheet.Page(sheet.ActivePage()).Title() == "Advanced";
        Control<QPushButton>(sheet, planning::kIdOk)->click();
        // A sheet still visible means OK was refused. It is closed here, so that the command can
        // return and the test fails rather than waits.
        if (sheet.isVisible()) {
            ADD_FAILURE() << "OK refused: " << testing::PrintToString(prompt.texts);
            sheet.reject();
        }
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32830));

    EXPECT_EQ(opened, "Standard");
    EXPECT_EQ(focusedAtOpen, QString::number(CQuorvelPpg::IDC_CELL_SIZE));
    EXPECT_EQ(selectedAtOpen.toStdString(), cellShown);
    EXPECT_GT(QString::fromStdString(cellShown).toDouble(), 4.0);
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(prompt.texts.back().rfind("Invalid cell size.", 0), 0u) << prompt.texts.back();
    EXPECT_EQ(refusedOn, "Standard");
    EXPECT_EQ(focusedAfterRefusal, QString::number(CQuorvelPpg::IDC_CELL_SIZE));
    EXPECT_TRUE(leftAfterFix);
    // The user types the vertical size but the plan holds the size along the beam, about 1.10 m
    // for 1.00 m by the ratio 5.07 to 4.59 above. The tolerance allows for rounding.
    EXPECT_NEAR(instrument::BeamToVertical(doc.m_plan[planning::kCellSize]), 1.0, 0.01);
}

} // namespace
