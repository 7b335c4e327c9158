#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/DeploymentSteps.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "datafiles/ui/DataConversionDlg.h"
#include "link/tests/PtyPair.h"
#include "link/ui/DataRetrievalDlg.h"
#include "link/ui/ZeroPressureDlg.h"
#include "platform/Progress.h"
#include "platform/qt/ProgressDlg.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using app::CDeployApp;
using platform::CProgressDlg;

constexpr uint32_t kRecorderDataRetrieval = 32775;
constexpr uint32_t kDataConversion = 32776;

CProgressDlg* ShownProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<CProgressDlg*>(window); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// The percentage beside the bar, and the figure the bar stands at.
std::pair<std::string, std::string> Figures(CProgressDlg& progress)
{
    auto* bar = progress.findChild<QProgressBar*>(QString::number(resources::IDC_PROGRESS_BAR));
    return {progress.PercentText().toStdString(), platform::PercentText(bar->value(), bar->minimum(), bar->maximum())};
}

bool ArrowOrNoOverride()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return !cursor || cursor->shape() == Qt::ArrowCursor;
}

// What the user sees: the frame, the progress window and the box over it, in
// their stacking order.
void SaveScene(const QString& name, std::initializer_list<QWidget*> windows)
{
    QRect area;
    for (QWidget* w : windows)
        area |= w->frameGeometry();
    QPixmap scene(area.size());
    scene.fill(Qt::darkGray);
    QPainter painter(&scene);
    for (QWidget* w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    painter.end();
    QLabel picture;
    picture.setAttribute(Qt::WA_ShowWithoutActivating);
    picture.setPixmap(scene);
    picture.resize(scene.size());
    EXPECT_TRUE(platform::testkit::SaveScreenshot(picture, name));
}

// The far end of a line where nothing answers: it only hears.
struct SilentLine {
    devlink::testkit::PtyPair pty;
    std::string heard;
    SilentLine() { ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK); }
    const std::string& Hear()
    {
        char buffer[256];
        for (ssize_t n; (n = ::read(pty.master, buffer, sizeof buffer)) > 0;)
            heard.append(buffer, static_cast<size_t>(n));
        return heard;
    }
};

// Answers every message box the program shows while it lives: `act` when
// given (which must close the box), else the default button.
struct BoxAnswerer {
    std::function<void(QMessageBox&)> act;
    std::vector<std::pair<std::string, bool>> boxes; // text, arrow shown
    QTimer poll;
    QPointer<QMessageBox> current; // boxes come and go at one address
    QPointer<QMessageBox> waiting;
    QElapsedTimer waited;
    BoxAnswerer()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == current)
                return;
            // a box takes the focus as the window system activates it: give it a moment
            if (box != waiting) {
                waiting = box;
                waited.start();
            }
            if (QApplication::activeWindow() != box && waited.elapsed() < 5000)
                return;
            current = box;
            boxes.emplace_back(box->text().toStdString(), ArrowOrNoOverride());
            if (act)
                act(*box);
            else
                box->defaultButton()->click();
        });
        poll.start(20);
    }
};

class ProgressApp : public app::testkit::DeploymentTest {};

