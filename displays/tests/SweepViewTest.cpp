/*
 * Feeds records from a fake document to single sweep views and checks which point each one writes.
 * The span and the plan give the points per second and so the number of points; UpdateData writes
 * at m_writeIndex, moves the marker there and steps on, returning to point 0 after the last. The
 * view also writes the span it really uses back to the document, so views made later from the same
 * source start with that span. Settings that shape a chart go into the source before the view is
 * made. Scaling runs through a replaceable dialog runner, which lets tests answer without a
 * window.
 */
#include "displays/SingleSweepView.h"

#include "displays/GraphTabbedView.h"
#include "displays/ScalingDialogs.h"
#include "displays/graph/Graph.h"
#include "displays/graph/QtChartsGraph.h"
#include "displays/testkit/FakeChartSource.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace displays {
namespace {

using testkit::CFakeChartSource;

class SweepView : public ::testing::Test {
protected:
    SweepView() { TestApp(); }

    std::unique_ptr<CSingleSweepView> Make(int kind)
    {
        auto view = std::make_unique<CSingleSweepView>(&source);
        // The kind has to be set before the view is used, as it selects the titles, subsets and
        // ranges.
        view->SetKind(kind, nullptr);
        return view;
    }
    // Point comes before subset here, while GetCell takes them the other way round.
    static double X(const CSingleSweepView& v, int point, int subset = 0)
    {
        return v.Graph()->GetCell(graphprop::kXData, subset, point);
    }
    static double Y(const CSingleSweepView& v, int point, int subset = 0)
    {
        return v.Graph()->GetCell(graphprop::kYData, subset, point);
    }
    // Answers the Scaling dialog with a span and then any bin number, as
    // if the edit had let it through.
    static DialogRunner Answer(int bin, unsigned span)
    {
        return [bin, span](QDialog& dialog) {
            // The cast is unchecked and holds only for commands that open a CGraphDlg, such as
            // Scaling on a sweep.
            auto& d = static_cast<CGraphDlg&>(dialog);
            // Loading has to come before the edit, or it would overwrite the span typed here.
            d.LoadControls();
            d.findChild<QLineEdit*>(QString::number(scalingid::IDC_TIME_SPAN))->setText(QString::number(span));
            const bool ok = d.OnOK();
            // OnOK takes the bin from its spin box, which is limited to the cells. Setting it
            // afterwards lets a number like 300 reach the view's own check.
            d.m_binNumber = bin;
            return ok;
        };
    }

