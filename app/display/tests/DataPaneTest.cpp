/*
 * Feeds record ids to a document and counts, on the views themselves, which panes of the main
 * frame each id updated. The fixture builds the document on the simulated instrument, then the
 * frame around it, and joins them with SetHost; the tests change the start command, the lower pane
 * or the font between deliveries. Sweep write positions and the profile list's update count are
 * the evidence, so no drawing is inspected. The last test instead runs a live collection, pumping
 * events until decoded data has come in, and then reads the tables' cells.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/DocFixture.h"
#include "displays/DataTabbedView.h"
#include "displays/GraphTabbedView.h"
#include "displays/ProfileListView.h"
#include "displays/SensorView.h"
#include "displays/SingleSweepView.h"
#include "displays/StatusView.h"
#include "displays/SystemView.h"
#include "link/DevComm.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace app {
namespace {

// Index of the user word that the first test sets to 0 or 1; it decides whether a sensor record
// feeds the pressure sweep or the sound speed sweep.
constexpr size_t kStartCommandWord = 464;

// The frame's panes around a document on the simulated instrument.
class DataPane : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        // Comes first because Qt needs its application object before any widget is constructed,
        // and the frame is a widget.
        TestApp();
        DocOnSim::SetUp();
        MakeDoc();
        // The frame takes the document by reference, so the document must exist first; SetHost can
        // only follow once there is a frame to point at.
        frame = std::make_unique<CMainFrame>(*doc, options, "Version 2.00.02");
        doc->SetHost(frame.get());
    }
    void TearDown() override
    {
        // The live test points the main target into the frame. It is cleared before the frame
        // goes, so that no pointer to a destroyed target stays behind.
        devlink::CDevComm::SetMainTarget(nullptr);
        // Stops the link while the frame still exists. This also covers a live test that a failed
        // ASSERT ended before its own Stop.
        doc->m_link.Stop();
        frame.reset();
        DocOnSim::TearDown();
    }

    // What each record id made the views do, counted on the views themselves.
    struct Counts {
        int data = 0, velocity = 0, temperature = 0, pressure = 0, soundSpeed = 0;
        bool operator==(const Counts&) const = default;
    };
    Counts Now() const
    {
        Counts c;
        // This is a running total over the life of the list, unlike the sweep values, which are
        // write positions that After sets back to zero.
        c.data = frame->UpperHolder()->ProfileList()->UpdateCount();
        // Without a chart holder the pointer is null and the four sweep counts stay 0, which is
        // what the rows expect for the test pane.
        if (displays::CGraphTabbedView* lower = frame->LowerHolder()) {
            c.velocity = static_cast<int>(lower->Sweep(displays::kSweepVelocity)->m_writeIndex);
            c.temperature = static_cast<int>(lower->Sweep(displays::kSweepTemperature)->m_writeIndex);
            c.pressure = static_cast<int>(lower->Sweep(displays::kSweepPressure)->m_writeIndex);
            c.soundSpeed = static_cast<int>(lower->Sweep(displays::kSweepSoundSpeed)->m_writeIndex);
        }
        return c;
    }
    // Delivers one record and returns only what that record caused. The sweeps are rewound, so
    // their write positions read directly as counts; the list's total cannot be rewound here and
    // is taken as a difference, for example 8 after minus 7 before gives 1.
    Counts After(int id)
    {
        // each update writes one point; count from an empty sweep
        if (displays::CGraphTabbedView* lower = frame->LowerHolder())
            for (displays::CSingleSweepView* sweep : lower->Sweeps())
                sweep->m_writeIndex = 0;
        const int dataBefore = Now().data;
        doc->OnDataArrived(id);
        Counts after = Now();
        after.data -= dataBefore;
        return after;
    }

    std::unique_ptr<CMainFrame> frame;
};

// Every row runs four times: start command 0 and 1, each with the chart pane and the test pane,
// all on one frame and document.
TEST_F(DataPane, EveryRecordIdReachesTheViewsItFeeds)
{
    // Bit flags, so one row can name several destinations: kData | kSensor is 5, and testing it
    // against kProfile gives 0.
    enum Feeds { kNone = 0, kData = 1, kProfile = 2, kSensor = 4 };
    struct Row {
        std::vector<int> ids;
        int feeds;          // with the chart holder below
        int feedsProbePane; // with the test holder below
    };
    // Ids in one row must behave alike. In the third row 0x110 has the low byte 0x10, which is 16,
    // so it must act exactly like the first id there.
    const Row rows[] = {
        {{1, 32, 33, 36, 40, 41, 42, 64, 112, 129}, kData | kProfile | kSensor, kData},
        {{2, 17}, kData | kSensor, kNone},
        {{16, 0x110, 81, 113}, kProfile, kNone}, // only the low byte of an id counts
        {{48, 54, 57}, kData, kData},
        {{80}, kData | kSensor, kData},
        {{66, 3, 7, 0x41, 0x99}, kNone, kNone}, // 66 with no serial distance output
    };
    for (int startCommand : {0, 1}) {
        doc->m_link.Conf().SetUserWord(kStartCommandWord, startCommand);
        for (int pane : {CMainFrame::kLowerPaneCharts, CMainFrame::kLowerPaneTests}) {
            frame->ShowLowerPane(pane);
            frame->SetChartTimeSpan(30); // room for more than one point per sweep
            for (const Row& row : rows) {
                const int feeds = pane == CMainFrame::kLowerPaneCharts ? row.feeds : row.feedsProbePane;
                const bool chart = pane == CMainFrame::kLowerPaneCharts;
                const bool profile = chart && (feeds & kProfile);
                const bool sensor = chart && (feeds & kSensor);
                // Worked out from the flags. For id 1 with the charts and start command 0, data,
                // velocity and temperature are 1, pressure is 2 (one point from the profile, one
                // from the sensors) and sound speed is 0. With start command 1 pressure drops to 1
                // and sound speed rises to 1.
                Counts expected;
                expected.data = (feeds & kData) ? 1 : 0;
                expected.velocity = profile ? 1 : 0;
                expected.temperature = sensor ? 1 : 0;
                // a sensor record feeds the pressure sweep only for "Sensors only"
                expected.pressure = (profile ? 1 : 0) + (sensor && startCommand == 0 ? 1 : 0);
                expected.soundSpeed = sensor && startCommand != 0 ? 1 : 0;
                for (int id : row.ids) {
                    const Counts got = After(id);
                    // The counts are compared one by one, so a failure names the view as well as
                    // the id, which is printed in hex.
                    EXPECT_EQ(got.data, expected.data)
                        << std::hex << id << " pane " << std::dec << pane << " start " << startCommand;
                    EXPECT_EQ(got.velocity, expected.velocity) << std::hex << id << " pane " << std::dec << pane;
                    EXPECT_EQ(got.temperature, expected.temperature) << std::hex << id << " pane " << std::dec << pane;
                    EXPECT_EQ(got.pressure, expected.pressure) << std::hex << id << " start " << startCommand;
                    EXPECT_EQ(got.soundSpeed, expected.soundSpeed) << std::hex << id << " start " << startCommand;
                }
            }
        }
    }
}

TEST_F(DataPane, FormatGivesTheNewFontToTheActiveTab)
{
    displays::CDataTabbedView& holder = *frame->UpperHolder();
    // The sensor table's tab is brought forward before the font is set, because the check below is
    // about the active tab.
    holder.setCurrentIndex(1);
    doc->m_settings.m_tabFont.faceName = "DejaVu Sans";
    // A negative height gives the character height in pixels, so -25 must come out as a pixel size
    // of 25.
    doc->m_settings.m_tabFont.height = -25;
    holder.SetViewFont(&doc->m_settings.m_tabFont);
    EXPECT_EQ(holder.SensorTable()->ViewFont().pixelSize(), 25);
}

TEST_F(DataPane, ALiveCollectionFillsEveryTab)
{
    // Set before connecting, so that records from the link have this frame's target to go to from
    // the start.
    devlink::CDevComm::SetMainTarget(&frame->Target());
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(doc->Connect(false, false, false)) << doc->m_link.GetLastErrorText();
    ASSERT_TRUE(doc->m_link.StartDataCollection()) << doc->m_link.GetLastErrorText();
    // Collection was started on the link directly, so the document's own flag is set by hand here
    // and cleared again at the end.
    doc->m_bCollecting = true;
    frame->UpdateAllViews(doc->m_plan.Get(planning::kCells));

    QElapsedTimer waited;
    waited.start();
    // Goes on while either the profile or the sensor record is missing, for at most 20 seconds, in
    // slices of up to 50 ms. A year of 0 means that no sensor time has been stored yet.
    while ((doc->m_currentData.m_cellsDecoded == 0 || doc->m_sensorData.m_time.wYear == 0) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The loop ends on success and on timeout alike; these two checks tell them apart and say
    // which record was missing.
    ASSERT_GT(doc->m_currentData.m_cellsDecoded, 0) << "no profile within the time";
    ASSERT_NE(doc->m_sensorData.m_time.wYear, 0) << "no sensor record within the time";

    displays::CDataTabbedView& holder = *frame->UpperHolder();
    frame->UpdateAllViews(doc->m_plan.Get(planning::kCells));
    EXPECT_FALSE(holder.ProfileList()->CellText(0, 2).isEmpty());
    // Returns the value of the first cell with this label, or an empty string when there is none.
    const auto value = [](const displays::CDataScrollView& view, const char* label) {
        for (const displays::TableCell& cell : view.Cells())
            if (cell.label == label)
                return cell.value;
        return QString();
    };
    EXPECT_NE(value(*holder.SensorTable(), "Date & Time"), "0000/00/00   00:00:00.00");
    EXPECT_EQ(value(*holder.StatusTable(), "Error code").size(), 8);
    EXPECT_FALSE(value(*holder.SystemTable(), "Serial number").isEmpty());
    // Indexed by tab number, so the order must match the tabs, and an added tab needs a name here
    // or the index runs past the array.
    const char* names[] = {"live-current", "live-sensors", "live-status", "live-system"};
    for (int tab = 0; tab < holder.count(); ++tab) {
        holder.setCurrentIndex(tab);
        // Refreshes the tab just brought forward, so that the screenshot shows the collected data.
        holder.UpdateActiveView();
        QCoreApplication::processEvents();
        EXPECT_TRUE(platform::testkit::SaveScreenshot(holder, names[tab]));
    }
    doc->m_bCollecting = false;
    EXPECT_TRUE(doc->m_link.Stop());
}

} // namespace
} // namespace app
