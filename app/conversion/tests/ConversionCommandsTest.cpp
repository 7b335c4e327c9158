/*
 * Runs the conversion and record commands in the started program, through the same router the
 * menus use. Conversion dialogs are modal, so each test queues a function with a timer before
 * Execute; it runs inside the dialog's event loop, plays the user and closes the dialog. Callbacks
 * on the dialog replace the desktop's pickers. Buttons and lists are found by object names that
 * are the control numbers.
 */
#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/tests/AppFixture.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "datafiles/ui/DataConversionDlg.h"
#include "datafiles/ui/DataRecordDlg.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace {

namespace kit = datafiles::testkit;
namespace fs = std::filesystem;
using app::testkit::AppTest;
namespace cmd = resources::cmd;

constexpr uint32_t kDataConversion = 32776, kOpenFile = 32863, kDataRecord = 32864;

// Creates the parent folders first, so tests can name a nested path directly.
void Write(const fs::path& path, const kit::Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ConversionCommands : public AppTest {};

// One raw recording in two pieces and two finished files go in. The pieces are gathered into
// C_000001.qvf, then the selected source is converted and its header viewed.
TEST_F(ConversionCommands, DataConversionGathersConvertsAndShowsTheHeaderAsText)
{
    app::CDeployApp& program = Start();
    app::CCommandRouter& commands = program.Frame().Commands();
    const kit::Bytes card = kit::ProfileFile(3);
    // Splits a complete file where its header ends: the C file gets the header, the D file the
    // rest. Only the C file is picked later, so the gathering has to find the other piece.
    const long cut = static_cast<long>(kit::ClassicHeader().size());
    Write(root / "card/C_000001.QXC", kit::Bytes(card.begin(), card.begin() + cut));
    Write(root / "card/D_000001.QXD", kit::Bytes(card.begin() + cut, card.end()));
    Write(root / "data/early.qvf", kit::ProfileFile(2, 100));
    Write(root / "data/prof.qvf", kit::ProfileFile(4));
    fs::create_directories(root / "out");

    commands.UpdateAll();
    EXPECT_TRUE(commands.State(kDataConversion).enabled);
    std::vector<std::string> viewed;
    // A failed ASSERT inside the queued function leaves only that function, so this flag proves
    // that it ran to its end.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<datafiles::CDataConversionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // the desktop's file and folder pickers, the options and the viewer stand in for the user's picks
        dialog->m_chooseFiles = [&] {
            return QStringList{QString::fromStdString((root / "card/C_000001.QXC").string()),
                               QString::fromStdString((root / "data/early.qvf").string()),
                               QString::fromStdString((root / "data/prof.qvf").string())};
        };
        // Answers the request for a folder; the gathered file is expected there at the end.
        dialog->m_browseForFolder = [&](const std::string&, const std::string&) { return (root / "out").string(); };
        dialog->m_runOptions = [](datafiles::CCustomConvertDlg&) { return true; };
        dialog->m_openAsText = [&](const std::string& path) {
            viewed.push_back(path);
            return true;
        };
        dialog->findChild<QPushButton*>("1005")->click(); // Add file...
        ASSERT_TRUE(dialog->WaitForJob(10000));
        auto* sources = dialog->findChild<QTreeWidget*>("1008");
        ASSERT_EQ(sources->topLevelItemCount(), 3);
        EXPECT_EQ(sources->topLevelItem(0)->text(0), "C_000001.qvf");
        EXPECT_TRUE(sources->topLevelItem(2)->isSelected()); // the last is selected after adding
        dialog->findChild<QPushButton*>("1015")->click();    // Convert
        ASSERT_TRUE(dialog->WaitForJob(10000));
        // Three sources but one result: just the selected source, prof.qvf, is converted.
        ASSERT_EQ(dialog->findChild<QTreeWidget*>("1012")->topLevelItemCount(), 1);
        dialog->OnViewFile();
        platform::testkit::SaveScreenshot(*dialog, "DataConversion-running-program");
        ran = true;
        dialog->findChild<QPushButton*>("1")->click(); // Done
    });
    ASSERT_TRUE(commands.Execute(kDataConversion));
    EXPECT_TRUE(ran);
    // The output folder is the first piece's, taken when it was added.
    EXPECT_EQ(viewed, (std::vector<std::string>{(root / "card/prof.hdr").string()}));
    EXPECT_TRUE(fs::exists(root / "out/C_000001.qvf"));
}

