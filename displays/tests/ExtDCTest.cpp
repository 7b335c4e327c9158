/*
 * Tests where labels and value boxes are placed, first as plain arithmetic on BoxGeometry, then as
 * pixels painted by CExtDC into an image, and last through a scrolled sensor table. The final test
 * matters most to the views: a refresh repaints only values, so its boxes must coincide with those
 * of the full draw.
 */
#include "displays/ExtDC.h"

#include "displays/SensorView.h"
#include "displays/testkit/FakeDataSource.h"
#include "platform/qt/testkit/TestApp.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace displays {
namespace {

TEST(BoxGeometry, AnchorsTheLabelLeftRightOrCentred)
{
    struct Case {
        int align;
        int x;
    };
    // The left anchor is 3 pixels inside the label, 10 + 3, and the right one 3 pixels before its
    // end, 87. The value 1 gives the middle, 50.
    for (const Case& c : {Case{BoxGeometry::kLeft, 13}, Case{BoxGeometry::kRight, 10 + 80 - 3}, Case{1, 10 + 40}}) {
        BoxGeometry g;
        g.labelWidth = 80;
        g.labelAlign = c.align;
        EXPECT_EQ(g.LabelAnchor(10, 5), QPoint(c.x, 5)) << c.align;
    }
}

TEST(BoxGeometry, AnEmptyLabelPutsTheBoxAtX)
{
    BoxGeometry g;
    g.labelWidth = 80;
    g.valueWidth = 50;
    g.valueHeight = 12;
    // The last argument says whether there is a label: with one, the box starts after its width at
    // 10 + 80 = 90.
    EXPECT_EQ(g.ValueBox(10, 20, true), QRect(90, 20, 50, 12));
    EXPECT_EQ(g.ValueBox(10, 20, false), QRect(10, 20, 50, 12));
    // The frame lies 2 pixels outside on all sides, so it grows by 4 each way; the clip only moves
    // the left edge in by 2.
    EXPECT_EQ(BoxGeometry::Frame(QRect(10, 20, 50, 12)), QRect(8, 18, 54, 16));
    EXPECT_EQ(BoxGeometry::Clip(QRect(10, 20, 50, 12)), QRect(12, 20, 48, 12));
    g.valueAlign = BoxGeometry::kRight;
    EXPECT_EQ(g.ValueAnchor(QRect(10, 20, 50, 12)), QPoint(10 + 50 - 3, 20));
}

TEST(ExtDC, DrawingAnEmptyLabelFramesTheBoxAtX)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CExtDC dc(painter, {});
    dc.labelWidth = 80;
    dc.valueWidth = 50;
    dc.valueHeight = 12;
    // Colours are 0x00BBGGRR, with red in the lowest byte.
    dc.frameLightColor = dc.frameDarkColor = 0x0000FF; // red
    dc.valueBackColor = 0x00FF00;
    dc.DrawLabelBox(10, 20, {});
    // Ends the painting before the pixels are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(8, 18), QColor(Qt::red)) << "the frame 2 pixels out";
    EXPECT_EQ(image.pixelColor(9, 19), QColor(0, 255, 0)) << "the fill 1 pixel in from the frame";
    EXPECT_EQ(image.pixelColor(90, 25), QColor(Qt::white)) << "nothing where a label would push the box";
}

TEST(ExtDC, ARefreshWhileScrolledHitsTheBoxesOfTheDraw)
{
    TestApp();
    testkit::CFakeDataSource source;
    source.prod = true;
    CSensorView view(&source);
    // Kept small so that there is something to scroll. setValue clamps to the scroll range, and
    // the ASSERT on the origin catches a table that has become too small to reach 37 and 11.
    view.resize(120, 80);
    view.show();
    QApplication::processEvents();
    view.horizontalScrollBar()->setValue(37);
    view.verticalScrollBar()->setValue(11);
    ASSERT_EQ(view.ScreenOrigin(), QPoint(-37, -11));

    QImage image(view.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    CExtDC drawn(painter, view.ScreenOrigin());
    view.OnDraw(drawn);
    CExtDC refreshed(painter, view.ScreenOrigin());
    view.Refresh(&refreshed);
    painter.end();

    // Two empty lists would compare equal, so an empty one must fail first.
    ASSERT_FALSE(refreshed.ValueBoxes().empty());
    EXPECT_EQ(drawn.LabelBoxes(), refreshed.ValueBoxes());
    // The first box starts 16 grid widths right of the origin X0, shifted by the scroll position.
    EXPECT_EQ(drawn.LabelBoxes().front().topLeft(),
              QPoint(view.Grid().X0() + 16 * view.Grid().w - 37, view.Grid().Y0() - 11));
}

} // namespace
} // namespace displays
