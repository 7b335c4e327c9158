/*
 * Drives the batch conversion dialog through its own handlers and checks the outcome in the model,
 * in the view box and on disk. The fixture replaces the dialog's questions, file chooser, folder
 * browser, options dialog and text viewer with hooks, so a run waits for no person. Test files go
 * into a temporary folder, are added as sources, selected and converted; the helpers wait for the
 * job before results are read. Some tests instead cancel a job or close the window while it runs.
 * The last test checks the launch of the text viewer on its own.
 */
#include "datafiles/ui/DataConversionDlg.h"

#include "FakeConversionHost.h"
#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/FamilyFixtures.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "datafiles/ui/TextViewer.h"
#include "platform/qt/DialogKit.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

namespace {

namespace kit = datafiles::testkit;
namespace fs = std::filesystem;
using namespace resources;
using datafiles::CDataConversionDlg;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

// Answers from a script and notes the thread that asked.
class ThreadNotingPrompt final : public platform::Prompt {
public:
    using Prompt::Ask;
    // Text and thread are stored under one lock, so entry i of m_asked and entry i of m_threads
    // belong to the same question. Yes/No questions are answered here and use up nothing of the
    // script.
    int Ask(const platform::PromptRequest& request) override
    {
        // The hook is taken out of the member before it runs, so a question raised from inside it
        // cannot start it again. It also runs before the lock is taken: std::mutex is not
        // recursive, and a nested Ask() on the same thread could deadlock.
        if (auto onAsk = std::exchange(m_onAsk, nullptr))
            onAsk();
        std::lock_guard lock(m_mutex);
        m_asked.push_back(request.text);
        m_threads.push_back(std::this_thread::get_id());
        // No to every question: no copies are made.
        return request.buttons == platform::Buttons::YesNo ? platform::IDNO : m_script.Ask(request);
    }
    std::function<void()> m_onAsk; // once, before the next answer
    std::vector<std::string> m_asked;
    std::vector<std::thread::id> m_threads;
    platform::ScriptedPrompt m_script;
    std::mutex m_mutex;
};

// The hooks set in SetUp() capture `this` and read the members when they are called, so a test may
// change m_choose or m_editOptions at a later point and the next command sees the new value.
class DataConversionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pinned locale goes in before the dialog is built, so that dates formatted from the
        // constructor on do not depend on the machine.
        base::SetLocaleFormat(&m_locale);
        m_dialog = std::make_unique<CDataConversionDlg>();
        m_dialog->SetDocument(&m_host);
        m_dialog->SetChecksumControl(true);
        m_dialog->SetPrompt(&m_prompt);
        m_dialog->m_chooseFiles = [this] { return m_choose; };
        m_dialog->m_browseForFolder = [this](const std::string&, const std::string&) { return m_dir.Path("out"); };
        // Notes the instrument type offered, lets the test edit the options and then accepts them.
        // If the dialog is skipped, m_optionsType keeps its initial -1.
        m_dialog->m_runOptions = [this](datafiles::CCustomConvertDlg& options) {
            m_optionsType = options.m_nInstrumentType;
            if (m_editOptions)
                m_editOptions(options);
            return true;
        };
        m_dialog->m_openAsText = [this](const std::string& path) {
            m_viewed.push_back(path);
            return true;
        };
        // The folder browser hook answers with this folder, so it has to exist before a test adds
        // memory card pieces.
        fs::create_directory(m_dir.Path("out"));
        m_dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the locale and the members its hooks refer to are still
        // there. The global locale pointer is then cleared, because m_locale dies with the
        // fixture.
        m_dialog.reset();
        base::SetLocaleFormat(nullptr);
    }
    std::string File(const std::string& name, const kit::Bytes& bytes)
    {
        const std::string path = m_dir.Path(name);
        // Lets names carry a folder, as in "card/C_000001.QXC".
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, bytes);
        return path;
    }
    QTreeWidget* List(int id) { return m_dialog->findChild<QTreeWidget*>(platform::Id(id)); }
    QComboBox* ViewBox() { return m_dialog->findChild<QComboBox*>(platform::Id(IDC_BATCH_VIEW_FILE)); }
    // Returns void because ASSERT_TRUE may only be used in a void function. The wait matters: the
    // sources are read by the tests right after this call.
    void Add(const std::vector<std::string>& paths)
    {
        m_choose.clear();
        for (const std::string& p : paths)
            m_choose << QString::fromStdString(p);
        m_dialog->OnAddFile();
        ASSERT_TRUE(m_dialog->WaitForJob(10000));
    }
    // Leaves exactly the given rows selected, whatever adding had selected. The rows must exist,
    // since topLevelItem() gives null for an index out of range.
    void SelectSources(std::initializer_list<int> rows)
    {
        List(IDC_BATCH_SOURCES)->clearSelection();
        for (int row : rows)
            List(IDC_BATCH_SOURCES)->topLevelItem(row)->setSelected(true);
    }
    void Convert()
    {
        m_dialog->OnConvert();
        ASSERT_TRUE(m_dialog->WaitForJob(20000));
    }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (int i = 0; i < ViewBox()->count(); ++i)
            labels.push_back(ViewBox()->itemText(i).toStdString());
        return labels;
    }

    // Declared first so that the application exists before the dialog; Qt allows no widget without
    // one.
    QApplication& m_app = TestApp();
    TempDir m_dir;
    kit::PinnedLocale m_locale;
    datafiles::testing::FakeConversionHost m_host;
    ThreadNotingPrompt m_prompt;
    // Declared after the host and the prompt, which it holds by pointer, so that it would be
    // destroyed before them even without TearDown().
    std::unique_ptr<CDataConversionDlg> m_dialog;
    QStringList m_choose;
    int m_optionsType = -1;
    std::function<void(datafiles::CCustomConvertDlg&)> m_editOptions;
    std::vector<std::string> m_viewed;
};

