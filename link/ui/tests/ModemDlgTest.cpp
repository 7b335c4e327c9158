/*
 * Checks the modem dialog and the free functions behind it, which decide what to ask about a
 * download plan and which folder a chosen path means. A test sets the dialog's members, calls
 * OnInitDialog() to carry them into the controls, edits the controls and calls OnOK(), which
 * checks the ranges, asks its questions and stores the values. Answers to questions are queued on
 * the scripted prompt before OnOK() runs. Option editor and folder chooser are callbacks, so no
 * second window opens.
 */
#include "link/ui/ModemDlg.h"

#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using devlink::CModemDlg;
using devlink::ModemPlanFigures;
using devlink::ModemQuestion;

namespace {

template <typename T> T* Control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

// A wave and current profiler with 600 s profiles of 20 cells.
ModemPlanFigures WaveProfiler()
{
    // A base plan that raises no question at 30 minutes: 1800 s is three profiles of 600 s. The
    // cases below start from it and change what they test.
    ModemPlanFigures plan;
    plan.instrumentType = 3;
    plan.profileInterval = 600;
    plan.averageInterval = 60;
    plan.beams = 3;
    plan.cells = 20;
    plan.headFrequency = 1000000;
    plan.serialBaudRate = 9600;
    return plan;
}

// A dialog with values that pass the range checks. Tests change members before OnInitDialog(),
// since later changes would not reach the controls by that route.
struct ModemDialog {
    ModemDialog()
    {
        dialog.SetPrompt(&prompt);
        dialog.m_plan = WaveProfiler();
        dialog.m_nInterval = 30;
        dialog.m_nRedials = 3;
        dialog.m_nTimeout = 60;
        dialog.m_nWait = 10;
        dialog.m_strConfig = "ATM0&D2";
        dialog.m_nFileTypes = 20481;
    }
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> texts;
        for (const platform::PromptRequest& r : prompt.Asked())
            texts.push_back(r.text);
        return texts;
    }
    // Declared first so that TestApp() runs before the dialog is built; Qt needs its application
    // object before the first widget. The prompt likewise precedes the dialog and outlives it.
    QApplication& app = TestApp(); // before any widget
    platform::ScriptedPrompt prompt;
    CModemDlg dialog;
};

} // namespace

