/*
 * Drives the chart widget as its owners and users do: properties and cells are set, Reinitialize
 * applies the scales, Rebuild or the widget's own refresh draws, and the tests read back the drawn
 * lines, the shown ranges or the pixels. The fixture opens a small graph of 50 points. Most of the
 * picture tests use an hour of dense samples instead, to check that cut lines look like uncut ones
 * while zoom, automatic scales and export still see the full data. Events are processed before the
 * pixels are compared, since the layout has to settle first. The last test covers the recording
 * fake of the same interface.
 */
#include "displays/graph/QtChartsGraph.h"
#include "displays/graph/GraphColor.h"
#include "displays/testkit/RecordingGraph.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace displays {
namespace {

using namespace graphprop;

// Two subsets of the given points, red and green, with manual scales
// from 0 to xMax and from -1 to 1.
void SetUpTwoBeams(CQtChartsGraph& graph, int points, double xMax)
{
    // Only properties are set here; the caller still has to write the cells and call Reinitialize
    // for the scales to take effect.
    graph.SetText(kTitle, "Velocity - Cell 1");
    graph.SetInt(kSubsets, 2);
    graph.SetInt(kPoints, points);
    // Property arrays hold doubles, which represent every 32-bit colour exactly.
    graph.SetArray(kSubsetColors, {double(0xFF0000FFu), double(0xFF00FF00u)});
    graph.SetArray(kMissingY, {kMissingValue});
    graph.SetInt(kXScale, kScaleManual);
    graph.SetDouble(kXMin, 0);
    graph.SetDouble(kXMax, xMax);
    graph.SetInt(kYScale, kScaleManual);
    graph.SetDouble(kYMin, -1);
    graph.SetDouble(kYMax, 1);
}

// A rubber band drawn with the left button, from one point of the plot to another.
void DragZoom(CQtChartsGraph& graph, QPoint from, QPoint to)
{
    auto* view = graph.findChild<QGraphicsView*>();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(view, nullptr);
    // A graphics view gets its mouse events on the viewport, so the positions are in the
    // viewport's coordinates.
    QWidget* area = view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    // A move has no button of its own, only the held one in the state; the release names the left
    // button but no longer holds it.
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    // sendEvent delivers at once, so a caller can look at the zoom as soon as this returns.
    QApplication::sendEvent(area, &press);
    QApplication::sendEvent(area, &move);
    QApplication::sendEvent(area, &release);
}

// A graph of two subsets and 50 points, shown at 640 x 400, with manual scales.
class Charting : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        graph.resize(640, 400);
        // The last of the 50 points lies at X = 49, so the scale ends exactly on it.
        SetUpTwoBeams(graph, 50, 49);
        graph.SetText(kSubtitle, "              Pressure: 1.000 dbar||");
        graph.SetText(kXAxisLabel, "Time (s)");
        graph.SetText(kYAxisLabel, "m/s");
        graph.SetElementText(kSubsetLabels, 0, "Beam 1");
        graph.SetElementText(kSubsetLabels, 1, "Beam 2");
        for (int p = 0; p < 50; ++p) {
            graph.SetCell(kXData, 0, p, p);
            graph.SetCell(kYData, 0, p, 0.8 * std::sin(p * 0.2));
            graph.SetCell(kXData, 1, p, p);
            // Points 20 to 24 are missing in the second subset, which leaves one line of 20 points
            // and one of 25.
            graph.SetCell(kYData, 1, p, p >= 20 && p < 25 ? kMissingValue : -0.5);
        }
        graph.Reinitialize();
        graph.Rebuild();
        graph.show();
        QApplication::processEvents();
    }

    // Members are built in the order they are declared and a QWidget needs an application, so this
    // must stay above graph.
    QApplication& app = TestApp(); // before any widget
    // 300 is the id the graph reports on a right click and carries as its object name.
    CQtChartsGraph graph{nullptr, 300};

    void Shoot(const char* name)
    {
        QApplication::processEvents(); // the chart lays itself out first
        platform::testkit::SaveScreenshot(graph, name);
    }
};

