/*
 * Tests the document's help, web, log, device and filter entries on a simulated instrument. Each
 * test sets up files, profile values or the simulator, creates the document with MakeDoc, and
 * replaces its dialog callbacks with lambdas that play the user. The results are read from the
 * settings, from the paths passed to the desktop opener, and from the questions the prompt
 * recorded. ForgetAsked comes before the step under test, so that earlier questions do not count.
 */
#include "app/DeployDoc.h"

#include "app/devices/DeviceChoices.h"
#include "app/devices/FilterDlg.h"
#include "app/tests/DocFixture.h"
#include "instrument/DataStructure.h"
#include "link/ui/KrxRecorderDlg.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class EntriesTest : public app::testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        // The folder carries the test's name, so tests of this fixture do not find each other's
        // files; leftovers of an aborted run are removed first.
        folder = fs::temp_directory_path() /
                 ("entries-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Set before a test calls MakeDoc, as the document looks for its help files in this
        // folder.
        helpFolder = folder.string();
    }
    void TearDown() override
    {
        // The base fixture is taken down before the folder is deleted.
        DocOnSim::TearDown();
        fs::remove_all(folder);
    }
    // A file of the help folder, written the given minutes ago.
    fs::path Write(const std::string& name, int minutesAgo)
    {
        const fs::path path = folder / name;
        // The temporary stream is closed at the end of this statement. Only then is the time set,
        // or the closing write would replace it with the present.
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
        return path;
    }

    fs::path folder;
};

// The logger's file list as the module sends it: the count and 34-byte entries.
std::vector<uint8_t> LoggerFileList(const std::vector<std::string>& names)
{
    // 8 bytes of header, 34 for each name and 2 for the checksum: three names give 8 + 102 + 2 =
    // 112 bytes, which is 56 as the word count written below.
    std::vector<uint8_t> r(8 + names.size() * 34 + 2, 0);
    r[0] = instrument::kSync;
    r[1] = 0x55;
    instrument::WriteU16(&r[2], static_cast<uint16_t>(r.size() / 2));
    instrument::WriteU16(&r[6], static_cast<uint16_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        uint8_t* e = &r[8 + i * 34];
        // At most 8 characters are copied; a shorter name is followed by the zeros the vector was
        // filled with.
        std::memcpy(e, names[i].data(), std::min<size_t>(names[i].size(), 8));
        instrument::WriteU32(e + 16, static_cast<uint32_t>(4096 * (i + 1)));
        const uint8_t time[6] = {0x30, 0x15, 0x18, 0x12, 0x26, 0x12};
        std::memcpy(e + 24, time, 6);
    }
    // The checksum covers the words before it, so for 112 bytes the count is 55 and the result
    // goes into bytes 110 and 111.
    instrument::WriteU16(&r[r.size() - 2], instrument::CalcChecksum(r.data(), r.size() / 2 - 1));
    return r;
}

} // namespace

TEST_F(EntriesTest, TheQuickGuideIsTheNewestPdfAndTheReleaseNotesMatchWithoutCase)
{
    Write("Guide-old.pdf", 60);
    const fs::path newer = Write("Guide-new.PDF", 5);
    // The newest file of all, but not a PDF, so it must not be taken for the guide.
    Write("Notes.txt", 1);
    // Matches the pattern "*ReadMe.txt" only when case is ignored.
    const fs::path notes = Write("README.TXT", 30);
    MakeDoc();
    ForgetAsked();

    doc->OnQuickGuide();
    EXPECT_EQ(opened, std::vector<std::string>{newer.string()});
    doc->OnReleaseNotes();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], notes.string());
    EXPECT_TRUE(Asked().empty());

    // The guide still exists, so this reaches the message for a failed opening and not the one for
    // a missing file.
    openSucceeds = false;
    doc->OnQuickGuide();
    EXPECT_EQ(Asked(), std::vector<std::string>{newer.string() + "\rUnable to open file."});
}

TEST_F(EntriesTest, WithoutADocumentTheHelpEntriesSayWhomToAsk)
{
    // Fits neither "*.pdf" nor "*ReadMe.txt", so the folder is not empty and still holds no match.
    Write("Guide.txt", 1);
    MakeDoc();
    ForgetAsked();
    doc->OnQuickGuide();
    doc->OnReleaseNotes();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"File not found!\rContact Velmora for an updated Quick Guide.",
                                                 "File not found!\rContact Velmora for updated release notes."}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(EntriesTest, TheWebEntriesOpenTheMakersPagesOfTheSettings)
{
    // Written before MakeDoc, so that the document finds it when it loads its settings.
    profile.WriteString("Settings", "SupportPage", "https://help.example.org/hc/en-us");
    MakeDoc();
    doc->OnWebPage(false);
    doc->OnWebPage(true);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.velmora.com", "https://help.example.org/hc/en-us"}));
}