// Connect on a port where nothing answers: the progress window shows before
// the first byte goes out, Cancel is answered while the link waits for its
// break, the question stands over the progress window with the focus and the
// arrow, and after Yes nothing more goes to the line.
TEST_F(ProgressApp, ConnectingToASilentPortShowsProgressAtOnceAndEndsAtCancel)
{
    messageBoxes = true;
    SilentLine line;
    ASSERT_FALSE(line.pty.slave.empty());
    CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", line.pty.slave);
        p.WriteString("Settings", "BaudRate", "9600");
    });

    bool progressAtFirstByte = false, cancelled = false;
    size_t heardAtQuestion = 0;
    std::string heardBeforeCancel, questionText;
    QTimer listen;
    QObject::connect(&listen, &QTimer::timeout, [&] {
        const bool before = line.heard.empty();
        line.Hear();
        if (before && !line.heard.empty())
            progressAtFirstByte = ShownProgress() != nullptr;
        // Cancel once the first soft break is out and its answer awaited
        if (!cancelled && line.heard.find("@@@@@@") != std::string::npos && ShownProgress()) {
            cancelled = true;
            heardBeforeCancel = line.heard;
            ShownProgress()->findChild<QPushButton*>(QString::number(resources::IDC_CANCEL))->click();
        }
    });
    listen.start(10);

    BoxAnswerer answerer;
    answerer.act = [&](QMessageBox& box) {
        if (!questionText.empty()) {
            box.defaultButton()->click();
            return;
        }
        CProgressDlg* progress = ShownProgress();
        ASSERT_NE(progress, nullptr);
        questionText = box.text().toStdString();
        heardAtQuestion = line.Hear().size();
        // stacked over the progress window, which keeps itself on top
        ASSERT_NE(box.windowHandle(), nullptr);
        EXPECT_EQ(box.windowHandle()->transientParent(), progress->windowHandle());
        EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(box.frameGeometry().intersects(progress->frameGeometry()));
        EXPECT_EQ(QApplication::activeWindow(), &box);
        EXPECT_TRUE(box.isAncestorOf(QApplication::focusWidget()));
        EXPECT_TRUE(ArrowOrNoOverride());
        const auto [percent, bar] = Figures(*progress);
        EXPECT_EQ(percent, bar);
        EXPECT_TRUE(platform::testkit::SaveScreenshot(*progress, "ProgressDlgConnecting"));
        SaveScene("ProgressDlgCancelQuestion", {&program.Frame(), progress, &box});
        box.button(QMessageBox::Yes)->click();
    };

    ASSERT_TRUE(program.Frame().Commands().Execute(resources::cmd::kConnect));
    line.Hear();
    listen.stop();

    EXPECT_TRUE(progressAtFirstByte);
    ASSERT_TRUE(cancelled) << line.heard;
    EXPECT_EQ(questionText, "Are you sure you want to Cancel?");
    // asked while the first break still waited for its answer: nothing new went out
    EXPECT_EQ(line.heard.substr(heardBeforeCancel.size(), heardAtQuestion - heardBeforeCancel.size()).find('@'),
              std::string::npos);
    EXPECT_EQ(line.heard.size(), heardAtQuestion) << "the link went on after Yes";
    ASSERT_FALSE(answerer.boxes.empty());
    for (size_t i = 1; i < answerer.boxes.size(); ++i)
        EXPECT_NE(answerer.boxes[i].first, questionText) << "asked twice";
    EXPECT_EQ(ShownProgress(), nullptr);
    EXPECT_TRUE(program.Frame().isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A download from the simulated instrument: the percentage beside the bar is
// the bar's own figure all the way; the retrieval dialog, which waits for
// the user, shows no wait cursor.
TEST_F(ProgressApp, ThePercentageIsTheBarsFigureAndTheRetrievalDialogWaitsWithTheArrow)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(115200);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    RecordOneFile(instrument, "PCT", 64 * 1024);
    CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteString("Settings", "BaudRate", "115200");
        p.WriteString("Settings", "HighBaudRate", "115200");
    });
    // the search would try the fast rates first on a machine with a USB-serial adapter
    program.Document().m_link.m_fastRatesFirst = 0;

    std::vector<std::pair<std::string, std::string>> differing;
    std::set<std::string> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (CProgressDlg* progress = ShownProgress()) {
            const auto figures = Figures(*progress);
            if (figures.second == "50%" && !shown.count("50%")) {
                EXPECT_TRUE(platform::testkit::SaveScreenshot(*progress, "ProgressDlgDownload"));
            }
            shown.insert(figures.second);
            if (figures.first != figures.second)
                differing.push_back(figures);
        }
    });
    watch.start(5);

    const std::filesystem::path download = root / "pct.qvf";
    bool arrowInDialog = false;
    WhenShown<devlink::CDataRetrievalDlg>([&](devlink::CDataRetrievalDlg& dialog) {
        arrowInDialog = ArrowOrNoOverride();
        EXPECT_EQ(RetrieveTheOneFile(dialog, download), 1);
        dialog.accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kRecorderDataRetrieval));
    watch.stop();

    EXPECT_TRUE(prompts.back()->Said("Data saved in file:\r" + download.string()))
        << testing::PrintToString(prompts.back()->texts);
    EXPECT_TRUE(arrowInDialog);
    EXPECT_TRUE(differing.empty()) << differing.front().first << " beside a bar at " << differing.front().second;
    EXPECT_GT(shown.size(), 2u) << "the bar hardly moved";
}