    CFakeChartSource source;
};

TEST_F(SweepView, PointsFollowTheSpanAndTheProfileInterval)
{
    struct Case {
        const char* what;
        int span;
        int interval;
        int startCommand;
        int shortBurst;
        int rawMagnetometer;
        unsigned points;
        unsigned usedSpan;
    };
    // Points are span times rate, at least one. The rate is one per interval, four with short
    // bursts, 16 a second with start command 0, and one a second for the raw magnetometer. So 20 s
    // / 30 s rounds down to 0 and is raised to 1, and 4 / 2 * 30 = 60. A day at 16 a second would
    // be 1382400 points; the limit of 100000 leaves 100000 / 16 = 6250 s.
    const Case cases[] = {
        {"one profile every 30 s over 20 s still gives one point", 20, 30, 1, 0, 0, 1, 20},
        {"sensors only: 16 points a second", 30, 30, 0, 0, 0, 480, 30},
        {"four points a profile interval", 30, 2, 1, 1, 0, 60, 30},
        {"raw magnetometer: one point a second", 30, 10, 1, 0, 1, 30, 30},
        {"a zero interval counts as one second", 30, 0, 1, 0, 0, 30, 30},
        {"a span beyond a day is cut to a day", 200000, 1, 1, 0, 0, 86400, 86400},
        {"a span beyond the cells a subset holds is cut", 86400, 1, 0, 0, 0, 100000, 6250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets all four settings, because the source is shared and would otherwise carry
        // over those of the case before.
        source.plan.Set(planning::kProfileInterval, static_cast<uint16_t>(c.interval));
        source.plan.Set(planning::kShortBurst, c.shortBurst);
        source.plan.Set(planning::kRawMagnetometer, c.rawMagnetometer);
        source.SetStartCommand(c.startCommand);
        auto view = Make(kSweepTemperature);
        view->SetTimeSpan(c.span);
        EXPECT_EQ(view->m_points, c.points);
        EXPECT_EQ(view->m_timeSpan, c.usedSpan);
        EXPECT_EQ(source.timeSpan, static_cast<int>(c.usedSpan)) << "the document keeps the span in use";
        EXPECT_EQ(view->Graph()->GetInt(graphprop::kPoints), static_cast<int>(c.points));
        EXPECT_DOUBLE_EQ(view->Graph()->GetDouble(graphprop::kXMax), c.usedSpan);
        // point 0 at the origin, the rest not drawn until written
        EXPECT_EQ(X(*view, 0), 0.0);
        EXPECT_EQ(Y(*view, 0), 0.0);
        // With a single point the last one is also point 0, which was just checked to be zero.
        if (c.points > 1) {
            EXPECT_EQ(Y(*view, static_cast<int>(c.points) - 1), kMissingValue);
        }
    }
}

TEST_F(SweepView, ASpanReadFromTheSettingsIsCutToo)
{
    source.timeSpan = 500000;
    // Making the view is enough: the span is cut during setup, without a call to SetTimeSpan.
    auto view = Make(kSweepBattery);
    EXPECT_EQ(view->m_timeSpan, CSingleSweepView::kMaxTimeSpan);
    EXPECT_EQ(source.timeSpan, 86400);
}

TEST_F(SweepView, RecordsSweepAcrossAndWrapToPointZeroWithTheMarker)
{
    source.timeSpan = 3; // three points at one profile a second
    auto view = Make(kSweepTemperature);
    ASSERT_EQ(view->m_points, 3u);
    for (int i = 0; i < 3; ++i) {
        source.sensor.m_temperature = 10.0 + i;
        view->UpdateData(nullptr);
        EXPECT_EQ(X(*view, i), i);
        // Compared as floats, since the graph's cells need not hold the full double.
        EXPECT_FLOAT_EQ(Y(*view, i), 10.0f + i);
        EXPECT_EQ(view->Graph()->GetArray(graphprop::kMarkerLines).at(0), i);
    }
    source.sensor.m_temperature = 20.0;
    // The fourth record finds the write index back at 0. It replaces that one point and leaves
    // points 1 and 2 from the first pass.
    view->UpdateData(nullptr);
    EXPECT_FLOAT_EQ(Y(*view, 0), 20.0f);
    EXPECT_FLOAT_EQ(Y(*view, 1), 11.0f) << "the older points stay";
    EXPECT_EQ(view->Graph()->GetArray(graphprop::kMarkerLines).at(0), 0.0);
}

TEST_F(SweepView, TheMarkerLineStandsAtThePointWrittenLast)
{
    source.timeSpan = 10;
    auto view = Make(kSweepBattery);
    view->show();
    // Four records fill points 0 to 3, and at one point a second the last stands at x = 3.
    for (int i = 0; i < 4; ++i)
        view->UpdateData(view.get());
    auto* chart = dynamic_cast<CQtChartsGraph*>(view->Graph());
    ASSERT_NE(chart, nullptr);
    // Brings the chart up to date at once; the drawn markers are read right after, with no event
    // loop running.
    chart->Rebuild();
    const auto markers = chart->DrawnMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0].first);
    EXPECT_DOUBLE_EQ(markers[0].second, 3.0);
}

TEST_F(SweepView, AFrozenViewSkipsRecordsAndContinuesWhereItStopped)
{
    auto view = Make(kSweepHeading);
    view->UpdateData(nullptr);
    view->m_frozen = 1;
    source.sensor.m_heading = 123;
    view->UpdateData(nullptr);
    // The index must not move while frozen, or the sweep would show a gap after it is released.
    EXPECT_EQ(view->m_writeIndex, 1u);
    EXPECT_EQ(Y(*view, 1), kMissingValue);
    view->m_frozen = 0;
    view->UpdateData(nullptr);
    EXPECT_FLOAT_EQ(Y(*view, 1), 123.0f);
}