TEST_F(Charting, MissingCellsAreNotDrawn)
{
    int pieces = 0;
    for (const auto& line : graph.DrawnLines()) {
        if (line.subset != 1)
            continue;
        ++pieces;
        for (const QPointF& p : line.points)
            EXPECT_NE(p.y(), kMissingValue);
    }
    EXPECT_EQ(pieces, 2); // one line piece on each side of the gap
    Shoot("GraphAdapter");
}

TEST_F(Charting, ColoursAreRedInTheLowByte)
{
    struct Case {
        uint32_t reference;
        QColor colour;
    };
    const Case cases[] = {
        {0xFF0000FF, Qt::red}, {0xFF00FF00, Qt::green}, {0xFFFF0000, Qt::blue}, {0xFFFFFFFF, Qt::white}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorFromReference(c.reference), c.colour) << std::hex << c.reference;

    // and the first subset is drawn in red
    const QImage image = graph.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits allow for slightly different shades but leave out white and the green of
            // the other subset.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 50);
}

TEST_F(Charting, UndoZoomRestoresTheRangesTheViewsSet)
{
    bool zoomed = false;
    graph.onZoomed = [&] { zoomed = true; };
    // The drag covers a third to a half of the widget both ways, so the zoom keeps a part well
    // inside the full range.
    DragZoom(graph, QPoint(graph.width() / 3, graph.height() / 3), QPoint(graph.width() / 2, graph.height() / 2));
    EXPECT_TRUE(zoomed);
    // The bounds are loose, because where the plot lies in the widget depends on its labels and
    // margins.
    EXPECT_GT(graph.ShownXRange().first, 0.5);
    EXPECT_LT(graph.ShownXRange().second, 48.5);

    graph.UndoZoom();
    // Exact equality is asked for, so ranges worked back from pixels with rounding would fail.
    EXPECT_EQ(graph.ShownXRange(), std::make_pair(0.0, 49.0));
    EXPECT_EQ(graph.ShownYRange(), std::make_pair(-1.0, 1.0));

    // a visible range narrows the scale
    graph.SetDouble(kVisibleYMin, -0.5);
    graph.SetDouble(kVisibleYMax, 0.5);
    graph.Reinitialize();
    EXPECT_EQ(graph.ShownYRange(), std::make_pair(-0.5, 0.5));
}

TEST_F(Charting, ARightClickAsksTheOwnerForItsMenu)
{
    int clickedId = 0;
    graph.onRightClick = [&](int id) { clickedId = id; };
    auto* view = graph.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    // Qt's chart view zooms out on a right click while its rubber band is on, so the range is
    // compared to show that the click did not get that far.
    const auto before = graph.ShownXRange();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(clickedId, 300);
    EXPECT_EQ(graph.ShownXRange(), before) << "no zoom out";
    EXPECT_EQ(graph.objectName(), "300");
}

TEST_F(Charting, TheRefreshDrawsWhatChangedOnlyWhileShown)
{
    // Gives 0 when the second subset has no line, which matches neither of the values looked for
    // below.
    auto firstY = [this] {
        for (const auto& line : graph.DrawnLines())
            if (line.subset == 1 && !line.points.empty())
                return line.points.front().y();
        return 0.0;
    };
    // No Rebuild follows, so the write can only be drawn by the timed refresh.
    graph.SetCell(kYData, 1, 0, 0.25);
    graph.hide();
    // Three periods are long enough for a refresh to have drawn the new value if hiding did not
    // hold it back.
    QTest::qWait(3 * CQtChartsGraph::kRefreshMs);
    EXPECT_EQ(firstY(), -0.5) << "a hidden graph costs nothing";
    graph.show();
    // The change made before hiding is still waiting and must appear now. The long limit keeps a
    // slow machine from failing the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstY() == 0.25; }, 5000));
}

TEST_F(Charting, PreservingDrawsKeepABoundedNumberOfTraces)
{
    // Point 10 moves each round, so the traces differ. Four draws more than the limit must not
    // lift the count above it.
    for (int k = 0; k < CQtChartsGraph::kMaxLayers + 4; ++k) {
        graph.SetCell(kYData, 0, 10, 0.1 * k);
        graph.DrawPoints(0, 50);
    }
    EXPECT_EQ(graph.LayerCount(), CQtChartsGraph::kMaxLayers);
    graph.Rebuild();
    Shoot("GraphAdapterPreserved");
}

