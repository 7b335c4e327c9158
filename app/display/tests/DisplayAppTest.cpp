/*
 * Starts the program through the fixture and works it from the outside, by menu actions, command
 * ids and the modal dialogs these open. A modal dialog holds up the call that opened it, so each
 * test arranges the dialog's handling first and only then issues the command. Results are read
 * from the document's settings, from the saved in-memory profile, or from the list of files the
 * program asked to open. The restart test carries saved values by hand into the profile of a
 * second start.
 */
#include "app/DeployApp.h"

#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "displays/ChartView.h"
#include "displays/GraphTabbedView.h"
#include "displays/SummaryPrint.h"
#include "displays/graph/Graph.h"
#include "link/ui/ModemDlg.h"
#include "platform/qt/testkit/Screenshot.h"
#include "records/ui/AnalogScalingDlg.h"
#include "records/ui/AuxDevicesDlg.h"
#include "resources/Commands.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using app::CDeployApp;
using app::testkit::AppTest;
namespace fs = std::filesystem;

// A person's way through the View and Help menus: the entries of the menus
// themselves, triggered.
TEST_F(AppTest, ViewBlackRecoloursTheWindowAndHelpOpensTheNewestGuide)
{
    fs::create_directories(root / "bin");
    std::ofstream(root / "bin/Guide-1.pdf") << "old";
    // Both files are written within moments of each other. Dating the first one two hours back
    // makes their order by age clear even where file times are coarse.
    fs::last_write_time(root / "bin/Guide-1.pdf", fs::file_time_type::clock::now() - std::chrono::hours(2));
    std::ofstream(root / "bin/Guide-2.pdf") << "new";
    CDeployApp& program = Start();
    app::CMainFrame& frame = program.Frame();

    QAction* black = nullptr;
    QAction* guide = nullptr;
    // The entries are matched by their exact text, mnemonic ampersand included, in submenus too.
    // Renaming an entry leaves its pointer null and stops the test at the checks below.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions()) {
            if (action->text() == "Black")
                black = action;
            if (action->text() == "&Quick Guide (PDF)")
                guide = action;
        }
    ASSERT_NE(black, nullptr);
    ASSERT_NE(guide, nullptr);
    black->trigger();
    const app::ColorScheme scheme = app::MakeColorScheme(app::ColorScheme::kBlack);
    EXPECT_EQ(program.Document().GetColorScheme().Scheme(), app::ColorScheme::kBlack);
    EXPECT_EQ(frame.LogView()->Background(), scheme[app::ColorScheme::kBackground]);
    // The graph hands its colours out as int while the scheme holds them unsigned, hence the cast
    // before comparing.
    EXPECT_EQ(static_cast<uint32_t>(frame.LowerHolder()->Profile()->Graph(0)->GetInt(displays::graphprop::kBackColor)),
              scheme[app::ColorScheme::kChartBack]);
    // Check marks are set by the update rules, not by the trigger, so the rules must run before
    // the mark is read.
    frame.Commands().UpdateAll();
    EXPECT_TRUE(black->isChecked());
    frame.resize(1000, 700);
    platform::testkit::SaveScreenshot(frame, "program-black");

    guide->trigger();
    // The whole list is compared, so opening the older guide as well, or the same one twice, would
    // fail too.
    EXPECT_EQ(opened, std::vector<std::string>{(root / "bin/Guide-2.pdf").string()});
}

