/*
 * Converts between OLE dates and text in the user's locale. Both directions build their pattern
 * from DateFormat and kTimeFormat, so text written by DateTimeText matches the first pattern that
 * ParseDateTimeText tries. Both go through SYSTEMTIME and carry whole seconds only.
 */
#include "datafiles/ui/DateText.h"

#include <QDateTime>
#include <QLocale>

namespace datafiles {

namespace {

// The locale's short date with the century, which short formats drop.
QString DateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has four letters must be left alone,
    // or each pair in it would be doubled.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

const QString kTimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

QString DateTimeText(const base::OleDateTime& date)
{
    base::SYSTEMTIME t{};
    if (!date.valid || !base::OleDateToSystemTime(date.date, t))
        return {};
    const QDateTime value(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
    return QLocale().toString(value, DateFormat() + QLatin1Char(' ') + kTimeFormat);
}

bool ParseDateTimeText(const QString& text, base::OleDateTime& date)
{
    const QString trimmed = text.simplified();
    if (trimmed.isEmpty()) {
        date = base::OleDateTime{0.0, false};
        return true;
    }
    // Tries the fullest form first: seconds, then minutes, then the date alone, which means
    // midnight. "18.12.2025 12:01" fails the first pattern and reads as 12:01:00 by the second.
    const QLocale locale;
    QDateTime value = locale.toDateTime(trimmed, DateFormat() + QLatin1Char(' ') + kTimeFormat);
    if (!value.isValid())
        value = locale.toDateTime(trimmed, DateFormat() + QLatin1String(" HH:mm"));
    if (!value.isValid()) {
        const QDate day = locale.toDate(trimmed, DateFormat());
        if (day.isValid())
            value = QDateTime(day, QTime(0, 0));
    }
    if (!value.isValid())
        return false;
    base::SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(value.date().year());
    t.wMonth = static_cast<uint16_t>(value.date().month());
    t.wDay = static_cast<uint16_t>(value.date().day());
    t.wHour = static_cast<uint16_t>(value.time().hour());
    t.wMinute = static_cast<uint16_t>(value.time().minute());
    t.wSecond = static_cast<uint16_t>(value.time().second());
    // The result goes to a local first, so `date` keeps its old value whenever the function
    // returns false.
    double ole = 0;
    if (!base::SystemTimeToOleDate(t, ole))
        return false;
    date = base::OleDateTime{ole, true};
    return true;
}

} // namespace datafiles
