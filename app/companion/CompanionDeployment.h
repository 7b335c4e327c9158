#pragma once

#include "platform/Clock.h"

#include <string>

namespace app {

// What dialog 294 shows and returns.
struct BrimloweChoice {
    std::string folder;
    platform::CivilTime start; // local
    std::string comment;
};

// What the companion deployment keeps of its own; the document owns it.
class CCompanionDeployment {
public:
    // The next full ten minutes of a local time, or the time itself on one.
    static platform::CivilTime DefaultBrimloweStart(const platform::CivilTime& local);
    // The desktop file name for a link: "/" and control characters as "_".
    static std::string BrimloweShortcutName(const std::string& linkDescription);
    // The service calls run; the companion commands wait for them.
    bool IsServiceLinkBusy() const { return m_bServiceLinkBusy; }

    std::string m_desktopFolder; // where the shortcut goes; empty: none
    bool m_bServiceLinkBusy = false;
};

} // namespace app