// One dialog serves the three cases, so the sources and the converted entries pile up: at
// "beam.qmo" row is 2 and three of both are expected. Adding a file selects it, which is why
// Convert() follows without SelectSources().
TEST_F(DataConversionDlgTest, AddConvertAndViewAFileOfEachFamily)
{
    struct Case {
        const char* name;
        kit::Bytes bytes;
        int type;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"prof.qvf",
         kit::ProfileFile(3),
         2,
         {"Header (.hdr)", "System state (.ssl)", "Sensor (.sen)", "Velocity (.v1)", "Velocity (.v2)", "Velocity (.v3)",
          "Amplitude (.a1)", "Amplitude (.a2)", "Amplitude (.a3)"}},
        {"point.qbd",
         kit::SinglePointFile(),
         0,
         {"Header (.hdr)", "System state (.ssl)", "Velocity (.dat)", "Diagnostics (.dia)"}},
        {"beam.qmo",
         kit::SingleBeamFile(),
         4,
         {"Header (.hdr)", "System state (.ssl)", "Velocity (.dat)", "Stage (.stg)", "Range (.ra1)", "Range (.ra2)",
          "Range (.ra3)"}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add({File(c.name, c.bytes)});
        ASSERT_EQ(List(IDC_BATCH_SOURCES)->topLevelItemCount(), row + 1);
        EXPECT_EQ(List(IDC_BATCH_SOURCES)->topLevelItem(row)->text(0).toStdString(), c.name);
        EXPECT_TRUE(List(IDC_BATCH_SOURCES)->topLevelItem(row)->isSelected());
        Convert();
        EXPECT_EQ(m_optionsType, c.type);
        const std::string stem = fs::path(c.name).stem().string();
        const auto& converted = m_dialog->Batch().m_converted;
        ASSERT_EQ(converted.size(), static_cast<size_t>(row + 1));
        EXPECT_EQ(converted.back().headerPath, m_dir.Path(stem + ".hdr"));
        // Exactly the outputs on disk, in the box's order.
        const std::vector<std::string> labels = Labels();
        for (const std::string& label : labels) {
            // Cuts the extension out of the label: in "Velocity (.v1)" the last dot is at 10 and
            // the bracket at 13, so three characters, ".v1", are taken.
            const std::string ext = label.substr(label.rfind('.'), label.rfind(')') - label.rfind('.'));
            EXPECT_TRUE(fs::exists(m_dir.Path(stem + ext))) << label;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(labels, m_dialog->Batch().ViewLabels(converted.back()));
        EXPECT_TRUE(ViewBox()->isEnabled());
        // The viewer hook appends, so the path from the previous case has to go first.
        m_viewed.clear();
        // Nothing was picked in the box, so this also shows that the header is what a fresh
        // conversion offers for viewing.
        m_dialog->OnViewFile();
        EXPECT_EQ(m_viewed, (std::vector<std::string>{m_dir.Path(stem + ".hdr")}));
        ++row;
    }
    EXPECT_TRUE(platform::testkit::SaveScreenshot(*m_dialog, "DataConversionDlg"));
}

// Converts the same sources twice, once through the window and once through a bare
// CConversionBatch, and compares the output files by content. One source is split in two pieces,
// so the merge is covered as well.
TEST_F(DataConversionDlgTest, TheWindowGivesTheModelsBytesMemoryCardPiecesIncluded)
{
    const kit::Bytes file = kit::ProfileFile(5);
    // Splits the file right after its header: the first piece holds the header alone, the second
    // the records. Only the first is added below, and the merged file is expected in the browsed
    // folder.
    const long cut = static_cast<long>(kit::ClassicHeader().size());
    File("card/C_000001.QXC", kit::Bytes(file.begin(), file.begin() + cut));
    File("card/D_000001.QXD", kit::Bytes(file.begin() + cut, file.end()));
    const std::string plain = File("plain/p.qvf", kit::ProfileFile(4, 7));
    Add({m_dir.Path("card/C_000001.QXC"), plain});
    ASSERT_EQ(m_dialog->Batch().m_sources.size(), 2u);
    EXPECT_EQ(m_dialog->Batch().m_sources[0].path, m_dir.Path("out/C_000001.qvf"));
    m_dialog->findChild<QLineEdit*>(platform::Id(IDC_BATCH_FOLDER))->setText(QString::fromStdString(m_dir.Path("win")));
    fs::create_directory(m_dir.Path("win"));
    SelectSources({0, 1});
    Convert();
    ASSERT_EQ(m_dialog->Batch().m_converted.size(), 2u);

    datafiles::CConversionBatch model;
    model.SetHost(&m_host);
    platform::ScriptedPrompt quiet;
    model.SetPrompt(&quiet);
    fs::create_directory(m_dir.Path("model"));
    model.m_strFolder = m_dir.Path("model");
    model.Add({{m_dir.Path("card/C_000001.QXC"), m_dir.Path("out")}, {plain, ""}}); // the same merged file
    // Set again after Add(), so that the outputs land in "model" whatever Add() left in the field.
    model.m_strFolder = m_dir.Path("model");
    model.TakeOptions(model.OptionsFor({0, 1}), {0, 1});
    ASSERT_EQ(model.Convert({0, 1}).size(), 2u);

    // Both runs must differ in nothing but the folder. For the comparison "win/" paths in the
    // window's output are rewritten to "model/"; the search can resume at the same place because
    // the new text does not contain the old one.
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(m_dir.Path("win"))) {
        const std::string name = entry.path().filename().string();
        std::string shown = ReadText(entry.path().string());
        // The header names the outputs with their folder.
        for (size_t at = 0; (at = shown.find(m_dir.Path("win/"), at)) != std::string::npos;)
            shown.replace(at, m_dir.Path("win/").size(), m_dir.Path("model/"));
        EXPECT_EQ(shown, ReadText(m_dir.Path("model/" + name))) << name;
        ++compared;
    }
    // Guards against an empty folder, with which the loop above would compare nothing and still
    // pass.
    EXPECT_GE(compared, 6u);
}