TEST_F(Charting, SerialDatesOnTheTimeAxis)
{
    const double start = SerialDate(1, 1, 100, 0, 0, 0);
    // A serial date counts days, so p / 86400 puts the samples one second apart.
    for (int p = 0; p < 50; ++p)
        for (int s = 0; s < 2; ++s)
            graph.SetCell(kXDateData, s, p, start + p / 86400.0);
    graph.SetDouble(kXMin, start);
    graph.SetDouble(kXMax, start + 60 / 86400.0);
    graph.Reinitialize();
    graph.Rebuild();
    // A billionth of a day is less than a tenth of a millisecond.
    EXPECT_NEAR(graph.ShownXRange().first, 36526.0, 1e-9);
    EXPECT_NEAR(graph.ShownXRange().second, 36526.0 + 60 / 86400.0, 1e-9);
    Shoot("GraphAdapterTime");
}

TEST(ChartPicture, TimeLabelsOfANarrowPlotShowWhole)
{
    TestApp();
    // A new graph for each width, so that no layout is carried over from the one before.
    for (int width : {260, 420, 900}) {
        CQtChartsGraph graph(nullptr, 1);
        const double start = SerialDate(12, 19, 126, 16, 30, 0);
        graph.SetInt(kSubsets, 1);
        graph.SetInt(kPoints, 60);
        for (int p = 0; p < 60; ++p)
            graph.SetCell(kXDateData, 0, p, start + p / 86400.0);
        graph.SetDouble(kXMin, start);
        graph.SetDouble(kXMax, start + 60 / 86400.0);
        graph.Reinitialize();
        graph.Rebuild();
        // The size is set after the lines are built, so the axis has to adapt its ticks to the
        // plot it ends up with.
        graph.resize(width, 300);
        graph.show();
        QApplication::processEvents();
        // the chart module is the adapter's alone: its objects are read by their properties
        QObject *chart = nullptr, *dates = nullptr;
        // toGraphicsObject gives null for items that are not QObjects, and those are skipped.
        for (QGraphicsItem* item : graph.findChild<QGraphicsView*>()->scene()->items())
            if (QGraphicsObject* object = item->toGraphicsObject(); object && object->inherits("QChart"))
                chart = object;
        ASSERT_NE(chart, nullptr) << width;
        // Only a visible date axis counts, as the chart may hold others that are not shown.
        for (QObject* axis : chart->findChildren<QObject*>())
            if (axis->inherits("QDateTimeAxis") && axis->property("visible").toBool())
                dates = axis;
        ASSERT_NE(dates, nullptr) << width;
        // Ticks stand at both ends, so n ticks make n - 1 intervals: five ticks on a plot 200
        // pixels wide leave 50 pixels for each label.
        const double spacing =
            chart->property("plotArea").toRectF().width() / (dates->property("tickCount").toInt() - 1);
        EXPECT_GE(spacing, QFontMetrics(dates->property("labelsFont").value<QFont>()).horizontalAdvance("16:30:00"))
            << width;
        if (width == 260)
            platform::testkit::SaveScreenshot(graph, "GraphAdapterNarrowTime");
    }
}

TEST_F(Charting, TheLastSubsetsMayTakeTheRightAxis)
{
    // Counted from the end, one of two subsets is subset 1; subset 0 stays on the left axis, whose
    // range must not move.
    graph.SetInt(kRightSubsets, 1);
    graph.SetInt(kRightScale, kScaleManual);
    graph.SetDouble(kRightMin, 0);
    graph.SetDouble(kRightMax, 256);
    graph.Reinitialize();
    for (const auto& line : graph.DrawnLines())
        EXPECT_EQ(line.right, line.subset == 1);
    EXPECT_EQ(graph.RightRange(), std::make_pair(0.0, 256.0));
    EXPECT_EQ(graph.ShownYRange(), std::make_pair(-1.0, 1.0));
    Shoot("GraphAdapterRightAxis");
    // Taking the count back to 0 must return the subset to the left axis.
    graph.SetInt(kRightSubsets, 0);
    graph.Reinitialize();
    for (const auto& line : graph.DrawnLines())
        EXPECT_FALSE(line.right);
}