// The zero-pressure dialog and the firmware upgrade's boxes wait for the
// user with the arrow, though the command around them works with the wait cursor.
TEST_F(ProgressApp, DialogsAndBoxesThatWaitForTheUserShowTheArrow)
{
    messageBoxes = true;
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteString("Settings", "BaudRate", "9600");
        p.WriteString("Settings", "HighBaudRate", "9600");
    });
    program.Document().m_link.m_fastRatesFirst = 0;

    bool arrowInZeroPressure = false;
    WhenShown<devlink::CZeroPressureDlg>([&](devlink::CZeroPressureDlg& dialog) {
        arrowInZeroPressure = ArrowOrNoOverride();
        dialog.reject();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(resources::cmd::kZeroPressure));
    EXPECT_TRUE(arrowInZeroPressure);

    // a file that is no firmware image: the upgrade refuses it in a box
    const std::filesystem::path image = root / "not-firmware.bin";
    std::ofstream(image, std::ios::binary) << "not a firmware image";
    BoxAnswerer answerer;
    WhenShown<QFileDialog>([&](QFileDialog& chooser) { ChooseFile(chooser, image); });
    ASSERT_TRUE(program.Frame().Commands().Execute(resources::cmd::kFirmwareUpgrade));
    ASSERT_GE(answerer.boxes.size(), 2u) << "the warning and the refusal";
    for (const auto& [text, arrow] : answerer.boxes)
        EXPECT_TRUE(arrow) << text;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The batch conversion's questions, the repair offer when a file is added and
// the state log's warning when one is converted, stand over its progress
// window with the focus; what was converted is on the disk when the warning asks.
TEST_F(ProgressApp, BatchConversionQuestionsStandOverItsProgressWithTheConvertedOnDisk)
{
    namespace kit = datafiles::testkit;
    namespace fs = std::filesystem;
    messageBoxes = true;
    CDeployApp& program = Start();
    const auto write = [](const fs::path& path, const kit::Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // without its user block: the repair is offered when it is added
    kit::Bytes partial = kit::ProfileFile(3);
    const auto userBlock = partial.begin() + 48 + 224;
    partial.erase(userBlock, userBlock + 512);
    write(root / "data/partial.qvf", partial);
    write(root / "data/prof.qvf", kit::ProfileFile(200));
    const fs::path out = root / "data"; // the outputs go beside the first file added
    const auto sizes = [&] {
        std::map<std::string, uintmax_t> files;
        for (const auto& f : fs::directory_iterator(out))
            files[f.path().filename().string()] = fs::file_size(f.path());
        return files;
    };

    struct Question {
        std::string text;
        bool overProgress, focused;
        std::map<std::string, uintmax_t> onDisk;
    };
    std::vector<Question> questions;
    BoxAnswerer answerer;
    answerer.act = [&](QMessageBox& box) {
        CProgressDlg* progress = ShownProgress();
        const bool over = progress && box.windowHandle() &&
                          box.windowHandle()->transientParent() == progress->windowHandle() &&
                          (box.windowFlags() & Qt::WindowStaysOnTopHint);
        const bool focused = QApplication::activeWindow() == &box && box.isAncestorOf(QApplication::focusWidget());
        questions.push_back({box.text().toStdString(), over, focused, sizes()});
        auto* dialog = program.Frame().findChild<datafiles::CDataConversionDlg*>();
        if (progress && dialog && questions.size() <= 2)
            SaveScene(questions.size() == 1 ? "BatchRepairQuestion" : "BatchStateLogWarning", {dialog, progress, &box});
        QAbstractButton* no = box.button(QMessageBox::Cancel);
        (no ? no : box.defaultButton())->click();
    };
    WhenShown<datafiles::CDataConversionDlg>([&](datafiles::CDataConversionDlg& dialog) {
        dialog.m_chooseFiles = [&] {
            return QStringList{QString::fromStdString((root / "data/partial.qvf").string()),
                               QString::fromStdString((root / "data/prof.qvf").string())};
        };
        dialog.m_runOptions = [](datafiles::CCustomConvertDlg&) { return true; };
        dialog.findChild<QPushButton*>("1005")->click(); // Add file...
        ASSERT_TRUE(dialog.WaitForJob(60000));
        dialog.findChild<QPushButton*>("1017")->click(); // Select All
        dialog.findChild<QPushButton*>("1015")->click(); // Convert
        ASSERT_TRUE(dialog.WaitForJob(60000));
        dialog.findChild<QPushButton*>("1")->click(); // Done
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(kDataConversion));

    const auto finalSizes = sizes();
    bool repairAsked = false, warned = false;
    for (const Question& q : questions) {
        EXPECT_TRUE(q.overProgress) << q.text;
        EXPECT_TRUE(q.focused) << q.text;
        repairAsked |= q.text.find("Press OK to create a repaired copy") != std::string::npos;
        if (q.text.find("(.ssl)") == std::string::npos)
            continue;
        warned = true;
        uintmax_t converted = 0;
        for (const auto& [name, size] : q.onDisk) {
            EXPECT_EQ(size, finalSizes.at(name)) << name << " grew after the warning";
            converted += size;
        }
        EXPECT_GT(converted, 0u);
    }
    EXPECT_TRUE(repairAsked);
    EXPECT_TRUE(warned);
}

} // namespace