// The second argument of ProfileFile() shifts the start in seconds, so the file runs from second
// 10 to 13 and then falls back to 0 and 1. That backward step raises the question.
TEST_F(DataConversionDlgTest, ATruncationQuestionIsAnsweredOnTheWindowsThread)
{
    kit::Bytes bytes = kit::ProfileFile(4, 10);
    kit::Bytes earlier = kit::ProfileFile(2, 0);
    // The header of the second file is skipped, so its records follow the first ones as if they
    // had been written in one go.
    bytes.insert(bytes.end(), earlier.begin() + static_cast<long>(kit::ClassicHeader().size()), earlier.end());
    // Two files: no time window stops the run before the discrepancy.
    Add({File("t.qvf", bytes), File("u.qvf", kit::ProfileFile(2))});
    SelectSources({0, 1});
    Convert();
    const auto asked = std::find(m_prompt.m_asked.begin(), m_prompt.m_asked.end(),
                                 "Time discrepancy found.\r\rPress Yes to create a truncated file.");
    ASSERT_NE(asked, m_prompt.m_asked.end());
    // The position of the question in m_asked picks its thread in m_threads. The test runs on the
    // window's thread, so the two ids must match although the worker found the discrepancy.
    EXPECT_EQ(m_prompt.m_threads[static_cast<size_t>(asked - m_prompt.m_asked.begin())], std::this_thread::get_id());
    EXPECT_FALSE(fs::exists(m_dir.Path("t_trunc.qvf")));
    EXPECT_EQ(m_dialog->Batch().m_converted.size(), 2u);
}