TEST_F(Charting, ExportsThePictureAndTheDrawnCells)
{
    // The folder and the files exported into it are deleted when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(graph.ExportPng(dir.filePath("chart.png")));
    EXPECT_FALSE(QImage(dir.filePath("chart.png")).isNull());
    ASSERT_TRUE(graph.ExportCsv(dir.filePath("chart.csv")));
    QFile csv(dir.filePath("chart.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the CR LF row ends are still there to split
    // at. The last row has one too, and the empty part behind it is dropped.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.front(), "Subset;Point;X;Y");
    EXPECT_EQ(lines.size(), 1 + 50 + 45); // the five missing cells are left out
    // Rows go subset by subset, so the last one is point 49 of subset 1.
    EXPECT_EQ(lines.back(), "1;49;49;-0.5");
}

// An hour of two beams at 16 points a second on a sweep 1200 pixels wide,
// with noise, a spike on the first beam and a minute's gap on the second.
void FillHourSweep(CQtChartsGraph& graph)
{
    constexpr int kHour = 3600 * 16;
    graph.resize(1200, 500);
    SetUpTwoBeams(graph, kHour, 3600);
    // The seed is fixed and local, so each graph filled here gets the same noise. The comparison
    // of two pictures depends on that.
    uint32_t noise = 12345;
    auto jitter = [&noise] {
        // Unsigned arithmetic wraps around at 32 bits, and the generator relies on it.
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits become a fraction from 0 up to but not including 1, which is then
        // moved and scaled to lie between -0.05 and 0.05.
        return (static_cast<double>(noise >> 8) / double(1 << 24) - 0.5) * 0.1;
    };
    for (int p = 0; p < kHour; ++p)
        for (int s = 0; s < 2; ++s) {
            // 960 samples, from 1250 to 1310 seconds.
            const bool gap = s == 1 && p >= 20000 && p < 20000 + 60 * 16;
            // The sine gives 0.5 * sin(20), about 0.46, at point 40000, so the spike reaches about
            // 1.36 and leaves the manual scale, which ends at 1.
            const double spike = s == 0 && p == 40000 ? 0.9 : 0.0;
            graph.SetCell(kXData, s, p, p / 16.0);
            graph.SetCell(kYData, s, p, gap ? kMissingValue : 0.5 * std::sin(p * 0.0005 + 2 * s) + jitter() + spike);
        }
    // Nothing is rebuilt here: callers first process events, so that the plot has its final width.
    graph.Reinitialize();
    graph.show();
}

size_t DrawnPoints(const CQtChartsGraph& graph)
{
    size_t points = 0;
    for (const auto& line : graph.DrawnLines())
        points += line.points.size();
    return points;
}

// How two pictures of the same size differ: pixels in all, pixels of the
// lines' colours in the first, and differing pixels with no pixel of the
// same colour next to them in the other picture. The differing pixels are
// left black on white in the artefacts under the given name.
struct PictureDifference {
    int differing = 0;
    int linePixels = 0;
    int stray = 0;
};

// Both pictures must have the same size, as b is read at the coordinates of a without a check.
PictureDifference Compare(const QImage& a, const QImage& b, const std::vector<QRgb>& lineColours, const char* name)
{
    PictureDifference d;
    // Looks at the pixel itself and its eight neighbours, leaving out those beyond the border.
    auto nearSame = [](const QImage& image, int x, int y, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < image.width() && v < image.height() && image.pixel(u, v) == colour)
                    return true;
            }
        return false;
    };
    QImage diff(a.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Counted before the comparison, so line pixels on which both pictures agree are
            // included.
            d.linePixels += std::count(lineColours.begin(), lineColours.end(), a.pixel(x, y)) > 0;
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++d.differing;
            diff.setPixel(x, y, qRgb(0, 0, 0));
            // Checked both ways: a pixel missing from b is found by the colour in a, one added in
            // b by the colour in b. A pen edge moved by one pixel passes, since both colours are
            // found next to it.
            d.stray += !nearSame(b, x, y, a.pixel(x, y)) || !nearSame(a, x, y, b.pixel(x, y));
        }
    // An environment variable may name the folder; without it a folder under the system's
    // temporary one is used.
    const char* folder = std::getenv("QUORVEL_ARTEFACTS");
    diff.save(QDir(folder ? folder : QDir::temp().filePath("quorvel-artefacts")).filePath(QString(name) + ".png"));
    return d;
}