TEST(CModemDlg, WithoutAutomaticDownloadOkAsksNothing)
{
    ModemDialog m;
    m.dialog.m_plan.profileInterval = 0; // even a plan that would raise every question
    m.dialog.OnInitDialog();
    for (int id : {resources::IDC_MODEM_INTERVAL, resources::IDC_MODEM_FOLDER, resources::IDC_MODEM_EXPORT_BROWSE,
                   resources::IDC_MODEM_ADDRESS})
        EXPECT_FALSE(Control<QWidget>(m.dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QWidget>(m.dialog, resources::IDC_MODEM_NUMBER)->isEnabled());
    Control<QLineEdit>(m.dialog, resources::IDC_MODEM_NUMBER)->setText("5551234");
    EXPECT_TRUE(m.dialog.OnOK());
    EXPECT_TRUE(m.Asked().empty());
    EXPECT_EQ(m.dialog.m_strNumber, "5551234");
    EXPECT_FALSE(m.dialog.m_bAutoDownload);
}

TEST(CModemDlg, AnIntervalShorterThanTheProfilesAsksFirstAndOkReturnsToTheDialog)
{
    ModemDialog m;
    m.dialog.m_bAutoDownload = true;
    // Five minutes are 300 s, shorter than the 600 s profile.
    m.dialog.m_nInterval = 5;
    m.dialog.OnInitDialog();
    EXPECT_TRUE(Control<QWidget>(m.dialog, resources::IDC_MODEM_INTERVAL)->isEnabled());

    // OK here means going back to change the interval: OnOK() returns false and the second
    // question is not reached.
    m.prompt.Push(platform::IDOK);
    EXPECT_FALSE(m.dialog.OnOK());
    EXPECT_EQ(m.Asked(), std::vector<std::string>{devlink::ModemQuestionText(ModemQuestion::kShorterThanProfile)});

    // Cancel goes on: 300 s is no multiple of 600 s
    m.prompt.Push(platform::IDCANCEL);
    m.prompt.Push(platform::IDCANCEL);
    EXPECT_TRUE(m.dialog.OnOK());
    const std::vector<std::string> asked = m.Asked();
    // One question from the first attempt and two from the second; the prompt keeps them all.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], devlink::ModemQuestionText(ModemQuestion::kShorterThanProfile));
    EXPECT_EQ(asked[2], devlink::ModemQuestionText(ModemQuestion::kNotAMultiple));
    EXPECT_EQ(m.dialog.m_nInterval, 5);
}

TEST(CModemDlg, TheQuestionsFollowThePlanAndNeverDivideByZero)
{
    using Q = ModemQuestion;
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(ModemPlanFigures&);
        int64_t minutes;
        std::vector<Q> expected;
    };
    // The expected questions are compared in order. An averaging time of 600 s fills the whole
    // profile and leaves no time to download, and a burst of 2048 samples at 2 Hz lasts 1024 s,
    // longer than its 600 s interval. A zero profile interval counts as too long and as no
    // multiple, but not as shorter, while a zero wave interval alone raises nothing.
    const Case cases[] = {
        {"a multiple of the profiles", [](ModemPlanFigures&) {}, 30, {}},
        {"shorter, not a multiple", [](ModemPlanFigures&) {}, 5, {Q::kShorterThanProfile, Q::kNotAMultiple}},
        {"no idle time", [](ModemPlanFigures& p) { p.averageInterval = 600; }, 30, {Q::kTooLong}},
        {"other instruments", [](ModemPlanFigures& p) { p.instrumentType = 2; }, 5, {}},
        {"a burst too long to wait for",
         [](ModemPlanFigures& p) {
             p.waveBursts = true;
             p.waveInterval = 600;
             p.waveSamples = 2048; // 1024 s at 2 Hz
             p.waveRateCode = 1;
         },
         30,
         {Q::kTooLong}},
        {"no profile interval",
         [](ModemPlanFigures& p) { p.profileInterval = 0; },
         30,
         {Q::kTooLong, Q::kNotAMultiple}},
        {"no wave interval",
         [](ModemPlanFigures& p) {
             p.waveBursts = true;
             p.waveInterval = 0;
             p.waveSamples = 10;
         },
         30,
         {}},
        {"no port rate", [](ModemPlanFigures& p) { p.serialBaudRate = 0; }, 30, {Q::kTooLong}},
        {"everything zero",
         [](ModemPlanFigures& p) {
             p.profileInterval = p.averageInterval = p.waveInterval = p.serialBaudRate = 0;
             p.waveBursts = true;
         },
         0,
         {Q::kTooLong, Q::kNotAMultiple}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one change does not carry over into the next.
        ModemPlanFigures plan = WaveProfiler();
        c.change(plan);
        EXPECT_EQ(devlink::ModemQuestions(plan, c.minutes), c.expected) << c.name;
    }

    ModemDialog m;
    m.dialog.m_bAutoDownload = true;
    // The same zero figures through the dialog: the two queued cancels answer both questions and
    // OnOK() still succeeds.
    m.dialog.m_plan.profileInterval = m.dialog.m_plan.serialBaudRate = 0;
    m.dialog.OnInitDialog();
    m.prompt.Push(platform::IDCANCEL);
    m.prompt.Push(platform::IDCANCEL);
    EXPECT_TRUE(m.dialog.OnOK());
    EXPECT_EQ(m.Asked().size(), 2u);
}

TEST(CModemDlg, OptionsRebuildTheExportBitsWithTheSpectrumAndItsData)
{
    ModemDialog m;
    // These three bits together must arrive in the editor as the header, velocity and nmea boxes.
    m.dialog.m_nFileTypes = 0x1 | 0x2 | 0x10000;
    m.dialog.m_bIgnoreTimeDiscrepancies = true;
    devlink::ExportChoice seen;
    m.dialog.SetOptionsEditor([&seen](devlink::ExportChoice& choice) {
        // Copied before the changes, so `seen` holds what the dialog offered and not what the
        // editor made of it.
        seen = choice;
        choice.boxes = devlink::ExportBoxes{};
        choice.boxes.waveSpectrum = true;
        choice.ignoreTimeDiscrepancies = false;
        choice.delimiter = ",";
        return true;
    });
    m.dialog.OnInitDialog();
    Control<QPushButton>(m.dialog, resources::IDC_MODEM_OPTIONS)->click();
    EXPECT_TRUE(seen.boxes.header && seen.boxes.velocity && seen.boxes.nmea);
    EXPECT_FALSE(seen.boxes.amplitude || seen.boxes.waveSpectrum);
    EXPECT_EQ(seen.instrumentType, 3);
    // The one ticked box yields three bits, and the earlier ones are gone: the mask is built anew
    // from the boxes, not merged with the old value.
    EXPECT_EQ(m.dialog.m_nFileTypes, 0x4000 | 0x400 | 0x80);
    EXPECT_FALSE(m.dialog.m_bIgnoreTimeDiscrepancies);
    EXPECT_EQ(m.dialog.m_strDelimiter, ",");

    // Cancel there keeps what was set
    m.dialog.SetOptionsEditor([](devlink::ExportChoice& choice) {
        // This change is made in the editor's choice and must be dropped, because the editor
        // returns false.
        choice.boxes.header = true;
        return false;
    });
    m.dialog.OnOptions();
    EXPECT_EQ(m.dialog.m_nFileTypes, 0x4000 | 0x400 | 0x80);
}

TEST(CModemDlg, TheFolderChooserKeepsTheFolderOfANamedFile)
{
    struct Case {
        const char* chosen;
        const char* folder;
    };
    // A dot in the last part marks a file, so the path is cut after its last slash. Without one
    // the whole path is the folder, and a dot in an earlier part, as in "D.2024", does not count.
    const Case cases[] = {
        {"/data/D/site.qvf", "/data/D/"},
        {"/data/D", "/data/D"},
        {"/data/D.2024/site", "/data/D.2024/site"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devlink::FolderFromChosenPath(c.chosen), c.folder) << c.chosen;

    ModemDialog m;
    m.dialog.m_bAutoDownload = true;
    m.dialog.m_strDataFolder = "/old/";
    std::string offered;
    // The chooser receives the current folder and returns the new path, or nothing when the user
    // cancels.
    m.dialog.SetFolderChooser([&offered](const std::string& current) -> std::optional<std::string> {
        offered = current;
        return "/data/D/site.qvf";
    });
    m.dialog.OnInitDialog();
    Control<QPushButton>(m.dialog, resources::IDC_MODEM_FOLDER_BROWSE)->click();
    EXPECT_EQ(offered, "/old/");
    EXPECT_EQ(Control<QLineEdit>(m.dialog, resources::IDC_MODEM_FOLDER)->text(), "/data/D/");
    m.dialog.SetFolderChooser([](const std::string&) { return std::optional<std::string>("/exports"); });
    Control<QPushButton>(m.dialog, resources::IDC_MODEM_EXPORT_BROWSE)->click();
    EXPECT_EQ(Control<QLineEdit>(m.dialog, resources::IDC_MODEM_EXPORT_FOLDER)->text(), "/exports");
    // An empty optional is a cancel, so the field keeps "/exports".
    m.dialog.SetFolderChooser([](const std::string&) { return std::optional<std::string>(); });
    Control<QPushButton>(m.dialog, resources::IDC_MODEM_EXPORT_BROWSE)->click();
    EXPECT_EQ(Control<QLineEdit>(m.dialog, resources::IDC_MODEM_EXPORT_FOLDER)->text(), "/exports");
    platform::testkit::SaveScreenshot(m.dialog, "modem-connection");
}

TEST(CModemDlg, OkRefusesValuesOutOfRange)
{
    struct Case {
        int id;
        const char* text;
    };
    // The numbers lie just outside their limits: 144001 is refused here, while 144000 is taken at
    // the end of the test. The address is refused because it is no number.
    const Case cases[] = {{resources::IDC_MODEM_INTERVAL, "144001"}, {resources::IDC_MODEM_INTERVAL, "0"},
                          {resources::IDC_MODEM_REDIALS, "51"},      {resources::IDC_MODEM_TIMEOUT, "3601"},
                          {resources::IDC_MODEM_WAIT, "0"},          {resources::IDC_MODEM_ADDRESS, "x"}};
    for (const Case& c : cases) {
        ModemDialog m;
        m.dialog.m_bAutoDownload = true;
        m.dialog.OnInitDialog();
        Control<QLineEdit>(m.dialog, c.id)->setText(c.text);
        EXPECT_FALSE(m.dialog.OnOK()) << c.text;
        EXPECT_EQ(m.Asked().size(), 1u) << c.text;
        // A refused OK leaves the interval member as it was, whichever field was wrong.
        EXPECT_EQ(m.dialog.m_nInterval, 30);
    }
    ModemDialog m;
    m.dialog.m_bAutoDownload = true;
    m.dialog.OnInitDialog();
    // 144000 minutes are 8640000 s, exactly 14400 profiles of 600 s, so the interval is neither
    // shorter than a profile nor off its multiples.
    Control<QLineEdit>(m.dialog, resources::IDC_MODEM_INTERVAL)->setText("144000");
    m.prompt.Push(platform::IDCANCEL);
    EXPECT_TRUE(m.dialog.OnOK()) << "the edit takes more than the arrows reach";
    EXPECT_EQ(m.dialog.m_nInterval, 144000);
}
