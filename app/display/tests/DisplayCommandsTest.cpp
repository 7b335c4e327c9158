/*
 * Runs the display and device commands on a real frame whose document has no instrument, with
 * scripted prompts and progress and a profile kept in memory. MakeFrame builds the document, then
 * the frame, joins them and registers both command sets on the frame's router. Tests execute
 * commands by id and compare the outcome in the document, the views, the timer and the entries'
 * states. Dialogs are replaced by callbacks on the document that fill in the choices and return OK
 * or Cancel. The profile outlives the document, so a second MakeFrame acts as a restart.
 */
#include "app/display/DisplayCommands.h"

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/MainFrame.h"
#include "app/devices/DeviceChoices.h"
#include "app/devices/DeviceCommands.h"
#include "app/tests/DocFixture.h"
#include "displays/ChartView.h"
#include "displays/DataScrollView.h"
#include "displays/DataTabbedView.h"
#include "displays/GraphTabbedView.h"
#include "displays/ProbeView.h"
#include "displays/SensorView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using app::CDeployDoc;
using app::CMainFrame;
using app::ColorScheme;
using app::ModemChoice;

namespace {

// A document without an instrument in the frame, with the display and device
// commands on the frame's router.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        MakeFrame();
    }
    void TearDown() override
    {
        // The frame refers to the document, so it has to go first.
        frame.reset();
        doc.reset();
    }
    void MakeFrame()
    {
        // Both old objects go before new ones are built. Assigning over the old document instead
        // would construct the new one first, and it would read the profile before the old one had
        // saved to it.
        frame.reset();
        doc.reset();
        CDeployDoc::Services s = app::testkit::TestServices(options, profile, prompt, progress);
        s.settingsDefaults.dataFolder = "/tmp/quorvel-data/";
        doc = std::make_unique<CDeployDoc>(std::move(s));
        frame = std::make_unique<CMainFrame>(*doc, options, "Version 2.00.02");
        doc->SetHost(frame.get());
        // The handlers work on this document and frame, so each new pair needs its commands
        // registered again.
        app::RegisterDisplayCommands(frame->Commands(), *doc);
        app::RegisterDeviceCommands(frame->Commands(), *doc, *frame);
        frame->resize(1000, 700);
    }
    bool Checked(uint32_t id) const
    {
        // The mark is only as fresh as the last run of the update rules, so they run before each
        // reading.
        frame->Commands().UpdateAll();
        return frame->Commands().Action(id)->isChecked();
    }
    static uint32_t Colour(displays::CGraph* graph, int property)
    {
        return static_cast<uint32_t>(graph->GetInt(property));
    }
    // The colour a table view paints its background in, as 0x00BBGGRR.
    static uint32_t PaintedBackground(displays::CDataScrollView* view)
    {
        // A known size leaves room beyond the cells, so that the corner sampled below shows bare
        // background.
        view->resize(900, 600);
        const QImage image = view->viewport()->grab().toImage();
        // Three pixels in from the right and bottom edges, clear of the border and of the text.
        const QColor c = image.pixelColor(image.width() - 3, image.height() - 3);
        // Red goes into the lowest byte, as in the scheme's own values: red 0x11, green 0x22 and
        // blue 0x33 give 0x00332211.
        return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
               static_cast<uint32_t>(c.blue()) << 16;
    }

    // Members are destroyed in reverse order. The services come before the document and the frame,
    // so they are still there when those two go.
    app::CCmdLineInfo options = app::testkit::ProgramOptions();
    platform::MemoryProfile profile;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    std::unique_ptr<CDeployDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(DisplayTest, EachSchemeRecoloursTheLogTheTablesAndTheChartsAndIsChecked)
{
    struct Case {
        uint32_t command;
        int column; // the colours of this scheme
        int checked;
    };
    // The scheme is the command's offset from 32945, so 32947 gives scheme 2 and the third check
    // mark.
    const Case cases[] = {{32945, 0, 0}, {32946, 1, 1}, {32947, 2, 2}, {32948, 3, 3}};
    for (const Case& c : cases) {
        frame->Commands().Execute(c.command);
        const ColorScheme expected = app::MakeColorScheme(c.column);
        EXPECT_EQ(doc->GetColorScheme().entries, expected.entries) << c.command;
        EXPECT_EQ(frame->LogView()->Background(), expected[ColorScheme::kBackground]) << c.command;
        EXPECT_EQ(frame->LogView()->LogTextColour(), expected[ColorScheme::kLogText]) << c.command;
        EXPECT_EQ(frame->LogView()->PlainTextColour(), expected[ColorScheme::kPlainText]) << c.command;
        // Read from painted pixels rather than from a property, so it also shows that the table
        // really draws with the new colour.
        EXPECT_EQ(PaintedBackground(frame->UpperHolder()->SensorTable()), expected[ColorScheme::kBackground])
            << c.command;
        displays::CGraph* profileGraph = frame->LowerHolder()->Profile()->Graph(0);
        EXPECT_EQ(Colour(profileGraph, displays::graphprop::kBackColor), expected[ColorScheme::kChartBack]);
        EXPECT_EQ(Colour(profileGraph, displays::graphprop::kTextColor), expected[ColorScheme::kChartText]);
        displays::CGraph* sweep = frame->LowerHolder()->Sweep(displays::kSweepVelocity)->Graph();
        EXPECT_EQ(static_cast<uint32_t>(sweep->GetArray(displays::graphprop::kSubsetColors).at(0)), expected.Subset(0))
            << c.command;
        // Just one of the four may be checked: after 32947 the offset equals 2 for id 32947 alone,
        // and the marks of earlier schemes must be gone.
        for (uint32_t id = 32945; id <= 32948; ++id)
            EXPECT_EQ(Checked(id), id - 32945 == static_cast<uint32_t>(c.checked)) << c.command << " " << id;
    }
    platform::testkit::SaveScreenshot(*frame, "scheme-black");
}

