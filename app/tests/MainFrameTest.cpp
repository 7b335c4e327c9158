/*
 * Exercises the main frame over a document that has no instrument. Each test builds a document and
 * a frame, then drives them by commands, direct calls or link messages, and reads the result back
 * from status panes, menus, panes and charts. The options are part of the frame's input, so a test
 * that depends on one sets it before building. Messages that are posted, whether from another
 * thread or by the timer tick, take effect only once the event loop has run, which is why those
 * tests process events before they check.
 */
#include "app/MainFrame.h"

#include "displays/ProfileListView.h"

#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "app/DeployView.h"
#include "app/tests/DocFixture.h"
#include "displays/ChartView.h"
#include "displays/GraphTabbedView.h"
#include "displays/ProbeView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "link/LinkMessages.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/Commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using app::CMainFrame;
namespace cmd = resources::cmd;

namespace {

// A document without an instrument, and the frame around it.
class FrameTest : public testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override
    {
        // The frame goes first because it was built on a reference to the document. Resetting an
        // empty pointer does nothing, so a test may also call this by hand before the fixture
        // does.
        frame.reset();
        doc.reset();
    }

    // Builds in order of dependence: the document, then the frame that refers to it, then the
    // pointer back from the document to the frame. The reference returned is good until the next
    // call or TearDown.
    CMainFrame& MakeFrame()
    {
        app::CDeployDoc::Services s = app::testkit::TestServices(options, profile, prompt, progress);
        s.settingsDefaults.dataFolder = "/tmp/quorvel-data/";
        doc = std::make_unique<app::CDeployDoc>(std::move(s));
        frame = std::make_unique<CMainFrame>(*doc, options, "Version 2.00.02");
        doc->SetHost(frame.get());
        return *frame;
    }

    // Every command id the menus show, popups included.
    std::set<uint32_t> MenuIds() const
    {
        // Menus are normally pruned as they open. Nothing opens them here, so each one is pruned
        // by hand before it is read. The search is recursive and so reaches popups; separators and
        // entries that only open a popup are left out. The object name holds the id in decimal,
        // and as this is a set, count() can give only 0 or 1.
        std::set<uint32_t> ids;
        for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>()) {
            frame->PruneMenu(menu);
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && !action->menu())
                    ids.insert(action->objectName().toUInt());
        }
        return ids;
    }

    // The title is compared with its '&' in place, as in "Co&mmunication". Null when no entry
    // matches.
    QMenu* TopMenu(const QString& title) const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }

    // Calls the frame's handler directly on this thread, without the queue, so the handler's
    // result can be checked at once.
    intptr_t Deliver(uint32_t id, uintptr_t wParam, intptr_t lParam, std::string text = {})
    {
        return frame->OnMessage({id, wParam, lParam, std::move(text)});
    }

    // The document's services are made from these four objects. Members are destroyed in reverse
    // order, so they have to stay above doc and frame to outlive both.
    app::CCmdLineInfo options = app::testkit::ProgramOptions();
    platform::MemoryProfile profile;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    std::unique_ptr<app::CDeployDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(FrameTest, StartsDisconnectedOnTheFirstPortWithItsPanesAndIds)
{
    CMainFrame& f = MakeFrame();
    EXPECT_EQ(f.StatusText(2), "Disconnected");
    EXPECT_EQ(f.StatusText(3), "COM1 - 9600");
    EXPECT_EQ(f.LowerPaneKind(), CMainFrame::kLowerPaneCharts);
    ASSERT_NE(f.UpperHolder(), nullptr);
    ASSERT_NE(f.LowerHolder(), nullptr);
    EXPECT_EQ(f.ProbeHolder(), nullptr);
    // Bars and actions carry their numeric ids as object names, and lookups by id depend on that.
    EXPECT_EQ(f.ToolBar()->objectName(), "326");
    EXPECT_EQ(f.statusBar()->objectName(), "59393");
    EXPECT_NE(f.findChild<QAction*>("32771"), nullptr);

    f.setWindowTitle("Untitled - Quorvel");
    f.resize(1024, 720);
    f.show();
    // The pane height is read only after the window has been shown and its events handled, when
    // the layout has settled.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.UpperPaneHeight(), CMainFrame::kUpperPaneHeight);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(f, "MainFrame"));
}

