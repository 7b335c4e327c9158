/*
 * Produces text in two ways: FormatText() formats under the "C" locale, for output that must not
 * vary with the user's settings, while the date and time functions follow the current locale. The
 * latter go through one process-wide CLocaleFormat pointer, which SetLocaleFormat() can replace
 * and which falls back to a built-in object when null.
 */
#include "base/TextFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <locale.h>

namespace base {

namespace {

// Switches the calling thread to a locale for the scope, so that the
// process-wide locale (which the UI toolkit sets from the environment)
// never changes a number's decimal point.
class ScopedLocale {
public:
    // uselocale changes only the calling thread. With a null locale nothing is switched, and the
    // destructor then restores nothing.
    explicit ScopedLocale(locale_t locale) : m_previous(locale ? uselocale(locale) : nullptr) {}
    ~ScopedLocale()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    locale_t m_previous;
};

locale_t CLocale()
{
    // Created once and kept for the life of the process; null if creation fails.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

const CLocaleFormat& UserLocaleFormat()
{
    static const CLocaleFormat format;
    return format;
}

// Not owned: an object set here must outlive its use by every thread.
std::atomic<const CLocaleFormat*> g_localeFormat{nullptr};

} // namespace

std::string FormatText(const char* format, ...)
{
    ScopedLocale c(CLocale());
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n < 0) {
        va_end(again);
        return text;
    }
    // n excludes the terminator: 255 characters fit in the buffer, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else {
        // One extra character gives vsnprintf room for its terminator; the later resize drops it.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

std::string CLocaleFormat::ShortDate(const SYSTEMTIME& time) const
{
    return LocaleDateFormatter::Instance().ShortDate(time);
}

std::string CLocaleFormat::Time(const SYSTEMTIME& time) const
{
    std::tm tm{};
    // A fixed valid date, 2000-01-01, fills out the structure, so an invalid date in the argument
    // has no effect.
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_hour = time.wHour;
    tm.tm_min = time.wMinute;
    tm.tm_sec = time.wSecond;
    char text[128];
    return std::string(text, std::strftime(text, sizeof text, "%X", &tm));
}

const CLocaleFormat& GetLocaleFormat()
{
    // Loaded once, so the pointer tested is the one used even if another thread replaces it
    // meanwhile.
    const CLocaleFormat* format = g_localeFormat.load();
    return format ? *format : UserLocaleFormat();
}

void SetLocaleFormat(const CLocaleFormat* format)
{
    g_localeFormat.store(format);
}

std::string FormatLocaleDateTime(const SYSTEMTIME& time)
{
    // One reference serves both halves, so date and time come from the same formatter.
    const CLocaleFormat& f = GetLocaleFormat();
    return f.ShortDate(time) + " " + f.Time(time);
}

} // namespace base