TEST_F(AppTest, AuxiliaryDevicesAndAnalogInputsKeepTheirValuesAcrossARestart)
{
    CDeployApp& program = Start();
    // Add... picks "LoadCell" in its own dialog, then OK
    QTimer::singleShot(0, [] {
        // Runs from the event loop of the dialog that command 32883 opens below; the zero timer
        // cannot fire before that loop turns.
        auto* devices = qobject_cast<CAuxDevicesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(devices, nullptr);
        // Armed before OnAdd, because OnAdd does not return until its own dialog has closed. By
        // then this inner timer has picked the device and accepted.
        QTimer::singleShot(0, [] {
            auto* add = qobject_cast<CAddDeviceDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(add, nullptr);
            add->List()->setCurrentRow(1);
            add->accept();
        });
        devices->OnAdd();
        devices->accept();
    });
    // Returns only after the dialog has closed, so the second timer below cannot meet the wrong
    // dialog.
    ASSERT_TRUE(program.Frame().Commands().Execute(32883));
    QTimer::singleShot(0, [] {
        auto* analog = qobject_cast<CAnalogScalingDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(analog, nullptr);
        // Controls carry their resource id, in decimal, as object name; this is how the tests find
        // them.
        analog->findChild<QLineEdit*>(QString::number(resources::IDC_ANALOG_LABEL2))->setText("Oxygen");
        analog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32939));
    // The settings are looked up in the profile only after the program has exited and saved them.
    program.ExitInstance();

    platform::MemoryProfile& saved = *profiles.back();
    EXPECT_EQ(saved.GetString("Settings/Devices/Aux1", "Type", ""), "1");
    EXPECT_EQ(saved.GetString("Settings/AnalogScaling", "Label2", ""), "Oxygen");
    const std::string port = saved.GetString("Settings/Devices/Aux1/SerialPort", "CommPort", "");
    // The second start gets a profile of its own, filled with the values checked or read from the
    // first one. Finding them in the new document shows that the saved form can be loaded again.
    CDeployApp& again = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings/Devices/Aux1", "Type", "1");
        p.WriteString("Settings/Devices/Aux1/SerialPort", "CommPort", port);
        p.WriteString("Settings/AnalogScaling", "Label2", "Oxygen");
    });
    // Must hold before the next line reads element 0.
    ASSERT_EQ(again.Document().m_settings.m_auxDevices.Count(), 1);
    EXPECT_EQ(again.Document().m_settings.m_auxDevices.m_devices[0].GetType(), 1);
    // The saved labels count from 1 and the array from 0, so "Label2" is element 1.
    EXPECT_EQ(again.Document().m_settings.m_analogScaling[1].label, "Oxygen");
}

TEST_F(AppTest, TheModemsOptionsEditTheOnlineExportInTheConversionDialog)
{
    CDeployApp& program = Start();
    // The default is 0x4000 | 0x1000 | 0x1. It is checked first, so that the change made in the
    // dialog can be told from what was already set.
    EXPECT_EQ(program.Document().m_settings.m_onlineExport.fileTypes, 0x5001);
    QTimer::singleShot(0, [] {
        auto* modem = qobject_cast<devlink::CModemDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(modem, nullptr);
        // Two dialogs are nested here, so this timer is armed inside the first one, before the
        // click that opens the second.
        QTimer::singleShot(0, [] {
            auto* options = qobject_cast<datafiles::CCustomConvertDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr);
            auto* amplitude = options->findChild<QCheckBox*>(QString::number(resources::IDC_CONVERT_AMPLITUDE));
            ASSERT_NE(amplitude, nullptr);
            amplitude->setChecked(true);
            options->findChild<QLineEdit*>(QString::number(resources::IDC_CONVERT_DELIMITER))->setText(",");
            options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The click returns once the conversion dialog has closed; only then is the modem dialog
        // accepted, which lets the command finish.
        modem->findChild<QPushButton*>(QString::number(resources::IDC_MODEM_OPTIONS))->click();
        modem->accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32848));
    // Ticking the amplitude box adds 0x4 to the default 0x5001, giving 0x5005; the bits already
    // set must survive.
    EXPECT_EQ(program.Document().m_settings.m_onlineExport.fileTypes, 0x4000 | 0x1000 | 0x4 | 0x1);
    EXPECT_EQ(program.Document().m_settings.m_onlineExport.delimiter, ",");
}

// Print Preview before any deployment shows the summary of the plan as it
// stands now, in the fixed-pitch font that keeps its columns.
TEST_F(AppTest, PrintPreviewShowsTheSummaryOfNowInAFixedPitchFont)
{
    CDeployApp& program = Start();
    app::CDeployDoc& doc = program.Document();
    // The name is given after the start and before the preview, so it can appear in the summary
    // only if the text is built afresh.
    doc.m_plan.SetName("BUOY7");
    bool shown = false;
    WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
        shown = true;
        preview.resize(900, 700);
        // The condition is never true, so events are pumped for the full 300 ms and the preview
        // has time to paint before the screenshot.
        PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(platform::testkit::SaveScreenshot(preview, "PrintPreviewSummary"));
        preview.reject();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(resources::cmd::kFilePrintPreview));
    // Without this the test could pass although no preview had come up.
    EXPECT_TRUE(shown);
    EXPECT_NE(doc.m_deploymentSummary.find("BUOY7"), std::string::npos) << doc.m_deploymentSummary;
    // QFontInfo describes the font actually found on the system, not the one requested, so a
    // proportional substitute would be noticed.
    EXPECT_TRUE(QFontInfo(displays::SummaryFont()).fixedPitch());
}