TEST_F(DisplayTest, AnUnknownSchemeIsBlackWithoutACheckMarkAndAnUnknownCommandWhite)
{
    // The number is kept as given, 7, while the colours fall back to black. As none of the four
    // commands stands for 7, no entry gets a check mark.
    doc->SetColorScheme(7);
    EXPECT_EQ(doc->GetColorScheme().Scheme(), 7);
    const ColorScheme black = app::MakeColorScheme(ColorScheme::kBlack);
    EXPECT_EQ(frame->LogView()->Background(), black[ColorScheme::kBackground]);
    EXPECT_EQ(Colour(frame->LowerHolder()->Profile()->Graph(0), displays::graphprop::kBackColor),
              black[ColorScheme::kChartBack]);
    for (uint32_t id = 32945; id <= 32948; ++id)
        EXPECT_FALSE(Checked(id)) << id;

    // One past the last scheme command, an offset of 4. On this path the fallback is white, unlike
    // the black that SetColorScheme gives for an unknown number.
    doc->OnColorScheme(32949);
    EXPECT_EQ(doc->GetColorScheme().Scheme(), ColorScheme::kWhite);
}

TEST_F(DisplayTest, InCheckModeTheProbesTakeTheScheme)
{
    // Puts the probes in the lower pane, so the colours are checked there instead of on the
    // charts.
    frame->ShowLowerPane(CMainFrame::kLowerPaneTests);
    doc->m_bCheckMode = true;
    // Neighbouring entries differ, so each step has to recolour the probes again; a scheme left
    // over from the step before would fail.
    for (int scheme : {0, 3, 1}) {
        frame->Commands().Execute(app::kFirstSchemeCommand + static_cast<uint32_t>(scheme));
        const ColorScheme expected = app::MakeColorScheme(scheme);
        for (displays::CProbeView* probe : {frame->ProbeHolder()->SineCosine(), frame->ProbeHolder()->Amplitude()})
            EXPECT_EQ(Colour(probe->Graph(), displays::graphprop::kBackColor), expected[ColorScheme::kChartBack])
                << scheme;
        EXPECT_EQ(frame->LogView()->Background(), expected[ColorScheme::kBackground]);
    }
}

TEST_F(DisplayTest, TheSchemeSurvivesARestart)
{
    // Black is chosen in the first document only; after the restart nothing but the shared profile
    // can bring it back.
    frame->Commands().Execute(32948);
    MakeFrame(); // the old document saves its settings as it goes
    EXPECT_EQ(doc->GetColorScheme().Scheme(), ColorScheme::kBlack);
    // The mark comes from the new router and the new document, so it shows that the loaded scheme
    // reaches the update rules as well.
    EXPECT_TRUE(Checked(32948));
    EXPECT_EQ(frame->LogView()->Background(), app::MakeColorScheme(3)[ColorScheme::kBackground]);
}

