#pragma once

#include <QFont>
#include <QStringList>

#include <string>
#include <vector>

class QPrinter;

namespace displays {

// The fixed-pitch font the summary prints in.
QFont SummaryFont();
// The summary's lines; a last line without its CR LF is a line too.
QStringList SummaryLines(const std::string& summary);
// The lines of each page, `linesPerPage` (at least one) to a page.
std::vector<QStringList> SummaryPages(const QStringList& lines, int linesPerPage);
// Prints the summary over as many pages as it needs; the number of pages.
int PrintSummary(QPrinter& printer, const std::string& summary);

} // namespace displays