TEST(ChartPicture, LinesCutToThePixelColumnsDrawWhatEveryPointDraws)
{
    TestApp();
    CQtChartsGraph every(nullptr, 100), cut(nullptr, 101);
    every.SetCutting(false);
    FillHourSweep(every);
    FillHourSweep(cut);
    QApplication::processEvents(); // both lay themselves out and push their lines
    // Rebuilt once the layout is done, because the pixel columns follow from the width of the
    // plot.
    every.Rebuild();
    cut.Rebuild();
    // That is 115200 - 960 = 114240 points uncut, against fewer than 9600 in the cut graph.
    EXPECT_EQ(DrawnPoints(every), 2u * 57600 - 60 * 16);
    EXPECT_LT(DrawnPoints(cut), 2u * 4 * 1200) << "at most four points a pixel column";
    platform::testkit::SaveScreenshot(every, "ChartHourEveryPoint");
    platform::testkit::SaveScreenshot(cut, "ChartHourCut");

    // The pen is two pixels wide and drawn without antialiasing: where the
    // cut line takes a slightly different course inside a pixel column, the
    // edge pixel of the pen may fall one pixel over. Every other pixel is the same.
    const std::vector<QRgb> lines = {qRgb(255, 0, 0), qRgb(0, 255, 0)};
    auto expectAlike = [&](const char* name) {
        // One common format, so that pixels can be compared as plain numbers.
        const QImage a = every.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = cut.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        const PictureDifference d = Compare(a, b, lines, name);
        EXPECT_EQ(d.stray, 0) << name << ": " << d.differing << " pixels differ";
        // An integer division: with 20000 line pixels, fewer than 200 may differ.
        EXPECT_LT(d.differing, d.linePixels / 100) << name << ": of " << d.linePixels << " pixels of the lines";
        std::printf("%s: %d pixels differ, of %d of the lines\n", name, d.differing, d.linePixels);
    };
    expectAlike("ChartHourDifference");

    // twenty seconds more of the sweep, a spike and a gap among them, refreshed as they come
    for (int p = 30000; p < 30000 + 20 * 16; ++p) {
        for (CQtChartsGraph* graph : {&every, &cut}) {
            const bool gap = p >= 30200 && p < 30240;
            graph->SetCell(kYData, 0, p, p == 30100 ? -0.95 : 0.1 * std::sin(p * 0.3));
            graph->SetCell(kYData, 1, p, gap ? kMissingValue : 0.2);
            // Rebuilding at odd points only makes each refresh carry two new samples of both
            // subsets.
            if (p % 2)
                graph->Rebuild();
        }
        // Lets the window paint after each sample, so that the picture really is built up in
        // pieces.
        QApplication::processEvents();
    }
    platform::testkit::SaveScreenshot(cut, "ChartHourCutRefreshed");
    // what the window shows, drawn piece by piece as the samples came, is what a drawing afresh shows
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(cut.winId()).toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), cut.grab().toImage().convertToFormat(QImage::Format_RGB32));
    expectAlike("ChartHourRefreshedDifference");
}

