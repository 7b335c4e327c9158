#pragma once

#include "base/SystemTime.h"

#include <string>

namespace base {

// printf into a string with the C locale's numbers (a point as decimal
// separator), whatever locale the program runs in.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Date and time texts in the user's locale, as the text lines show them. The
// program's formatter can be replaced, so that tests pin the texts.
class CLocaleFormat : public DateFormatter {
public:
    // The locale's short date, as unformatted times show it.
    std::string ShortDate(const SYSTEMTIME& time) const override;
    // The locale's time ("%X").
    virtual std::string Time(const SYSTEMTIME& time) const;
};

// The formatter in use; SetLocaleFormat(nullptr) restores the user locale's.
const CLocaleFormat& GetLocaleFormat();
void SetLocaleFormat(const CLocaleFormat* format);

// The locale's date, a blank and its time: the time field of CSV lines and
// sentences.
std::string FormatLocaleDateTime(const SYSTEMTIME& time);

} // namespace base
