/*
 * Tests the tabbed holder of the four data views and the printing of the deployment summary. The
 * holder tests watch which tab is refreshed or given a font, using the views' own counters and
 * fonts to tell the visible one from the hidden ones. The printing tests first pin down how text
 * splits into lines and pages, then print to a PDF in a temporary folder and count its pages. The
 * fixture supplies the application object and the source the views read from.
 */
#include "displays/DataTabbedView.h"

#include "displays/ProfileListView.h"
#include "displays/SensorView.h"
#include "displays/StatusView.h"
#include "displays/SummaryPrint.h"
#include "displays/SystemView.h"
#include "displays/testkit/FakeDataSource.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <QFile>
#include <QFocusEvent>
#include <QPrinter>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace displays {
namespace {

class DataHolder : public ::testing::Test {
protected:
    DataHolder() { TestApp(); }
    testkit::CFakeDataSource source;
};

TEST_F(DataHolder, FourTabsAtTheTop)
{
    CDataTabbedView holder(&source);
    QStringList labels;
    for (int i = 0; i < holder.count(); ++i)
        labels << holder.tabText(i);
    // The order matters to the tests below, which address Sensors as tab 1 and Status as tab 2.
    EXPECT_EQ(labels, QStringList({"Current", "Sensors", "Status", "System"}));
    EXPECT_EQ(holder.tabPosition(), QTabWidget::North);
    EXPECT_TRUE(holder.tabBarAutoHide());
    EXPECT_TRUE(holder.isMovable());
    EXPECT_EQ(holder.currentIndex(), 0);
}

TEST_F(DataHolder, OnlyTheVisibleTabRefreshes)
{
    CDataTabbedView holder(&source);
    // Listed in tab order, so that a tab's index is also the index of its counter.
    const auto counts = [&] {
        return std::vector<int>{holder.ProfileList()->UpdateCount(), holder.SensorTable()->RefreshCount(),
                                holder.StatusTable()->RefreshCount(), holder.SystemTable()->RefreshCount()};
    };
    for (int tab = 0; tab < holder.count(); ++tab) {
        holder.setCurrentIndex(tab);
        // Taken after the tab switch, so a refresh caused by the switch itself is not counted; the
        // only difference expected is the one from UpdateActiveView.
        std::vector<int> expected = counts();
        ++expected[static_cast<size_t>(tab)];
        holder.UpdateActiveView();
        EXPECT_EQ(counts(), expected) << tab;
    }
}

TEST_F(DataHolder, AFontChangedOnSensorsReachesStatusWhenItGetsTheFocus)
{
    CDataTabbedView holder(&source);
    holder.setCurrentIndex(1);
    const QFont statusBefore = holder.StatusTable()->ViewFont();
    platform::LogFont bigger = source.font;
    bigger.height = -30;
    source.SetViewFont(bigger); // what the Format... command does first
    // Reaches the visible Sensors tab only. The height of -30 reads back there as 30 pixels, while
    // Status keeps its font until it gets the focus.
    holder.SetViewFont(&bigger);
    EXPECT_EQ(holder.SensorTable()->ViewFont().pixelSize(), 30);
    EXPECT_EQ(holder.StatusTable()->ViewFont(), statusBefore) << "not the hidden tab";

    holder.show();
    holder.setCurrentIndex(2);
    holder.StatusTable()->setFocus();
    QApplication::processEvents();
    // Qt holds back the focus change while the window is not active, which depends on the platform
    // the test runs on. Sending the event directly makes the Status table react in either case.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(holder.StatusTable(), &focus);
    EXPECT_EQ(holder.StatusTable()->ViewFont().pixelSize(), 30);
}

TEST_F(DataHolder, ADescriptionThatMakesNoFontKeepsTheOldOne)
{
    CSensorView view(&source);
    const QFont before = view.ViewFont();
    const int width = view.Grid().w;
    // A default description yields no font, so SetViewFont must refuse it. The grid width is
    // checked too, since a refusal that still altered the grid would leave it out of step with the
    // font.
    platform::LogFont none;
    EXPECT_FALSE(view.SetViewFont(&none));
    EXPECT_EQ(view.ViewFont(), before);
    EXPECT_EQ(view.Grid().w, width);
}

TEST(SummaryPrint, LinesAndPages)
{
    // CR LF ends a line and does not separate two: a text with a final CR LF gets no empty line at
    // its end.
    EXPECT_EQ(SummaryLines("a\r\nb\r\n"), QStringList({"a", "b"}));
    EXPECT_EQ(SummaryLines("a\r\nb"), QStringList({"a", "b"})) << "the last line without its CR LF";
    EXPECT_EQ(SummaryLines(""), QStringList());
    // Five lines at two a page split into 2 + 2 + 1.
    const std::vector<QStringList> pages = SummaryPages({"1", "2", "3", "4", "5"}, 2);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages.back(), QStringList({"5"}));
    EXPECT_EQ(SummaryPages({}, 40).size(), 1u) << "an empty summary prints an empty page";
}

TEST_F(DataHolder, AThreePageSummaryPrintsThreePagesToPdf)
{
    // Declared first and so destroyed last: the folder is removed only after the printers and
    // files that use it are gone.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("summary.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // the lines of one page, from the same layout the print uses
    std::string summary;
    int lines = 0;
    // Adds a line per round until the print needs a second page. If 60 lines fit, the round with
    // `lines` = 60 prints 61 of them and breaks, leaving 60 as the page's capacity.
    for (;; ++lines) {
        summary += "Line " + std::to_string(lines) + "\r\n";
        // A fresh printer for each round, with the same resolution, format and page size as the
        // real one; with others the measured capacity would not apply to it.
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setOutputFileName(dir.filePath("probe.pdf"));
        probe.setPageSize(QPageSize(QPageSize::A4));
        if (PrintSummary(probe, summary) > 1)
            break;
    }
    // `lines` fill one page; two and a bit more need three
    std::string three;
    for (int i = 0; i < 2 * lines + 1; ++i)
        three += "Line " + std::to_string(i) + (i + 1 < 2 * lines + 1 ? "\r\n" : "");
    source.summary = three;
    CDataTabbedView holder(&source);
    EXPECT_EQ(holder.PrintTo(printer), 3);
    const std::vector<QStringList> pages = SummaryPages(SummaryLines(three), lines);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages.back(), QStringList({QString("Line %1").arg(2 * lines)})) << "the unterminated last line, alone";

    QFile pdf(dir.filePath("summary.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Counts page objects in the raw file. The character after "Page" is part of the search, so
    // that the page tree's "/Type /Pages" is not counted.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);
}

TEST_F(DataHolder, ScreenshotsOfTheFourTabs)
{
    source.sensor.m_time = {2026, 12, 0, 19, 7, 5, 9, 345};
    source.sensor.m_temperature = 11.5;
    source.current.m_cells[0].velocity = {0.1, 0.2, 0.05, 0};
    CDataTabbedView holder(&source);
    holder.resize(700, 260);
    holder.show();
    holder.UpdateAllViews(20);
    // Indexed by tab, so a further tab needs a further name here.
    const char* names[] = {"data-current", "data-sensors", "data-status", "data-system"};
    for (int tab = 0; tab < holder.count(); ++tab) {
        holder.setCurrentIndex(tab);
        // Lets the layout and painting of the newly shown tab finish before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(platform::testkit::SaveScreenshot(holder, names[tab]));
    }
}

} // namespace
} // namespace displays
