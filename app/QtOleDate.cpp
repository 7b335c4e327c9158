/*
 * Converts between OLE dates and Qt dates through SYSTEMTIME, to whole seconds.
 */
#include "app/QtOleDate.h"

#include "base/SystemTime.h"

namespace app {

QDateTime FromOleDate(double date)
{
    base::SYSTEMTIME t{};
    // A failed conversion gives the current time, so the caller cannot tell it from a real value.
    if (!base::OleDateToSystemTime(date, t))
        return QDateTime::currentDateTime();
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
}

double ToOleDate(const QDate& d, const QTime& time)
{
    // The fields follow SYSTEMTIME's order: the first zero is the day of the week, the last the
    // milliseconds.
    const base::SYSTEMTIME t{static_cast<uint16_t>(d.year()),
                             static_cast<uint16_t>(d.month()),
                             0,
                             static_cast<uint16_t>(d.day()),
                             static_cast<uint16_t>(time.hour()),
                             static_cast<uint16_t>(time.minute()),
                             static_cast<uint16_t>(time.second()),
                             0};
    double date = 0.0;
    base::SystemTimeToOleDate(t, date);
    return date;
}

} // namespace app
