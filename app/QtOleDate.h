#pragma once

#include <QDateTime>

namespace app {

// The date pickers' values and OLE dates; a date that forms no time shows
// as now.
QDateTime FromOleDate(double date);
double ToOleDate(const QDate& date, const QTime& time);

} // namespace app
