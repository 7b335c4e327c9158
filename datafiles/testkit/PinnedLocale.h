/*
 * Formats dates and times from fixed, zero-padded patterns, so a test that installs it through
 * base::SetLocaleFormat can compare whole strings such as "18.12.2026 10:00:02" on any machine.
 */
#pragma once

#include "base/TextFormat.h"

#include <cstdio>

namespace datafiles::testkit {

// Day.month.year and a 24-hour clock, whatever the machine's locale.
struct PinnedLocale final : base::CLocaleFormat {
    std::string ShortDate(const base::SYSTEMTIME& t) const override
    {
        char b[32];
        std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.wDay, t.wMonth, t.wYear);
        return b;
    }
    std::string Time(const base::SYSTEMTIME& t) const override
    {
        char b[32];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        return b;
    }
};

} // namespace datafiles::testkit