TEST_F(FrameTest, MenusShowHiddenCommandsOnlyWhenTheOptionsAskForThem)
{
    struct Case {
        bool x, mag, prod;
    };
    const Case cases[] = {{false, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        options.m_bX = c.x;
        options.m_bMag = c.mag;
        options.m_bProd = c.prod;
        MakeFrame();
        const std::set<uint32_t> ids = MenuIds();
        EXPECT_EQ(ids.count(cmd::kStartTest), c.x ? 1u : 0u);
        EXPECT_EQ(ids.count(cmd::kMagnetometerCalibration), c.mag ? 1u : 0u);
        EXPECT_EQ(ids.count(cmd::kTemperatureCalibration), c.prod ? 1u : 0u);
        EXPECT_EQ(ids.count(cmd::kStartSensors), c.prod ? 1u : 0u);
        // These stay out of the menus in both cases, whatever the three options say.
        for (uint32_t always : {cmd::kTavrinUpgrade, cmd::kResetWorkspace, cmd::kLargeButtons, cmd::kModem,
                                cmd::kDialModem, cmd::kHangUp, cmd::kSdMemoryCard, cmd::kStartRangeCheck})
            EXPECT_EQ(ids.count(always), 0u) << always;
        // The counterpart to the zero counts above: an empty set of ids would satisfy those, but
        // not this.
        EXPECT_EQ(ids.count(cmd::kStartDataCollection), 1u);
    }
    // The modem's entries go with the separator before them.
    QMenu* communication = TopMenu("Co&mmunication");
    // The frame of the last round is still standing, and MenuIds has already pruned its menus, so
    // the count below sees what pruning left.
    ASSERT_NE(communication, nullptr);
    int separators = 0;
    for (QAction* action : communication->actions())
        separators += action->isSeparator() ? 1 : 0;
    EXPECT_EQ(separators, 1);
}

TEST_F(FrameTest, OnlyRegisteredCommandsAreEnabled)
{
    CMainFrame& f = MakeFrame();
    // Enabled and checked states are computed on request, so they are refreshed before the first
    // look at them.
    f.Commands().UpdateAll();
    EXPECT_FALSE(f.Commands().Action(32774)->isEnabled()); // no handler yet
    EXPECT_TRUE(f.Commands().Action(cmd::kViewToolbar)->isEnabled());
    EXPECT_TRUE(f.Commands().Action(cmd::kViewToolbar)->isChecked());
    EXPECT_FALSE(f.Commands().Execute(32774));

    EXPECT_TRUE(f.Commands().Execute(cmd::kViewToolbar));
    EXPECT_FALSE(f.IsToolbarShown());
    // No UpdateAll comes before this check: running the command has to bring the check mark up to
    // date by itself.
    EXPECT_FALSE(f.Commands().Action(cmd::kViewToolbar)->isChecked());

    // While one command runs no other starts, except the free ones.
    int inner = -1;
    // The start value -1 would show that a handler never ran. 0 means the inner command was
    // refused, and 1 or 2 that it started. Exit is refused inside 32774, while the toolbar command
    // does start inside 32804.
    f.Commands().Register(32774, [&] { inner = f.Commands().Execute(cmd::kAppExit) ? 1 : 0; });
    f.Commands().Register(32804, [&] { inner = f.Commands().Execute(cmd::kViewToolbar) ? 2 : 0; });
    EXPECT_TRUE(f.Commands().Execute(32774));
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(f.Commands().Execute(32804));
    EXPECT_EQ(inner, 2);
}

TEST_F(FrameTest, EveryTitleCarriesTheShortVersionOnce)
{
    CMainFrame& f = MakeFrame();
    f.setWindowTitle("Deployment - Quorvel");
    EXPECT_EQ(f.windowTitle(), "Deployment - Quorvel - v2.00.02");
    // Feeding the title back with its version already in it must not add a second one.
    f.setWindowTitle(f.windowTitle());
    EXPECT_EQ(f.windowTitle(), "Deployment - Quorvel - v2.00.02");
    // The suffix goes behind the version, and setting the same suffix again leaves a single copy.
    f.SetTitleSuffix(" - [Brimlowe running]");
    EXPECT_EQ(f.windowTitle(), "Deployment - Quorvel - v2.00.02 - [Brimlowe running]");
    f.SetTitleSuffix(" - [Brimlowe running]");
    EXPECT_EQ(f.windowTitle(), "Deployment - Quorvel - v2.00.02 - [Brimlowe running]");
}

TEST_F(FrameTest, LinkErrorsShowInTheFirstPaneByName)
{
    CMainFrame& f = MakeFrame();
    struct Case {
        intptr_t code;
        uintptr_t stamp;
        const char* text;
    };
    // A stamp of 0 gives the bare text, so whole strings can be compared. Code 9 stands for a code
    // without a name of its own.
    const Case cases[] = {
        {1, 0, "Checksum error"},   {2, 0, "Data buffer overflow"}, {3, 0, "Disk recording stopped"},
        {4, 0, "Serial port lost"}, {9, 0, "Unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Deliver(devlink::WM_COMM_ERROR, c.stamp, c.code), 1);
        EXPECT_EQ(f.StatusText(1), c.text);
    }
    // Code 0 is no error: the message is reported as not handled, even with a stamp.
    EXPECT_EQ(Deliver(devlink::WM_COMM_ERROR, 1, 0), 0);

    doc->m_bDiskRecording = true;
    // A stamp other than 0 adds a bracketed part to the text, of which only the brackets are
    // checked. The same message also clears the document's recording flag.
    EXPECT_EQ(Deliver(devlink::WM_COMM_ERROR, 1, devlink::kCommErrorRecording), 1);
    EXPECT_FALSE(doc->m_bDiskRecording);
    const QString stamped = f.StatusText(1);
    EXPECT_TRUE(stamped.startsWith("Disk recording stopped [")) << stamped.toStdString();
    EXPECT_TRUE(stamped.endsWith("]"));
    EXPECT_TRUE(f.StatusPane(1)->styleSheet().contains("#ff0000"));
}

// The link's messages posted from another thread reach the frame in order
// and go where they belong.
TEST_F(FrameTest, PostedLinkMessagesAreRelayed)
{
    CMainFrame& f = MakeFrame();
    platform::MessageTarget& target = f.Target();
    // Later checks are relative to this count, since building the frame may already have updated
    // the list.
    const int updatesBefore = f.UpperHolder()->ProfileList()->UpdateCount();
    std::thread reader([&] {
        target.Post({devlink::WM_RECORD_ARRIVED, 0x01, 0, {}}); // not collecting: ignored
        target.Post({devlink::WM_COMM_ERROR, 0, devlink::kCommErrorChecksum, {}});
        target.Post({devlink::WM_LOG_TEXT, 1, 0, "ID ok"});
    });
    // Joining first makes sure that all three messages are queued before the events are processed
    // on this thread.
    reader.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.StatusText(1), "Checksum error");
    EXPECT_TRUE(f.LogView()->toPlainText().contains("ID ok"));
    EXPECT_EQ(f.UpperHolder()->ProfileList()->UpdateCount(), updatesBefore);

    doc->m_bPlayingBack = true;
    target.Post({devlink::WM_PLAYBACK_END, 0, 0, {}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->m_bPlayingBack);

    doc->m_bCollecting = true;
    // The same record counts only while the document collects: it then updates the profile list
    // once and returns 1, otherwise it returns 0.
    EXPECT_EQ(Deliver(devlink::WM_RECORD_ARRIVED, 0x01, 0), 1);
    EXPECT_EQ(f.UpperHolder()->ProfileList()->UpdateCount(), updatesBefore + 1);
    doc->m_bCollecting = false;
    EXPECT_EQ(Deliver(devlink::WM_RECORD_ARRIVED, 0x01, 0), 0);
    EXPECT_EQ(Deliver(devlink::WM_LOG_TEXT, 1, 0, ""), 0);

    int relayed = 0;
    // The relay returns its own count, 1 on the first call, and Deliver has to hand that value
    // back.
    f.SetRelay(devlink::WM_PLAYBACK_END, [&](const platform::Message&) { return ++relayed; });
    EXPECT_EQ(Deliver(devlink::WM_PLAYBACK_END, 0, 0), 1);
    EXPECT_EQ(relayed, 1);
}

TEST_F(FrameTest, TheLowerPaneSwitchesBetweenChartsAndProbes)
{
    CMainFrame& f = MakeFrame();
    f.ShowLowerPane(CMainFrame::kLowerPaneTests);
    EXPECT_TRUE(f.IsProbePaneShown());
    EXPECT_NE(f.ProbeHolder(), nullptr);
    // Only the holder of the pane on show is available, the other accessor gives null. Fetch the
    // holder again after a switch rather than keep a pointer across it.
    EXPECT_EQ(f.LowerHolder(), nullptr);
    // 42 is no pane kind, and the request leaves the current pane as it is.
    f.ShowLowerPane(42);
    EXPECT_TRUE(f.IsProbePaneShown());
    f.ShowLowerPane(CMainFrame::kLowerPaneCharts);
    EXPECT_NE(f.LowerHolder(), nullptr);
    EXPECT_EQ(f.ProbeHolder(), nullptr);
}

// The automatic start posts its command; a link command that runs makes
// the timer skip its turn.
TEST_F(FrameTest, TheAutomaticStartTickPostsTheStartCommand)
{
    struct Case {
        bool withRecorder;
        uint32_t expected;
    };
    for (const Case c : {Case{false, cmd::kStartDataCollection}, Case{true, cmd::kStartWithRecorder}}) {
        options.m_bS = true;
        options.m_bD = c.withRecorder;
        CMainFrame& f = MakeFrame();
        std::vector<uint32_t> started;
        // Replaces the real handlers with ones that only note their id, so nothing is started. The
        // id is captured by value because the loop variable is gone when the handler runs.
        for (uint32_t id : {cmd::kStartDataCollection, cmd::kStartWithRecorder})
            f.Commands().Register(id, [&started, id] { started.push_back(id); });
        // Runs the tick from inside a command. The tick must then skip its turn, so even after the
        // events are processed nothing has been noted.
        f.Commands().Register(32774, [&] { f.OnTimer1(); });
        f.Commands().Execute(32774);
        QCoreApplication::processEvents();
        EXPECT_TRUE(started.empty());
        f.OnTimer1();
        QCoreApplication::processEvents();
        EXPECT_EQ(started, std::vector<uint32_t>{c.expected});
    }
}

TEST_F(FrameTest, PlacementKeepsTheNormalRectangleAndTheUpperPane)
{
    CMainFrame& f = MakeFrame();
    app::WindowPlacement placement;
    placement[app::WindowPlacement::kLeft] = 20;
    placement[app::WindowPlacement::kTop] = 30;
    placement[app::WindowPlacement::kRight] = 920;
    placement[app::WindowPlacement::kBottom] = 730;
    f.SetPlacement(placement);
    f.SetUpperPane(300, 10);
    const app::WindowPlacement back = f.GetPlacement();
    // The sizes follow from the values set above: 920 - 20 = 900 and 730 - 30 = 700. Comparing
    // differences leaves the position on the screen out of it.
    EXPECT_EQ(back[app::WindowPlacement::kRight] - back[app::WindowPlacement::kLeft], 900);
    EXPECT_EQ(back[app::WindowPlacement::kBottom] - back[app::WindowPlacement::kTop], 700);
    EXPECT_EQ(back[app::WindowPlacement::kRowHeight], 300);
    f.EnsureWidth(true);
    EXPECT_EQ(f.width(), CMainFrame::kMinimumWideWidth);
}

// ---- the chart holders of the lower pane

TEST_F(FrameTest, ChartsTheLowerPaneHoldsTheChartTabsAndDistAddsTwo)
{
    EXPECT_EQ(MakeFrame().LowerHolder()->count(), 12);
    // The tab count is settled as the frame is built, so the option needs a new frame. The
    // fixture's own TearDown later finds whatever the second MakeFrame left.
    TearDown();
    options.m_bDist = true;
    EXPECT_EQ(MakeFrame().LowerHolder()->count(), 14);
}

TEST_F(FrameTest, ChartsTheDocumentsSpanReachesTheSweepsAndComesBackCut)
{
    CMainFrame& f = MakeFrame();
    f.SetChartTimeSpan(120);
    EXPECT_EQ(f.LowerHolder()->Sweep(displays::kSweepBattery)->m_timeSpan, 120u);
    // A span over the limit is cut, and the cut value is written back to the document's settings.
    f.SetChartTimeSpan(400000);
    EXPECT_EQ(doc->m_settings.m_timeSpan, 86400) << "the settings keep the span in use";
}

TEST_F(FrameTest, ChartsRecordsOfTheDocumentFillTheSweeps)
{
    CMainFrame& f = MakeFrame();
    displays::CSingleSweepView* temperature = f.LowerHolder()->Sweep(displays::kSweepTemperature);
    // Taken before the update, as this is the slot the update will fill. With 100 points, an index
    // of 100 would land in slot 0.
    const unsigned next = temperature->m_writeIndex % temperature->m_points; // past the last point it wraps
    doc->m_sensorData.m_temperature = 12.5;
    f.UpdateSensorViews();
    EXPECT_FLOAT_EQ(temperature->Graph()->GetCell(displays::graphprop::kYData, 0, static_cast<int>(next)), 12.5f);
}

TEST_F(FrameTest, ChartsASchemeChangeRecoloursChartsAndProbes)
{
    CMainFrame& f = MakeFrame();
    doc->SetColorScheme(app::ColorScheme::kBlue);
    // GetInt gives a signed value, and a colour with alpha 0xFF is negative there, hence the cast
    // before comparing.
    EXPECT_EQ(static_cast<uint32_t>(f.LowerHolder()->Profile()->Graph(0)->GetInt(displays::graphprop::kBackColor)),
              0xFF4D301Au);
    EXPECT_EQ(static_cast<uint32_t>(
                  f.LowerHolder()->Sweep(displays::kSweepRoll)->Graph()->GetInt(displays::graphprop::kBackColor)),
              0xFF4D301Au);
    // The probe charts are checked with a second change of scheme, made while their pane is the
    // one on show.
    f.ShowLowerPane(CMainFrame::kLowerPaneTests);
    doc->SetColorScheme(app::ColorScheme::kBlack);
    EXPECT_EQ(static_cast<uint32_t>(f.ProbeHolder()->SineCosine()->Graph()->GetInt(displays::graphprop::kBackColor)),
              0xFF1E1E1Eu);
}

TEST_F(FrameTest, ChartsScreenshotOfTheWindowWithCharts)
{
    CMainFrame& f = MakeFrame();
    f.resize(1000, 700);
    f.LowerHolder()->setCurrentIndex(0);
    // The plan and the decoded count both have to match the 20 cells filled below.
    doc->m_plan.Set(planning::kCells, int16_t{20});
    doc->m_currentData.m_cellsDecoded = 20;
    for (size_t j = 0; j < 20; ++j)
        for (size_t b = 0; b < 3; ++b) {
            doc->m_currentData.m_cells[j].velocity[b] = 0.6 * std::sin(static_cast<double>(j) / 4.0 + b);
            // Falls from 180 in cell 0 to 180 - 6 * 19 = 66 in cell 19. The arithmetic is
            // unsigned, so from cell 31 on it would wrap instead of going negative.
            doc->m_currentData.m_cells[j].amplitude[b] = static_cast<uint16_t>(180 - 6 * j);
        }
    f.SetChartTimeSpan(60);
    f.UpdateProfileViews();
    f.LowerHolder()->RedrawAll(); // rather than wait for the refresh tick
    EXPECT_TRUE(platform::testkit::SaveScreenshot(f, "main_window_charts"));
}