TEST_F(SweepView, TheScalingDialogChoosesTheCellWithinTheCells)
{
    struct Case {
        const char* what;
        int zCell;
        int bin;
        int cellIndex;
        const char* title;
    };
    // The cell index is the bin, less one without the Z-cell, limited to 0 to 19. Bin 300 gives
    // index 19 either way, but the title counts from 1 without the Z-cell and from 0 with it,
    // hence 20 and 19.
    const Case cases[] = {
        {"bin 5", 0, 5, 4, "Velocity - Cell 5"},
        {"with the Z-cell bin 0 is cell 0", 1, 0, 0, "Velocity - Cell 0"},
        {"a bin past the cells takes the last", 0, 300, 19, "Velocity - Cell 20"},
        {"with the Z-cell the last is cells - 1", 1, 300, 19, "Velocity - Cell 19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.plan.Set(planning::kZCell, c.zCell);
        auto view = Make(kSweepVelocity);
        view->m_runDialog = Answer(c.bin, 30);
        view->OnCommand(chartcmd::kScaling);
        EXPECT_EQ(view->m_cellIndex, c.cellIndex);
        EXPECT_EQ(view->Graph()->GetText(graphprop::kTitle), c.title);
    }
}

TEST_F(SweepView, FewerCellsInANewPlanKeepTheChosenCellInside)
{
    auto view = Make(kSweepAmplitude);
    view->m_cellIndex = 19;
    source.plan.Set(planning::kCells, int16_t{8});
    // A changed plan reaches an existing view through SetupChart, which has to pull index 19 back
    // to 8 - 1 = 7 before it is used on a record.
    view->SetupChart(false);
    EXPECT_EQ(view->m_cellIndex, 7);
}

TEST_F(SweepView, ACellTheRecordDidNotDecodeIsNotDrawn)
{
    auto view = Make(kSweepVelocity);
    view->m_cellIndex = 10;
    source.current.m_cellsDecoded = 5;
    view->UpdateData(nullptr);
    EXPECT_EQ(Y(*view, 0), kMissingValue);
    source.current.m_cellsDecoded = 20;
    source.current.m_cells[10].velocity[1] = 0.25;
    // This record goes to point 1: the one before drew nothing but still used up point 0, so the
    // time axis stays true.
    view->UpdateData(nullptr);
    EXPECT_FLOAT_EQ(Y(*view, 1, 1), 0.25f);
}

TEST_F(SweepView, ScalingWithSensorsOnlyKeepsTheSpanOtherwiseAtLeastFourIntervals)
{
    source.plan.Set(planning::kProfileInterval, uint16_t{10});
    auto view = Make(kSweepPressure);
    // The 5 s typed here are less than one profile interval of 10 s, so the span is raised to 4 *
    // 10 = 40.
    view->m_runDialog = Answer(1, 5);
    view->OnCommand(chartcmd::kScaling);
    EXPECT_EQ(view->m_timeSpan, 40u) << "four profile intervals at least";

    source.SetStartCommand(0);
    auto sensors = Make(kSweepPressure);
    const unsigned before = sensors->m_timeSpan;
    sensors->m_runDialog = Answer(1, 300);
    sensors->OnCommand(chartcmd::kScaling);
    // The dialog was accepted with 300, yet with start command 0 the span is left alone.
    EXPECT_EQ(sensors->m_timeSpan, before);
    EXPECT_EQ(sensors->m_pointsPerSecond, 16.0);
}

TEST_F(SweepView, CustomizationRecomputesThePoints)
{
    auto view = Make(kSweepRoll);
    // The customization dialog edits the graph itself, so the view has to take its new span from
    // the end of the x axis.
    view->Graph()->SetDouble(graphprop::kXMax, 120);
    view->OnCustomized(); // as after the dialog
    EXPECT_EQ(view->m_timeSpan, 120u);
    EXPECT_EQ(view->m_points, 120u);
    EXPECT_EQ(view->Graph()->GetInt(graphprop::kPoints), 120);
}

TEST_F(SweepView, KindsSetTheirTitlesSubsetsAndRanges)
{
    source.plan.Set(planning::kCoordinates, 0);
    auto velocity = Make(kSweepVelocity);
    EXPECT_EQ(velocity->Graph()->GetInt(graphprop::kSubsets), 3);
    EXPECT_EQ(velocity->Graph()->GetText(graphprop::kTitle), "Velocity - Cell 1");
    EXPECT_DOUBLE_EQ(velocity->Graph()->GetDouble(graphprop::kYMin), -1);

    // The plan is changed between the views because each reads it when its kind is set.
    source.plan.Set(planning::kVelOption1254, 1); // IMU on
    source.plan.Set(planning::kHeadChoice, 3);    // its east-north-up output
    auto imu = Make(kSweepVelocity);
    EXPECT_EQ(imu->Graph()->GetInt(graphprop::kSubsets), 6);

    auto analog = Make(kSweepAnalogInputs);
    EXPECT_EQ(analog->Graph()->GetText(graphprop::kYAxisLabel), "V");
    EXPECT_EQ(analog->Graph()->GetText(graphprop::kRightAxisLabel), "mg/l");
    EXPECT_DOUBLE_EQ(analog->m_right[0].max, 10);

    // The distance kind puts one of its subsets on the right axis, with a scale of its own up to
    // 255.
    auto distance = Make(kSweepDistance);
    EXPECT_EQ(distance->Graph()->GetInt(graphprop::kRightSubsets), 1);
    EXPECT_DOUBLE_EQ(distance->Graph()->GetDouble(graphprop::kRightMax), 255);
}

TEST_F(SweepView, AnalogInputsFollowTheirSourceAndScaling)
{
    // input 1 from the sensor record, scaled 0-5 V to 0-100; input 2 from the wave burst
    source.analog[0].m_engineeringMax = 100;
    source.analog[0].m_conversion = records::CAnalogInput::kNone;
    source.plan.Set(planning::kAnalogIn1, 1);
    source.plan.Set(planning::kAnalogIn2, 2);
    source.sensor.m_analogInput1 = 65535;
    // Only the last of the three samples is filled, so the value shows which sample of the burst
    // is plotted.
    source.wave.m_numberOfSamples = 3;
    source.wave.m_samples[2].analogInput = 1234;
    auto view = Make(kSweepAnalogInputs);
    EXPECT_DOUBLE_EQ(view->m_left[0].max, 5) << "the display range of input 1 without a conversion";
    view->UpdateData(nullptr);
    // The full count of 65535 stands for the top of the scale, 5 V, which maps to 100.
    EXPECT_FLOAT_EQ(Y(*view, 0, 0), 100.0f);
    EXPECT_FLOAT_EQ(Y(*view, 0, 1), 1234.0f);

    // another source keeps the point's value
    source.plan.Set(planning::kAnalogIn2, 0);
    // This is the second record, so it writes point 1. Input 2 has no source now and its cell
    // there keeps the missing value.
    view->UpdateData(nullptr);
    EXPECT_EQ(Y(*view, 1, 1), kMissingValue);

    // with a conversion the range is the converted ends of the counts
    source.analog[1].m_conversion = records::CAnalogInput::kOxygenSaturationToMgPerL;
    // Needed after a change of conversion, because the ranges were worked out when the view was
    // made. It updates both the member and the graph.
    view->UpdateAnalogScales();
    const double salinity = source.plan.Get(planning::kSalinity);
    EXPECT_DOUBLE_EQ(view->m_right[0].max, source.analog[1].Convert(65535, 20.0, salinity));
    EXPECT_DOUBLE_EQ(view->Graph()->GetDouble(graphprop::kRightMax), view->m_right[0].max);
}

TEST_F(SweepView, TheContextMenuFollowsTheDocument)
{
    auto view = Make(kSweepBattery);
    source.collecting = false;
    source.modemCall = true;
    QMenu menu;
    view->FillContextMenu(menu);
    auto action = [&](int id) { return menu.findChild<QAction*>(QString::number(id)); };
    // Stops here if the menu is incomplete, since the lookups below use their result without a
    // null check.
    ASSERT_EQ(menu.actions().size(), 8);
    EXPECT_FALSE(action(chartcmd::kClear)->isEnabled());
    EXPECT_FALSE(action(chartcmd::kFreeze)->isEnabled());
    EXPECT_FALSE(action(chartcmd::kPreserve)->isEnabled());
    EXPECT_EQ(action(chartcmd::kScaling)->text(), "Scale/Data...");
}

TEST_F(SweepView, Screenshot)
{
    source.timeSpan = 60;
    auto view = Make(kSweepVelocity);
    view->resize(640, 320);
    // 40 records at a span of 60 s leave the right third of the chart empty, so the picture shows
    // the marker and the undrawn points too.
    for (int i = 0; i < 40; ++i) {
        for (int b = 0; b < 3; ++b)
            source.current.m_cells[0].velocity[b] = 0.5 * std::sin(i / 5.0 + b);
        view->UpdateData(view.get());
    }
    EXPECT_TRUE(platform::testkit::SaveScreenshot(*view, "sweep_velocity"));
}

} // namespace
} // namespace displays
