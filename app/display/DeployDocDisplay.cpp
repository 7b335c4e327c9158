/*
 * Handles the document's colour scheme, help, web and log entries. The help entries look for the
 * newest matching file in the help folder, and both they and the log entry end in OpenInViewer,
 * which checks that the file exists and passes it to the desktop service. Failures on that path
 * are shown as a message; the web entries go straight to the service.
 */
#include "app/DeployDoc.h"
#include "app/DeploymentSummary.h"
#include "app/DocumentHost.h"
#include "app/display/DisplayCommands.h"

#include "platform/Prompt.h"

#include <fnmatch.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// The newest regular file of the folder whose name matches, ignoring case.
std::optional<fs::path> NewestMatch(const fs::path& folder, const std::string& pattern)
{
    std::optional<fs::path> newest;
    fs::file_time_type newestTime{};
    std::error_code ec;
    // The error code forms do not throw: a missing or unreadable folder ends the loop, and what
    // was found so far is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) ||
            fnmatch(pattern.c_str(), it->path().filename().c_str(), FNM_CASEFOLD) != 0)
            continue;
        const fs::file_time_type written = it->last_write_time(entryError);
        // A file whose time cannot be read is skipped, and of two equally new files the first one
        // met stays.
        if (entryError || (newest && written <= newestTime))
            continue;
        newest = it->path();
        newestTime = written;
    }
    return newest;
}

} // namespace

void CDeployDoc::OnColorScheme(uint32_t commandId)
{
    // The distance from the first scheme command is the scheme's index; an id outside the range
    // selects white.
    const bool known = commandId >= kFirstSchemeCommand && commandId < kFirstSchemeCommand + kSchemeCount;
    SetColorScheme(known ? static_cast<int>(commandId - kFirstSchemeCommand) : ColorScheme::kWhite);
}

CDeployDoc::CommandState CDeployDoc::SchemeCommandState(uint32_t commandId) const
{
    // Subtracted in 64 bits with sign, so an id below the first gives a negative number instead of
    // wrapping.
    return {true, static_cast<int64_t>(commandId) - kFirstSchemeCommand == m_colors.Scheme()};
}

void CDeployDoc::OpenInViewer(const std::string& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        Prompt().Ask(path + "\rFile not found.", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    // A missing service is reported like one that fails.
    if (!m_services.openWithDesktop || !m_services.openWithDesktop(path))
        Prompt().Ask(path + "\rUnable to open file.", platform::Buttons::Ok, platform::Icon::Error);
}

void CDeployDoc::OpenNewestDocument(const std::string& pattern, const std::string& missingText)
{
    const std::optional<fs::path> newest = NewestMatch(m_services.helpFolder, pattern);
    if (!newest) {
        Prompt().Ask(missingText, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    OpenInViewer(fs::absolute(*newest).string());
}

void CDeployDoc::OnQuickGuide()
{
    OpenNewestDocument("*.pdf", "File not found!\rContact Velmora for an updated Quick Guide.");
}

void CDeployDoc::OnReleaseNotes()
{
    // The star also matches nothing, so a plain "README.TXT" is found.
    OpenNewestDocument("*ReadMe.txt", "File not found!\rContact Velmora for updated release notes.");
}

void CDeployDoc::OnWebPage(bool support)
{
    if (m_services.openWithDesktop)
        m_services.openWithDesktop(support ? m_settings.m_supportPage : m_settings.m_homePage);
}

void CDeployDoc::OnViewLog()
{
    const std::string name = DeploymentLogPath(m_pathName, m_plan.GetName());
    if (name.empty()) {
        Prompt().Ask("File not found.", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    std::error_code ec;
    // A log named only after the plan is relative and is looked up in the current folder.
    OpenInViewer(fs::absolute(name, ec).string());
}

} // namespace app