TEST(ChartPicture, AZoomDrawsEverySampleItShowsAndItsUndoCutsAgain)
{
    TestApp();
    CQtChartsGraph graph(nullptr, 102);
    FillHourSweep(graph);
    QApplication::processEvents();
    graph.Rebuild();
    const size_t cut = DrawnPoints(graph);
    const auto plot = graph.GetArray(kPlotRectangle); // left, top, right, bottom
    ASSERT_EQ(plot.size(), 4u);
    const int middle = static_cast<int>((plot[0] + plot[2]) / 2);
    // Twelve pixels are 36 seconds if the plot is 1200 wide, and somewhat more on a narrower one.
    // That is about 576 samples, fewer than one a column. The five pixels at top and bottom keep
    // the drag inside the plot.
    DragZoom(graph, QPoint(middle, static_cast<int>(plot[1]) + 5), QPoint(middle + 12, static_cast<int>(plot[3]) - 5));
    const auto [x0, x1] = graph.ShownXRange();
    ASSERT_LT(x1 - x0, 60) << "a zoom to a few seconds of the hour";
    // Counts the first subset only, which has no gap, and leaves out points drawn beyond the shown
    // range.
    auto drawnBetween = [&] {
        size_t n = 0;
        for (const auto& line : graph.DrawnLines())
            for (const QPointF& p : line.points)
                n += line.subset == 0 && p.x() >= x0 && p.x() <= x1;
        return n;
    };
    // p / 16 is exact in a float as well as in a double, so this count and the drawn one agree at
    // the edges of the range.
    size_t samples = 0;
    for (int p = 0; p < 3600 * 16; ++p)
        samples += p / 16.0 >= x0 && p / 16.0 <= x1;
    // No Rebuild is called after the zoom, so the wait gives the graph time to redraw by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawnBetween() == samples; }, 5000))
        << drawnBetween() << " of " << samples;
    platform::testkit::SaveScreenshot(graph, "ChartHourZoomed");

    graph.UndoZoom();
    // The full range has the same columns as before, so the cut must come back to the same number
    // of points.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DrawnPoints(graph) == cut; }, 5000));
}

TEST(ChartPicture, ColoursAutoScalesAndExportSeeEverySampleOfACutGraph)
{
    TestApp();
    CQtChartsGraph graph(nullptr, 103);
    FillHourSweep(graph);
    QApplication::processEvents();

    // The first colour has only its third byte set, which is blue; the second has red and green
    // set, which makes yellow.
    graph.SetArray(kSubsetColors, {double(0xFFFF0000u), double(0xFF00FFFFu)});
    graph.Rebuild();
    const auto lines = graph.DrawnLines();
    ASSERT_EQ(lines.size(), 3u) << "one line for the first beam, two about the gap of the second";
    for (const auto& line : lines)
        EXPECT_EQ(line.colour, line.subset == 0 ? QColor(Qt::blue) : QColor(Qt::yellow)) << line.subset;

    graph.SetInt(kYScale, kScaleAutomatic);
    graph.Reinitialize();
    // Elsewhere the beams stay at or below 0.55, so the top can only come from the one sample of
    // the spike.
    EXPECT_NEAR(graph.ShownYRange().second, graph.State().GetCell(kYData, 0, 40000), 1e-6) << "the spike's top";

    QTemporaryDir dir;
    ASSERT_TRUE(graph.ExportCsv(dir.filePath("hour.csv")));
    QFile csv(dir.filePath("hour.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // 1 + 115200 - 960 = 114241 line ends, header included: the export goes by the stored cells
    // and not by the cut lines.
    EXPECT_EQ(csv.readAll().count('\n'), 1 + 2 * 57600 - 60 * 16) << "every cell but the gap's";
}

TEST(RecordingGraphTest, RecordsTheSetUpInOrderAndKeepsTheCells)
{
    testkit::CRecordingGraph fake;
    // Called through the base class, so the test sees what code that knows only CGraph would
    // cause.
    CGraph& graph = fake;
    graph.SetInt(kSubsets, 3);
    graph.SetText(kTitle, "Ready...");
    graph.SetArray(kMissingY, {kMissingValue});
    graph.SetCell(kYData, 2, 0, 1.5);
    graph.Reinitialize();
    // Properties are logged by number and value, while cell writes are only counted, so the
    // SetCell above leaves no entry.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"int 2115 3", "text 2105 Ready...", "array 3268 -99999", "reinit"}));
    EXPECT_EQ(fake.cellWrites, 1u);
    // The write was counted but had no cell to go to, so it is repeated once there are points.
    EXPECT_EQ(graph.GetCell(kYData, 2, 0), kMissingValue) << "no points yet";
    graph.SetInt(kPoints, 10);
    graph.SetCell(kYData, 2, 0, 1.5);
    EXPECT_EQ(graph.GetCell(kYData, 2, 0), 1.5);
    EXPECT_LT(fake.IndexOf("int 2115 3"), fake.IndexOf("reinit"));
}

} // namespace
} // namespace displays