TEST_F(DisplayTest, AnalogInputsOkRescalesTheAnalogSweepAndCancelChangesNothing)
{
    displays::CSingleSweepView* analog = frame->LowerHolder()->Sweep(displays::kSweepAnalogInputs);
    bool accept = false;
    // Changes the inputs in both runs and leaves the verdict to accept, which is captured by
    // reference. On Cancel the edited values must therefore be dropped by the caller.
    doc->m_runAnalogInputsDialog = [&accept](std::array<app::AnalogScalingSetting, 2>& inputs) {
        inputs[0].unitMin = 0;
        inputs[0].unitMax = 100;
        inputs[0].unit = "%";
        inputs[1].unitMin = -10;
        inputs[1].unitMax = 40;
        inputs[1].sensorMax = 2.5;
        return accept;
    };
    frame->Commands().Execute(32939);
    // After Cancel both copies must be untouched: the stored settings and the working inputs the
    // document converts with.
    EXPECT_DOUBLE_EQ(doc->m_settings.m_analogScaling[0].unitMax, 65535.0);
    EXPECT_DOUBLE_EQ(doc->m_analogInputs[1].m_sensorMax, 5.0);

    accept = true;
    frame->Commands().Execute(32939);
    EXPECT_DOUBLE_EQ(doc->m_settings.m_analogScaling[0].unitMax, 100.0);
    EXPECT_EQ(doc->m_settings.m_analogScaling[0].unit, "%");
    EXPECT_DOUBLE_EQ(doc->m_analogInputs[0].m_engineeringMax, 100.0);
    EXPECT_DOUBLE_EQ(doc->m_analogInputs[1].m_sensorMax, 2.5);
    // The first input scales the left axis and the second the right one, so 0 to 100 belongs on
    // the left and -10 to 40 on the right. The axis label is the first input's unit.
    EXPECT_DOUBLE_EQ(analog->m_left[0].max, 100.0);
    EXPECT_DOUBLE_EQ(analog->m_right[0].min, -10.0);
    EXPECT_DOUBLE_EQ(analog->m_right[0].max, 40.0);
    EXPECT_EQ(analog->Graph()->GetText(displays::graphprop::kYAxisLabel), "%");
}

TEST_F(DisplayTest, ModemOkRearmsTimerOneEverySecondOnlyWithAutomaticDownload)
{
    doc->m_plan.Set(planning::kInstrumentType, int32_t{3});
    ModemChoice offered;
    bool autoDownload = true;
    doc->m_runModemDialog = [&](ModemChoice& c) {
        // The offer is copied before it is overwritten, so the values the dialog would have opened
        // with can be checked afterwards.
        offered = c;
        c.autoDownload = autoDownload;
        c.interval = 20;
        c.number = "5551234";
        c.config = "atx3";
        c.redials = 4;
        c.wait = 30;
        c.timeout = 90;
        c.address = 12;
        c.dataFolder = "/data/modem/";
        return true;
    };
    // The timer already runs at 60000 ms when the command comes, so the 1000 ms found below can
    // only be the command's doing.
    frame->StartTimer1(60000, 60000, true);
    frame->Commands().Execute(32848);
    EXPECT_EQ(offered.interval, 30);
    EXPECT_EQ(offered.config, "ATM0&D2");
    EXPECT_EQ(offered.instrumentType, 3);
    EXPECT_EQ(offered.serialBaudRate, doc->m_settings.m_baudRate);
    EXPECT_TRUE(frame->IsTimer1Running());
    EXPECT_EQ(frame->Timer1IntervalMs(), 1000);
    EXPECT_FALSE(frame->IsAutomaticStartPending());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_settings.m_autoDownload, 1);
    EXPECT_EQ(doc->m_settings.m_interval, 20);
    EXPECT_EQ(doc->m_link.m_phoneNumber, "5551234");
    // The leading "at" is dropped and the rest put in upper case: "atx3" becomes "X3".
    EXPECT_EQ(doc->m_link.GetInitString(), "X3");
    EXPECT_EQ(doc->m_link.m_redialCount, 4);
    EXPECT_EQ(doc->m_link.m_redialDelaySeconds, 30);
    EXPECT_EQ(doc->m_link.m_connectTimeoutSeconds, 90);
    // The choice is in minutes and the link counts seconds: 20 * 60 = 1200. The document's own
    // setting keeps the 20.
    EXPECT_EQ(doc->m_link.m_modemIntervalSeconds, 1200);
    EXPECT_EQ(doc->m_link.m_recorderAddress, 12);
    EXPECT_EQ(doc->m_link.m_modemDataFolder, "/data/modem/");

    // The first run left the timer on, so finding it stopped shows that OK without automatic
    // download turns it off.
    autoDownload = false;
    frame->Commands().Execute(32848);
    EXPECT_FALSE(frame->IsTimer1Running());
}

TEST_F(DisplayTest, TheEntriesFollowTheirRules)
{
    struct Case {
        uint32_t id;
        bool whileCollecting;
    };
    // The flag says whether the entry stays enabled during a collection; outside one, all of these
    // are enabled. So 32968 goes from enabled to disabled, while 32939 is enabled both times.
    const Case cases[] = {{32968, false}, {32970, false}, {32883, false}, {32939, true}, {32833, true},
                          {32885, true},  {32848, true},  {32849, false}, {32850, true}, {32865, false},
                          {32945, true},  {32881, true},  {32969, true},  {32896, true}, {33013, true}};
    for (bool collecting : {false, true}) {
        doc->m_bCollecting = collecting;
        for (const Case& c : cases)
            EXPECT_EQ(frame->Commands().State(c.id).enabled, !collecting || c.whileCollecting)
                << c.id << (collecting ? " collecting" : "");
    }
    // Cleared before the last check, as entry 32865 is disabled during a collection. Its check
    // mark follows the show-last flag.
    doc->m_bCollecting = false;
    doc->m_bShowLast = true;
    EXPECT_TRUE(Checked(32865));
}