// The options hook moves the start past the end. The run must then stop at one message, with no
// entry in the model and no header on disk.
TEST_F(DataConversionDlgTest, AWindowEndingBeforeItStartsConvertsNothing)
{
    Add({File("a.qvf", kit::ProfileFile(3))});
    m_editOptions = [](datafiles::CCustomConvertDlg& options) { options.m_from.date = options.m_to.date + 1.0; };
    // Drops whatever was asked while adding, so that the count below covers the conversion alone.
    m_prompt.m_asked.clear();
    Convert();
    ASSERT_EQ(m_prompt.m_asked.size(), 1u);
    EXPECT_EQ(m_prompt.m_asked[0], "Invalid time span.\rPlease ensure 'To time' is greater than 'From time'.");
    EXPECT_TRUE(m_dialog->Batch().m_converted.empty());
    EXPECT_FALSE(fs::exists(m_dir.Path("a.hdr")));
}

// The file is made long enough for the job to outlast three timer ticks of 100 ms. The wait loop
// also ends when the job does or after 20 seconds, so the assertion behind it tells a fast machine
// from a blocked window.
TEST_F(DataConversionDlgTest, ALongConversionLeavesTheWindowResponsiveAndCancels)
{
    Add({File("long.qvf", kit::ProfileFile(1000000))});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    QElapsedTimer clock;
    clock.start();
    m_dialog->OnConvert();
    ASSERT_TRUE(m_dialog->IsBusy());
    EXPECT_FALSE(List(IDC_BATCH_SOURCES)->isEnabled()); // commands wait for the job
    // The window's timer keeps firing while the worker converts.
    while (m_dialog->IsBusy() && ticks < 3 && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(m_dialog->IsBusy()) << "the fixture converts too fast to cancel";
    EXPECT_GE(ticks, 3);
    m_dialog->CancelJob();
    ASSERT_TRUE(m_dialog->WaitForJob(5000));
    EXPECT_TRUE(m_dialog->Batch().m_converted.empty());
    EXPECT_TRUE(List(IDC_BATCH_SOURCES)->isEnabled());
}

// There is no WaitForJob() after the click: the job must already be over when click() returns,
// which means that the button's handler itself cancels and waits.
TEST_F(DataConversionDlgTest, DoneDuringAJobCancelsAndJoins)
{
    Add({File("long.qvf", kit::ProfileFile(80000))});
    m_dialog->OnConvert();
    ASSERT_TRUE(m_dialog->IsBusy());
    m_dialog->findChild<QPushButton*>(platform::Id(IDC_OK))->click(); // Done
    EXPECT_FALSE(m_dialog->IsBusy());
    EXPECT_FALSE(m_dialog->isVisible());
}

// Two sources share the name x.qvf, so only the full path tells them apart.
TEST_F(DataConversionDlgTest, RemovingAndShowingPathnames)
{
    Add({File("a/x.qvf", kit::ProfileFile(2)), File("b/x.qvf", kit::ProfileFile(3)),
         File("c.qvf", kit::ProfileFile(1))});
    ASSERT_EQ(List(IDC_BATCH_SOURCES)->topLevelItemCount(), 3);
    m_dialog->findChild<QCheckBox*>(platform::Id(IDC_BATCH_SHOW_PATHNAMES))->setChecked(true);
    // Called by hand because setChecked() does not emit clicked().
    m_dialog->OnShowPathnames();
    EXPECT_EQ(List(IDC_BATCH_SOURCES)->topLevelItem(1)->text(0).toStdString(), m_dir.Path("b/x.qvf"));
    SelectSources({0});
    m_dialog->OnRemove();
    ASSERT_EQ(m_dialog->Batch().m_sources.size(), 2u);
    // With the first source gone, b/x.qvf moves to index 0. Its three profiles are one second
    // apart from 10:00:00, so it stops at 10:00:02.
    EXPECT_EQ(m_dialog->Batch().m_sources[0].stopText, "18.12.2026 10:00:02");
}

// One options dialog cannot describe two file types at once, so it must be skipped and the
// conversion still run.
TEST_F(DataConversionDlgTest, FilesOfTwoTypesConvertWithoutTheOptionsDialog)
{
    Add({File("a.qvf", kit::ProfileFile(3)), File("b.qrw", kit::ProfileFile(2))});
    SelectSources({0, 1});
    Convert();
    EXPECT_EQ(m_optionsType, -1); // no options dialog
    EXPECT_EQ(m_dialog->Batch().m_nExportFileTypes, 0x437Fu);
    EXPECT_TRUE(fs::exists(m_dir.Path("a.hdr")));
}

TEST_F(DataConversionDlgTest, DoneAnswersAPendingQuestionNoAndJoins)
{
    kit::Bytes bytes = kit::ProfileFile(4, 10);
    const kit::Bytes earlier = kit::ProfileFile(2, 0);
    bytes.insert(bytes.end(), earlier.begin() + static_cast<long>(kit::ClassicHeader().size()), earlier.end());
    Add({File("t.qvf", bytes), File("u.qvf", kit::ProfileFile(2))});
    SelectSources({0, 1});
    bool joined = false;
    // Set after Add(), so that a question during adding cannot trigger it. The click happens
    // inside the answer, while the worker is blocked on it; a handler that merely waited for the
    // worker would hang here. `joined` is read before Ask() returns, which proves that the job
    // ended within the click.
    m_prompt.m_onAsk = [&] {
        // Done while the worker waits for this answer.
        m_dialog->findChild<QPushButton*>(platform::Id(IDC_OK))->click();
        joined = !m_dialog->IsBusy();
    };
    m_dialog->OnConvert();
    ASSERT_TRUE(m_dialog->WaitForJob(10000));
    EXPECT_TRUE(joined);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_FALSE(fs::exists(m_dir.Path("t_trunc.qvf")));
    EXPECT_TRUE(m_dialog->Batch().m_converted.size() <= 1u); // the second file was not started
}

// The viewer is a shell script that writes down its argument count and first argument. A path that
// was split or expanded on the way would change one of the two.
TEST(TextViewer, AViewerGetsThePathAsOneArgument)
{
    TempDir dir;
    const std::string script = dir.Path("viewer.sh");
    const std::string seen = dir.Path("seen.txt");
    {
        // The inner block closes the file before the script is started: the text has to be
        // flushed, and Linux refuses to execute a file that is open for writing.
        std::ofstream out(script);
        // The script writes to a ".part" file and renames it, so the polling loop below cannot
        // read a half-written result.
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << seen << ".part'\nmv '" << seen << ".part' '" << seen
            << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    // Spaces, both kinds of quotes, a semicolon and $(x) would each be altered by a shell. No such
    // file is needed, as the script just prints the name.
    const std::string path = dir.Path("a file with \"quotes\" and 'ticks'; $(x).hdr");
    ASSERT_TRUE(datafiles::OpenAsText(path, script));
    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(seen) && clock.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadText(seen), "1\n" + path + "\n");
}

} // namespace
