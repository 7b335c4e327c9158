/*
 * Checks what the user sees of axis ranges, table fonts and status panes in a running program
 * whose frame is shown at a set size. The helpers find the profile chart, read the drawn axis
 * range from the chart's object tree, and work the Scaling dialog as a user would. Each test makes
 * its choice through a command or a setter and then reads the finished widgets, not just the
 * stored settings. Dialog handlers are registered before the command that opens the dialog,
 * because that command waits for it to close.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "displays/ChartCommands.h"
#include "displays/ChartView.h"
#include "displays/DataListView.h"
#include "displays/DataScrollView.h"
#include "displays/DataTabbedView.h"
#include "displays/GraphTabbedView.h"
#include "displays/ScalingDialogs.h"
#include "displays/graph/Graph.h"
#include "platform/qt/QtFont.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using displays::CChartView;
using displays::CPolarDlg;

// The helpers are static and hold nothing between calls; each gets the frame or chart it works on.
class DisplayLayout : public app::testkit::AppTest {
protected:
    // Searches the whole widget tree and gives the first profile chart, or null when there is
    // none, which the caller must check.
    static CChartView* ProfileChart(app::CMainFrame& frame)
    {
        for (CChartView* chart : frame.findChildren<CChartView*>())
            if (chart->m_kind == CChartView::kProfile)
                return chart;
        return nullptr;
    }
    // The range the chart draws along the graph's value axis, read from the
    // axis object's properties (the chart module is the adapter's alone).
    static std::pair<double, double> ValueAxis(CChartView& chart, int graph)
    {
        // Goes from the graph's widget to its scene, from there to the chart item and on to its
        // axes. Classes are matched by name, so no chart header is needed, and only a horizontal
        // value axis is accepted.
        for (QGraphicsView* view : chart.Graph(graph)->Widget()->findChildren<QGraphicsView*>())
            for (QGraphicsItem* item : view->scene()->items())
                if (QGraphicsObject* object = item->toGraphicsObject(); object && object->inherits("QChart"))
                    for (QObject* axis : object->findChildren<QObject*>())
                        if (axis->inherits("QValueAxis") && axis->property("orientation").toInt() == Qt::Horizontal)
                            return {axis->property("min").toDouble(), axis->property("max").toDouble()};
        // Marks the test as failed but lets it go on; the caller then gets the range 0 to 0.
        ADD_FAILURE() << "no value axis";
        return {};
    }
    // The user's choice in the chart's Scaling dialog: a range, or Auto.
    static void Scale(CChartView& chart, bool automatic, const char* min = "", const char* max = "")
    {
        // Runs later, while OnCommand waits for the dialog, so the arguments are captured by
        // value. The min and max pointers must stay valid until then, as string literals do.
        WhenShown<CPolarDlg>([=](CPolarDlg& dialog) {
            auto* box = Control<QCheckBox>(dialog, displays::scalingid::IDC_AUTO);
            // A click toggles the box, so it is made only when the state differs; clicking
            // regardless would turn a wanted Auto off.
            if (box->isChecked() != automatic)
                box->click();
            if (!automatic) {
                Control<QLineEdit>(dialog, displays::scalingid::IDC_POLAR_MIN)->setText(min);
                Control<QLineEdit>(dialog, displays::scalingid::IDC_POLAR_MAX)->setText(max);
            }
            // Control 1 is OK, the usual IDOK of Windows dialogs.
            Control<QPushButton>(dialog, 1)->click();
        });
        // The command has no graph argument, so the graph to scale is named beforehand, as if the
        // user had clicked it.
        chart.m_clickedGraph = CChartView::kFirstGraphId;
        chart.OnCommand(displays::chartcmd::kScaling);
    }
};

TEST_F(DisplayLayout, AutoInTheProfileScalingFollowsTheDataAfterAManualRange)
{
    app::CDeployApp& program = Start();
    program.Frame().resize(1024, 720);
    program.Frame().show();
    CChartView* chart = ProfileChart(program.Frame());
    ASSERT_NE(chart, nullptr);

    // A manual range comes first, so that Auto has something to undo: if it had no effect, the
    // axis would still read 10 to 100.
    Scale(*chart, false, "10", "100");
    EXPECT_EQ(ValueAxis(*chart, 0), std::make_pair(10.0, 100.0));
    Scale(*chart, true);
    EXPECT_EQ(chart->m_scales[0].automatic, 1);
    // no profile has come yet: the data's range is the empty chart's own
    EXPECT_EQ(ValueAxis(*chart, 0), std::make_pair(0.0, 1.0));
    platform::testkit::SaveScreenshot(*chart, "profile-chart-auto");
}

TEST_F(DisplayLayout, TheFormatFontReachesEveryTableAsItsTabComesForward)
{
    app::CDeployApp& program = Start();
    app::CMainFrame& frame = program.Frame();
    frame.resize(1024, 720);
    frame.show();
    displays::CDataTabbedView& tables = *frame.UpperHolder();
    QFont chosen = tables.font();
    // Seven points above the present size, so the chosen font is sure to differ from the one in
    // use.
    chosen.setPointSize(chosen.pointSize() + 7);
    WhenShown<QFontDialog>([&](QFontDialog& dialog) {
        dialog.setCurrentFont(chosen);
        dialog.accept();
    });
    // Copied before the command runs, as the widget's font may change with it.
    const QFont before = tables.widget(1)->font();
    ASSERT_TRUE(frame.Commands().Execute(resources::cmd::kViewFormat));
    const std::optional<QFont> stored = platform::ToQFont(program.Document().m_settings.m_tabFont);
    // The conversion may yield no font, so this must hold before the value is used.
    ASSERT_TRUE(stored.has_value());
    // Guards the loop below, which would prove nothing if the stored size equalled the old one.
    EXPECT_NE(stored->pixelSize(), before.pixelSize());
    for (int tab = 0; tab < tables.count(); ++tab) {
        // Each view is looked at only after its tab has come forward, since that is when the font
        // has to reach it.
        tables.setCurrentIndex(tab);
        QWidget* view = tables.widget(tab);
        // Scrolling tables keep their font in ViewFont; any other tab is asked for its ordinary
        // widget font. The cast gives null for those, which selects the second branch.
        const QFont shown = qobject_cast<displays::CDataScrollView*>(view)
                                ? qobject_cast<displays::CDataScrollView*>(view)->ViewFont()
                                : view->font();
        EXPECT_EQ(shown.pixelSize(), stored->pixelSize()) << tables.tabText(tab).toStdString();
        EXPECT_EQ(shown.family(), stored->family()) << tables.tabText(tab).toStdString();
        platform::testkit::SaveScreenshot(frame, "table-font-" + tables.tabText(tab));
    }
}

TEST_F(DisplayLayout, ALongPathInTheFirstPaneLeavesThePanesSideBySide)
{
    app::CDeployApp& program = Start();
    app::CMainFrame& frame = program.Frame();
    frame.resize(1024, 720);
    frame.show();
    // Far too long for its pane at this window width, so the layout has to hold the pane back
    // rather than let it push the others out.
    const std::string path = "/home/observer/deployments/2026/north-shelf/mooring-b/recordings/" +
                             std::string(60, 'x') + "/NSB_2026_12_19_ADCP_long_record_name.qvf";
    frame.SetStatusText(1, path);
    frame.SetStatusText(3, "/dev/pts/12 - 115200 - 1s");
    // Qt lays the bar out while handling events, so the geometry read before this could still be
    // the old one.
    QApplication::processEvents();
    // The complete path must stay available from the frame, however little of it the pane can
    // show.
    EXPECT_EQ(frame.StatusText(1).toStdString(), path);
    const QRect bar = frame.statusBar()->rect();
    for (int pane = 1; pane < app::CMainFrame::kPaneCount; ++pane) {
        const QRect here = frame.StatusPane(pane)->geometry();
        EXPECT_TRUE(bar.contains(here)) << pane;
        if (pane + 1 < app::CMainFrame::kPaneCount) {
            // QRect's right edge is left + width - 1, so a pane at 0 with width 100 ends at 99 and
            // its neighbour may start at 100. Sharing even one pixel column fails.
            EXPECT_LT(here.right(), frame.StatusPane(pane + 1)->geometry().left()) << pane;
        }
    }
    // These two must show their text in full, so the inner width is measured against the text's
    // width. The first pane is left out because its path cannot fit.
    for (int pane : {2, 3}) {
        QLabel* label = frame.StatusPane(pane);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << pane;
    }
    platform::testkit::SaveScreenshot(frame, "status-panes-long-path");
}

} // namespace
