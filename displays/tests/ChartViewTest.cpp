/*
 * Checks the chart view from plan and record through to the values its graphs hold. A test adjusts
 * the fake source, builds a view of one kind, and calls UpdateData when the record's values
 * matter; it then reads axis limits and cells back from the graphs. The scaling test replaces the
 * running of the dialog with a function, so no window waits for a user. The last test saves
 * pictures of both kinds.
 */
#include "displays/ChartView.h"

#include "displays/ScalingDialogs.h"
#include "displays/graph/Graph.h"
#include "displays/testkit/FakeChartSource.h"
#include "instrument/BeamGeometry.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>

namespace displays {
namespace {

using testkit::CFakeChartSource;

class ChartViewTest : public ::testing::Test {
protected:
    // TestApp comes first because Qt widgets need the application object. BeamAngle is a global
    // shared by the whole process, so it is set for each test; the expected distances below hold
    // only for 25 degrees.
    ChartViewTest()
    {
        TestApp();
        instrument::BeamAngle = 25.0;
    }
    // The view keeps a pointer to the fixture's source, which outlives it because the view is
    // local to a test body. Settings in the plan are made before this call, record values may
    // follow it.
    std::unique_ptr<CChartView> Make(int kind)
    {
        auto view = std::make_unique<CChartView>(&source);
        view->SetKind(kind, nullptr);
        return view;
    }
    CFakeChartSource source;
};

TEST_F(ChartViewTest, TheDistanceAxisFollowsCellsBlankingAndBeamAngle)
{
    auto view = Make(CChartView::kProfile);
    // cos 25° is 0.9063, so a cell of 0.5 gives 0.4532, kept to three decimals as 0.453. The
    // blanking of 50 gives the same figure as 50 / 100 × cos 25°.
    EXPECT_DOUBLE_EQ(view->m_cellStep, 0.453);
    EXPECT_DOUBLE_EQ(view->m_firstCellOffset, 0.453);
    for (int g = 0; g < CChartView::kGraphs; ++g) {
        EXPECT_DOUBLE_EQ(view->Graph(g)->GetDouble(graphprop::kYMin), 0);
        // Offset plus 21 steps: 0.453 + 21 × 0.453 = 9.966. The last of the 20 cells lies at
        // 9.513, so the axis ends one step beyond it.
        EXPECT_NEAR(view->Graph(g)->GetDouble(graphprop::kYMax), 9.966, 1e-12);
        EXPECT_EQ(view->Graph(g)->GetInt(graphprop::kPoints), 20);
    }
    // The first cell lies one step past the blanking: 0.453 + 0.453.
    EXPECT_NEAR(view->CellDistance(0), 0.906, 1e-12);
}

TEST_F(ChartViewTest, TheZCellSitsAtZero)
{
    source.plan.Set(planning::kZCell, 1);
    auto view = Make(CChartView::kProfile);
    source.current.m_cells[0].velocity[0] = 0.1;
    view->UpdateData();
    EXPECT_EQ(view->Graph(0)->GetCell(graphprop::kYData, 0, 0), 0.0);
    // With the extra cell at index 0, the distance that index 0 had without it, 0.906, moves to
    // index 1. EXPECT_FLOAT_EQ compares in single precision.
    EXPECT_FLOAT_EQ(view->Graph(0)->GetCell(graphprop::kYData, 0, 1), 0.906f);
    EXPECT_FLOAT_EQ(view->Graph(0)->GetCell(graphprop::kXData, 0, 0), 0.1f);
}

TEST_F(ChartViewTest, SpeedAndDirectionByCoordinateSystem)
{
    struct Case {
        const char* what;
        int coordinates;
        double east, north;
        double speed, direction;
    };
    // Speed is the length of the (east, north) vector and direction its angle clockwise from
    // north, in 0 to 360. For -0.3 and -0.4 the speed is 0.5 and the angle 180 + atan(0.3 / 0.4) =
    // 216.87. Beam components have no east or north, hence the zeros.
    const Case cases[] = {
        {"east", 0, 1.0, 0.0, 1.0, 90.0},
        {"south-west", 0, -0.3, -0.4, 0.5, 216.8698976},
        {"still water has direction 0", 0, 0.0, 0.0, 0.0, 0.0},
        {"XYZ like ENU", 1, 0.0, 2.0, 2.0, 0.0},
        {"beam coordinates show 0", 2, 1.0, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.plan.Set(planning::kCoordinates, c.coordinates);
        auto view = Make(CChartView::kSpeedDirection);
        source.current.m_cells[3].velocity[0] = c.east;
        source.current.m_cells[3].velocity[1] = c.north;
        view->UpdateData();
        EXPECT_NEAR(view->Graph(0)->GetCell(graphprop::kXData, 0, 3), c.speed, 1e-6);
        EXPECT_NEAR(view->Graph(1)->GetCell(graphprop::kXData, 0, 3), c.direction, 1e-4);
    }
}

TEST_F(ChartViewTest, CellsTheRecordDidNotDecodeAreNotDrawn)
{
    auto view = Make(CChartView::kProfile);
    // Lowered after the view was built, so UpdateData has to read the count afresh. Index 3 is the
    // last of four decoded cells, index 4 the first missing one.
    source.current.m_cellsDecoded = 4;
    view->UpdateData();
    EXPECT_NE(view->Graph(1)->GetCell(graphprop::kXData, 0, 3), kMissingValue);
    EXPECT_EQ(view->Graph(1)->GetCell(graphprop::kXData, 0, 4), kMissingValue);
}

TEST_F(ChartViewTest, ScalingTakesTheDialogsRangeForTheClickedGraph)
{
    auto view = Make(CChartView::kProfile);
    source.historyTimeSpan = 0; // out of the dialog's range, yet the hidden field must not block OK
    // The index of the graph is its id less kFirstGraphId, so this click means graph 1 and
    // m_scales[1].
    view->m_clickedGraph = CChartView::kFirstGraphId + 1;
    bool accepted = false;
    // Takes the place of the modal run: it fills in the fields and presses OK. The cast relies on
    // kScaling opening a CPolarDlg, and the fields are found by object name, which is the control
    // id as decimal text.
    view->m_runDialog = [&](QDialog& dialog) {
        auto& d = static_cast<CPolarDlg&>(dialog);
        d.LoadControls();
        d.findChild<QLineEdit*>(QString::number(scalingid::IDC_POLAR_MAX))->setText("100");
        d.findChild<QLineEdit*>(QString::number(scalingid::IDC_POLAR_MIN))->setText("10");
        accepted = d.OnOK();
        return accepted;
    };
    view->OnCommand(chartcmd::kScaling);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(view->m_scales[1].min, 10);
    EXPECT_EQ(view->m_scales[1].max, 100);
    EXPECT_DOUBLE_EQ(view->Graph(1)->GetDouble(graphprop::kXMax), 100);
    EXPECT_EQ(view->m_scales[0].max, 2) << "the other graph keeps its range";
}

TEST_F(ChartViewTest, Screenshots)
{
    source.plan.Set(planning::kCoordinates, 0);
    for (int j = 0; j < 20; ++j)
        for (int b = 0; b < 3; ++b) {
            // One sine per beam, shifted by b radians so that the three curves can be told apart,
            // within ±0.8.
            source.current.m_cells[static_cast<size_t>(j)].velocity[static_cast<size_t>(b)] =
                0.8 * std::sin(j / 4.0 + b);
            // Falls with distance from 200 to 200 - 8 × 19 = 48 for beam 0. It stays positive for
            // all cells, so the cast to uint16_t cannot wrap.
            source.current.m_cells[static_cast<size_t>(j)].amplitude[static_cast<size_t>(b)] =
                static_cast<uint16_t>(200 - 8 * j + 5 * b);
        }
    for (int kind : {CChartView::kProfile, CChartView::kSpeedDirection}) {
        auto view = Make(kind);
        view->resize(800, 320);
        view->UpdateData();
        view->Redraw();
        EXPECT_TRUE(platform::testkit::SaveScreenshot(*view, kind == 0 ? "chart_profile" : "chart_vel_dir"));
    }
}

} // namespace
} // namespace displays
