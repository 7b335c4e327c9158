/*
 * Checks how the tabbed holders create their views and pass records and commands on to them. The
 * chart holder picks its tabs from the source when it is built, then sends sensor records, profile
 * records, freezes, clears and spans to the tabs concerned. The test holder does the same for two
 * probe views. Results are read from the views' own members, such as m_writeIndex, which counts
 * the records a sweep has taken until it wraps.
 */
#include "displays/GraphTabbedView.h"

#include "displays/ChartView.h"
#include "displays/ProbeView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "displays/testkit/FakeChartSource.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <gtest/gtest.h>

namespace displays {
namespace {

using testkit::CFakeChartSource;

class TabbedViewTest : public ::testing::Test {
protected:
    TabbedViewTest() { TestApp(); }
    CFakeChartSource source;
};

TEST_F(TabbedViewTest, TwelveTabsWithoutDistFourteenWithIt)
{
    const QStringList twelve = {"Profile",  "Vel/Dir", "Velocity", "Amplitude", "Sound speed", "Temperature",
                                "Pressure", "Battery", "Pitch",    "Roll",      "Heading",     "Analog inputs"};
    CGraphTabbedView plain(&source);
    QStringList labels;
    // Collected in tab order, so a moved tab fails as well as a missing one.
    for (int i = 0; i < plain.count(); ++i)
        labels << plain.tabText(i);
    EXPECT_EQ(labels, twelve);
    EXPECT_EQ(plain.RangeProfile(), nullptr);
    EXPECT_EQ(plain.currentIndex(), 0);
    EXPECT_EQ(plain.tabPosition(), QTabWidget::South);

    // Set before the second holder is made, because the tabs are chosen in its constructor. The
    // two extra tabs come last, so the first twelve keep their indexes.
    source.dist = true;
    CGraphTabbedView withDist(&source);
    ASSERT_EQ(withDist.count(), 14);
    EXPECT_EQ(withDist.tabText(12), "Distance");
    EXPECT_EQ(withDist.tabText(13), "Range profile");
    EXPECT_EQ(withDist.RangeProfile()->m_type, CProbeView::kRangeProfile);
}

TEST_F(TabbedViewTest, FreezeAllTwiceRestoresTheFlagsAndUnfreezesFrozenViews)
{
    source.dist = true;
    CGraphTabbedView holder(&source);
    CSingleSweepView* battery = holder.Sweep(kSweepBattery);
    // One sweep is frozen on its own beforehand, to show what Freeze All does to a flag it did not
    // set.
    battery->m_frozen = 1;
    holder.FreezeAll();
    for (CSingleSweepView* sweep : holder.Sweeps())
        EXPECT_EQ(sweep->m_frozenAll, 1);
    EXPECT_EQ(holder.RangeProfile()->m_frozenAll, 1);
    // The same call works as a switch: m_frozenAll goes from 0 to 1 and back. On the way back it
    // also clears m_frozen.
    holder.FreezeAll();
    for (CSingleSweepView* sweep : holder.Sweeps())
        EXPECT_EQ(sweep->m_frozenAll, 0);
    EXPECT_EQ(holder.RangeProfile()->m_frozenAll, 0);
    EXPECT_EQ(battery->m_frozen, 0) << "its own freeze ends with Freeze All";
}

TEST_F(TabbedViewTest, SensorRecordsFeedPressureOrTheOthersByTheStartCommand)
{
    struct Case {
        int startCommand;
        unsigned pressure, soundSpeed, analog;
    };
    // With start command 0 the sensor record feeds pressure but not sound speed or analog inputs;
    // with 1 it is the other way round. Temperature is fed in both cases and velocity in neither,
    // as it takes its values from profile records.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{1, 0, 1, 1}}) {
        SCOPED_TRACE(c.startCommand);
        source.SetStartCommand(c.startCommand);
        CGraphTabbedView holder(&source);
        // creating the holder fed each once; count from here
        for (CSingleSweepView* sweep : holder.Sweeps())
            sweep->m_writeIndex = 0;
        holder.UpdateSensorViews();
        EXPECT_EQ(holder.Sweep(kSweepPressure)->m_writeIndex, c.pressure);
        EXPECT_EQ(holder.Sweep(kSweepSoundSpeed)->m_writeIndex, c.soundSpeed);
        EXPECT_EQ(holder.Sweep(kSweepAnalogInputs)->m_writeIndex, c.analog);
        EXPECT_EQ(holder.Sweep(kSweepTemperature)->m_writeIndex, 1u);
        EXPECT_EQ(holder.Sweep(kSweepVelocity)->m_writeIndex, 0u);
    }
}

TEST_F(TabbedViewTest, TheSpanReachesEverySweepAndComesBackCut)
{
    CGraphTabbedView holder(&source);
    // The return value is the span in use after the cut, so a caller should show that and not the
    // one it asked for.
    EXPECT_EQ(holder.SetTimeSpan(120), 120);
    for (CSingleSweepView* sweep : holder.Sweeps())
        EXPECT_EQ(sweep->m_timeSpan, 120u);
    // The request goes far beyond a day, and 86400 comes back both as the result and in the
    // document.
    EXPECT_EQ(holder.SetTimeSpan(1000000), 86400);
    EXPECT_EQ(source.timeSpan, 86400);
}

TEST_F(TabbedViewTest, ClearAllEmptiesEveryTab)
{
    CGraphTabbedView holder(&source);
    // Gives the views something to lose; without it the zero index below would prove little.
    holder.UpdateProfileViews();
    holder.ClearAll();
    EXPECT_EQ(holder.Sweep(kSweepVelocity)->m_writeIndex, 0u);
    // A cleared first point may be either missing or at the origin, and both count as empty.
    EXPECT_TRUE(holder.Profile()->Graph(0)->GetCell(graphprop::kXData, 0, 0) == kMissingValue ||
                holder.Profile()->Graph(0)->GetCell(graphprop::kXData, 0, 0) == 0.0);
}

TEST_F(TabbedViewTest, TheTestHolderFeedsBothProbes)
{
    std::vector<uint8_t> record(6148, 0);
    record[0] = 0xA5;
    record[1] = 3;
    // The size word goes in low byte first: 3074 is 0x0C02, so the bytes are 2 and 12. It covers
    // the whole record, 3074 * 2 = 6148 bytes.
    record[2] = 3074 & 0xFF;
    record[3] = 3074 >> 8;
    source.probeRecord = record;
    CTestTabbedView holder(&source);
    ASSERT_EQ(holder.count(), 2);
    EXPECT_EQ(holder.tabText(0), "Sine/Cosine");
    EXPECT_EQ(holder.tabText(1), "Amplitude");
    holder.UpdateProbeViews();
    // The samples are all zero and still count: the number of points follows from the size alone,
    // (6148 - 4) / 6 = 1024.
    EXPECT_EQ(holder.SineCosine()->m_points, 1024);
    EXPECT_EQ(holder.Amplitude()->m_points, 1024);
}

TEST_F(TabbedViewTest, Screenshots)
{
    source.dist = true;
    CGraphTabbedView charts(&source);
    charts.resize(900, 360);
    // Tab 2 is Velocity, the one whose values the loop changes, rising from 0 to 0.38.
    charts.setCurrentIndex(2);
    for (int i = 0; i < 20; ++i) {
        source.current.m_cells[0].velocity[0] = 0.02 * i;
        charts.UpdateProfileViews();
    }
    EXPECT_TRUE(platform::testkit::SaveScreenshot(charts, "holder_charts"));
    CTestTabbedView probes(&source);
    probes.resize(900, 360);
    EXPECT_TRUE(platform::testkit::SaveScreenshot(probes, "holder_probes"));
}

} // namespace
} // namespace displays