// Follows the browser from the file choice through picking a record to closing, and checks what it
// does to the New and Open commands meanwhile.
TEST_F(ConversionCommands, OpenFileThenDataRecordPicksARecordAndKeepsNewAndOpenBack)
{
    app::CDeployApp& program = Start();
    app::CCommandRouter& commands = program.Frame().Commands();
    app::CDeployDoc& doc = program.Document();
    const fs::path file = root / "data/rec.qvf";
    Write(file, kit::ProfileFile(3));

    // The file dialog blocks Execute, so its answer has to be queued beforehand.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select data file");
        dialog->selectFile(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(commands.Execute(kOpenFile));
    EXPECT_EQ(doc.m_settings.m_playbackFile, file.string());
    auto* browser = program.Frame().findChild<datafiles::CDataRecordDlg*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(doc.m_recordBrowser, browser);
    // The list is still being filled when the command returns, so events must be handled before
    // the three records can be counted.
    ASSERT_TRUE(PumpUntil([&] { return !browser->IsFilling(); }));
    auto* list = browser->findChild<QListWidget*>("1229");
    ASSERT_EQ(list->count(), 3);

    commands.UpdateAll();
    // New and Open stay disabled as long as the record browser is open.
    EXPECT_FALSE(commands.State(cmd::kFileNew).enabled);
    EXPECT_FALSE(commands.State(cmd::kFileOpen).enabled);
    ASSERT_TRUE(commands.Execute(kDataRecord)); // only brings the open one forward
    EXPECT_EQ(program.Frame().findChildren<datafiles::CDataRecordDlg*>().size(), 1);

    // Set to a value the record does not have, so the 90 degrees below can only come from decoding
    // the chosen record.
    doc.m_sensorData.m_heading = 0;
    list->setCurrentRow(1);
    browser->findChild<QPushButton*>("1152")->click(); // Update
    EXPECT_GT(browser->m_nSelectedPosition, 0);
    EXPECT_DOUBLE_EQ(doc.m_sensorData.m_heading, 90.0);
    platform::testkit::SaveScreenshot(program.Frame(), "DataRecord-running-program");

    browser->findChild<QPushButton*>("2")->click(); // Cancel
    // Closing has to clear the document's pointer, after which New is enabled again.
    EXPECT_EQ(doc.m_recordBrowser, nullptr);
    commands.UpdateAll();
    EXPECT_TRUE(commands.State(cmd::kFileNew).enabled);
}

// "View file" with a viewer that does not start says so with the file's
// path and offers to name the viewer; the one named is kept and shows it.
TEST_F(ConversionCommands, ViewFileWithoutAViewerSaysSoAndOffersToNameOne)
{
    const std::string missing = (root / "no-such-viewer").string();
    // The viewer is written to the profile before the program starts, so it is in place when the
    // dialog asks for it.
    app::CDeployApp& program =
        Start({}, [&](platform::MemoryProfile& p) { p.WriteString("Settings", "TextViewer", missing); });
    Write(root / "data/prof.qvf", kit::ProfileFile(4));
    fs::create_directories(root / "out");
    bool ran = false, askedForViewer = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<datafiles::CDataConversionDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // the desktop's file and folder pickers and the options stand in for the user's picks
        dialog->m_chooseFiles = [&] { return QStringList{QString::fromStdString((root / "data/prof.qvf").string())}; };
        dialog->m_browseForFolder = [&](const std::string&, const std::string&) { return (root / "out").string(); };
        dialog->m_runOptions = [](datafiles::CCustomConvertDlg&) { return true; };
        dialog->findChild<QPushButton*>("1005")->click(); // Add file...
        ASSERT_TRUE(dialog->WaitForJob(10000));
        dialog->findChild<QPushButton*>("1015")->click(); // Convert
        ASSERT_TRUE(dialog->WaitForJob(10000));
        ASSERT_EQ(dialog->findChild<QTreeWidget*>("1012")->topLevelItemCount(), 1);
        // Prepared before OnViewFile, because the question for a viewer opens inside that call and
        // waits for an answer.
        WhenShown<QInputDialog>([&](QInputDialog& ask) {
            askedForViewer = true;
            // The field starts with the viewer that failed, so the user can correct the path
            // instead of typing it anew.
            EXPECT_EQ(ask.textValue().toStdString(), missing);
            // This program accepts any argument and ends at once, which is enough to count as a
            // viewer that started.
            ask.setTextValue(QStringLiteral("/bin/true"));
            ask.accept();
        });
        dialog->OnViewFile();
        ran = true;
        dialog->findChild<QPushButton*>("1")->click(); // Done
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kDataConversion));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(askedForViewer);
    const std::vector<std::string>& said = prompts.back()->texts;
    ASSERT_FALSE(said.empty());
    // The header lies next to its source in the data folder. Being the last message, it also shows
    // that the second viewer caused no further complaint.
    EXPECT_EQ(said.back(), (root / "data/prof.hdr").string() + "\rcould not be shown: the text viewer \"" + missing +
                               "\" did not start.\r\rDo you want to name the program that shows text files?");
    // The new name is stored under the key that GetTextViewer reads, so it is used the next time
    // as well.
    EXPECT_EQ(profiles.back()->GetString("Settings", "TextViewer", ""), "/bin/true");
}

} // namespace
