/*
 * Prints a text summary by splitting it at CR LF, grouping the lines into pages and drawing them
 * in a fixed-pitch font. PrintSummary drives the other functions: it measures the font on the
 * printer first, since the line height decides how many lines SummaryPages may put on a page.
 */
#include "displays/SummaryPrint.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace displays {

namespace {

// The first line's place, in units of a 600 dpi printer.
constexpr int kLeft = 400;
constexpr int kTop = 300;
constexpr int kUnitsPerInch = 600;

} // namespace

QFont SummaryFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

QStringList SummaryLines(const std::string& summary)
{
    QStringList lines = QString::fromStdString(summary).split(QStringLiteral("\r\n"));
    // A closing CR LF leaves one empty string after the split, and just that one goes, so a blank
    // line before the end is kept.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<QStringList> SummaryPages(const QStringList& lines, int linesPerPage)
{
    // A step below 1 would keep the loop from moving forward.
    linesPerPage = std::max(linesPerPage, 1);
    std::vector<QStringList> pages;
    for (qsizetype first = 0; first < lines.size(); first += linesPerPage)
        pages.push_back(lines.mid(first, linesPerPage));
    // An empty summary still makes one blank page, so a result of 0 from PrintSummary means that
    // painting could not begin.
    if (pages.empty())
        pages.emplace_back();
    return pages;
}

int PrintSummary(QPrinter& printer, const std::string& summary)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // the summary's columns line up only in a fixed-pitch font, as on screen
    painter.setFont(QFont(SummaryFont(), &printer));
    // At 300 dpi the scale is 0.5, which puts the first line at 200, 150.
    const double scale = static_cast<double>(printer.resolution()) / kUnitsPerInch;
    const int left = static_cast<int>(kLeft * scale);
    const int top = static_cast<int>(kTop * scale);
    const QFontMetrics metrics(painter.font(), &printer);
    // The page's line count is divided by this step, so it must not be 0.
    const int step = std::max(metrics.height() + metrics.descent(), 1);
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    const std::vector<QStringList> pages = SummaryPages(SummaryLines(summary), (pageHeight - 2 * top) / step);
    for (size_t page = 0; page < pages.size(); ++page) {
        if (page > 0)
            printer.newPage();
        int y = top;
        for (const QString& line : pages[page]) {
            // drawText takes the baseline, so the ascent is added to keep the line's top at y.
            painter.drawText(QPoint(left, y + metrics.ascent()), line);
            y += step;
        }
    }
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace displays
