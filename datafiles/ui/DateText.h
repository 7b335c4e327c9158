#pragma once

#include "base/SystemTime.h"

#include <QString>

namespace datafiles {

// A date and time as the user's locale writes it, to the second; empty for
// a date of invalid status.
QString DateTimeText(const base::OleDateTime& date);

// The inverse: a date with or without its time. An empty text is a date of
// invalid status; false when the text is no date.
bool ParseDateTimeText(const QString& text, base::OleDateTime& date);

} // namespace datafiles