TEST_F(EntriesTest, ZunCellsAreShownOneHigherAndStoredWithinThePlan)
{
    MakeDoc();
    doc->m_plan.Set(planning::kCells, int16_t{20});
    doc->m_plan.Set(planning::kProfileInterval, uint16_t{60});
    // Beyond the 20 cells of the plan, so the first dialog has to limit it.
    doc->m_settings.m_zun.cell = 25;
    app::ZunChoice offered;
    int32_t typed = 0;
    doc->m_runZunDialog = [&](app::ZunChoice& c) {
        offered = c;
        c.processing.cell = typed;
        c.processing.averageInterval = 600;
        return true;
    };
    struct Case {
        int32_t typed, stored;
    };
    // With 20 cells, 128 - 1 is cut to 19 and 0 - 1 is raised to 0, while 7 is stored as 6. The
    // order counts: the last run starts from the 0 stored by the third case, which the check after
    // the loop relies on.
    const Case cases[] = {{128, 19}, {1, 0}, {0, 0}, {7, 6}};
    for (const Case& c : cases) {
        typed = c.typed;
        doc->OnZunProcessing();
        EXPECT_EQ(doc->m_settings.m_zun.cell, c.stored) << c.typed;
        EXPECT_EQ(doc->m_zunData.m_processing.cell, c.stored) << c.typed;
    }
    EXPECT_EQ(offered.cells, 20);
    EXPECT_EQ(offered.processing.cell, 1) << "the stored 0 shown as 1";
    // An average interval of 600 over a profile interval of 60 gives 10 profiles.
    EXPECT_EQ(doc->m_zunData.m_averageCount, 10u);

    // An interval of 0 must not be divided by; the count is then 1.
    doc->m_plan.Set(planning::kProfileInterval, uint16_t{0});
    doc->OnZunProcessing();
    EXPECT_EQ(doc->m_zunData.m_averageCount, 1u);

    doc->m_runZunDialog = [](app::ZunChoice& c) {
        // Changed in the dialog's copy only, and the false below must keep it from the settings.
        c.processing.warningLevel = 99;
        return false;
    };
    doc->OnZunProcessing();
    EXPECT_NE(doc->m_settings.m_zun.warningLevel, 99);
}

TEST_F(EntriesTest, DevicesAnalogInputsAndTheFilterAreKeptAcrossARestart)
{
    MakeDoc();
    doc->m_runAuxDevicesDialog = [](records::AuxDeviceList& devices) {
        devices.Add(1);
        devices.m_devices[0].SetCommPort("/dev/ttyUSB3");
        return true;
    };
    doc->m_runAnalogInputsDialog = [](std::array<app::AnalogScalingSetting, 2>& inputs) {
        inputs[1].label = "Oxygen";
        inputs[1].conversion = 1;
        return true;
    };
    doc->m_runFilterDialog = [](double& constant) {
        // 5.0 is the value a new document starts with.
        EXPECT_DOUBLE_EQ(constant, 5.0);
        constant = 12.5;
        return true;
    };
    doc->OnAuxiliaryDevices();
    doc->OnAnalogInputs();
    doc->OnFilter();
    // The scaling takes effect at once in the inputs themselves, not only after a restart.
    EXPECT_EQ(doc->m_analogInputs[1].m_conversion, 1);

    doc.reset(); // saves the settings
    MakeDoc();
    ASSERT_EQ(doc->m_settings.m_auxDevices.Count(), 1);
    EXPECT_EQ(doc->m_settings.m_auxDevices.m_devices[0].GetCommPort(), "/dev/ttyUSB3");
    EXPECT_EQ(doc->m_settings.m_analogScaling[1].label, "Oxygen");
    EXPECT_EQ(doc->m_analogInputs[1].m_conversion, 1);
    EXPECT_DOUBLE_EQ(doc->m_settings.m_timeConst, 12.5);

    doc->m_runAuxDevicesDialog = [](records::AuxDeviceList& devices) {
        // Empties the copy the document handed out; the stored list must keep its one device.
        devices.RemoveAll();
        return false;
    };
    doc->OnAuxiliaryDevices();
    EXPECT_EQ(doc->m_settings.m_auxDevices.Count(), 1) << "Cancel keeps the devices";
}

TEST_F(EntriesTest, TheFilterDialogRefusesATimeConstantAboveItsRange)
{
    // Qt needs its application object before the first widget is created.
    TestApp();
    platform::ScriptedPrompt dialogPrompt;
    app::CFilterDlg dialog;
    dialog.SetPrompt(&dialogPrompt);
    dialog.m_dFilterConstant = 5;
    // Called directly because the dialog is never shown, so showEvent does not fill the field.
    dialog.OnInitDialog();
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(resources::IDC_FILTER_CONSTANT));
    edit->setText("70000");
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(dialogPrompt.Asked().size(), 1u);
    // A refused number must not overwrite the value from before.
    EXPECT_DOUBLE_EQ(dialog.m_dFilterConstant, 5.0);
    // The upper limit belongs to the range.
    edit->setText("65535");
    EXPECT_TRUE(dialog.OnOK());
}

TEST_F(EntriesTest, TheSdCardEntryListsTheLoggersFilesAndDisconnects)
{
    TestApp();
    instrument.Edit([](sim::CSimCore& core) { core.logger.fileList = LoggerFileList({"DATA01", "DATA02", "LOG"}); });
    MakeDoc();
    // Starts at -1, so a callback that never ran cannot pass for an empty list.
    int rows = -1;
    bool connectedMeanwhile = false;
    doc->m_runLoggerFilesDialog = [&] {
        connectedMeanwhile = doc->m_link.IsConnected();
        // The dialog is filled without exec(), which would wait for a user.
        CKrxRecorderDlg dialog(&doc->m_link, &prompt);
        dialog.FillList();
        rows = dialog.findChild<QTreeWidget*>(QString::number(resources::IDC_KRX_FILES))->topLevelItemCount();
    };
    ForgetAsked();
    doc->OnSdMemoryCard();
    EXPECT_TRUE(connectedMeanwhile);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(doc->m_link.IsConnected());
    EXPECT_TRUE(Asked().empty());
}

TEST_F(EntriesTest, TheLoggerUpgradeEndsWhenTheInstrumentDoesNotAnswer)
{
    instrument.SetStall(true);
    MakeDoc();
    doc->m_link.m_autoConnect = 0; // no baud search for a silent line
    bool chosen = false;
    doc->m_chooseTavrinFirmware = [&] {
        chosen = true;
        // The file is never created; the upgrade has to stop before it needs the contents.
        return (folder / "tavrin.bin").string();
    };
    ForgetAsked();
    doc->OnTavrinUpgrade();
    EXPECT_TRUE(chosen);
    const std::vector<std::string> asked = Asked();
    ASSERT_FALSE(asked.empty());
    // Only the last question is compared, as connecting may have asked others first.
    EXPECT_EQ(asked.back(), "Unable to connect to instrument!");
    EXPECT_FALSE(doc->m_link.IsConnected());
    // The simulator keeps what it was sent, and nothing meant for the logger may be in it.
    EXPECT_EQ(instrument.HeardText().find("KRX"), std::string::npos);

    doc->m_chooseTavrinFirmware = [] { return std::string(); };
    ForgetAsked();
    doc->OnTavrinUpgrade();
    EXPECT_TRUE(Asked().empty()) << "a cancelled choice does nothing";
}

TEST_F(EntriesTest, ViewLogOpensTheLogBesideTheDocumentOrNamedAfterThePlan)
{
    MakeDoc();
    // a log named after the plan lies in the current folder
    struct InFolder {
        // The old current folder is saved before the change, and the destructor restores it even
        // when an ASSERT leaves the test early, before TearDown deletes the folder.
        explicit InFolder(const fs::path& folder) : before(fs::current_path()) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
        fs::path before;
    } inFolder(folder);
    struct Case {
        const char* document; // under the folder; empty: never saved
        const char* plan;
        const char* log;
    };
    // A dot in a folder name is not an extension, only the last extension of the file is replaced,
    // and a slash in a plan's name becomes an underscore.
    const Case cases[] = {
        {"x.y/plan.dep", "", "x.y/plan.log"},
        {"data/plan", "", "data/plan.log"},
        {"a.b/site.2024.dep", "", "a.b/site.2024.log"},
        {"", "site4", "site4.log"},
        {"", "../up", ".._up.log"},
    };
    for (const Case& c : cases) {
        if (*c.document) {
            fs::create_directories((folder / c.document).parent_path());
            ASSERT_TRUE(doc->OnSaveDocument((folder / c.document).string())) << c.document;
        } else {
            // Drops the path of the case before, so that the plan's name decides.
            doc->OnNewDocument();
        }
        doc->m_plan.SetName(c.plan);
        std::ofstream(folder / c.log) << "log\r\n";
        opened.clear();
        ForgetAsked();
        doc->OnViewLog();
        EXPECT_EQ(opened, std::vector<std::string>{(folder / c.log).string()}) << c.document << c.plan;
        EXPECT_TRUE(Asked().empty());

        // The second half of each case: the same path without its file must give a message and
        // open nothing.
        fs::remove(folder / c.log);
        opened.clear();
        doc->OnViewLog();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(Asked(), std::vector<std::string>{(folder / c.log).string() + "\rFile not found."});
    }
    // With neither a path nor a plan name there is no log name, so the message names no file.
    doc->OnNewDocument();
    doc->m_plan.SetName("");
    ForgetAsked();
    doc->OnViewLog();
    EXPECT_EQ(Asked(), std::vector<std::string>{"File not found."});
}
