/*
 * Keeps the communication log, a text file that LogText opens on first use and appends to. Each
 * text is offered to the m_appendLogText callback, or shown in the status pane if that does not
 * take it, and then written to the file. ClearLogFile closes and deletes the file, and the next
 * LogText starts a new one.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "base/SystemTime.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace app {

namespace {

// Pads to two digits: instance 3 gives "Comm03.log", 123 gives "Comm123.log".
std::string NumberedLogName(int instance)
{
    char name[32];
    std::snprintf(name, sizeof name, "Comm%2.2d.log", instance);
    return name;
}

} // namespace

std::string CDeployDoc::LogFileName(int instance)
{
    return instance == 0 ? std::string("Comm.Log") : NumberedLogName(instance);
}

std::string CDeployDoc::FormatDateTime(const base::SYSTEMTIME& t) const
{
    const base::DateFormatter& dates = m_services.dates ? *m_services.dates : base::LocaleDateFormatter::Instance();
    return dates.ShortDate(t) + " " + base::CSystemTime(t).Format("%H:%M:%S", dates);
}

bool CDeployDoc::OpenCommLog()
{
    const std::string name = LogFileName(m_services.instance);
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    // appended, never truncated; others may read and write it meanwhile
    m_commLog = error ? nullptr : std::fopen(path.c_str(), "ab");
    if (!m_commLog) {
        // once in a box, then only in the status pane, until an open succeeds
        if (!m_commLogFailureShown)
            Prompt().Ask(name + "\rUnable to open file.", platform::Buttons::Ok, platform::Icon::Error);
        else
            SetStatus(CDocumentHost::kPaneMessage, name + " - Unable to open file.");
        m_commLogFailureShown = true;
        return false;
    }
    m_commLogFailureShown = false;
    // The absolute path is kept so that ClearLogFile removes this same file even if the working
    // directory changes.
    m_commLogPath = path.string();
    // The position after opening for append is not fixed by the standard, so seek first to make
    // ftell give the size.
    std::fseek(m_commLog, 0, SEEK_END);
    if (std::ftell(m_commLog) > 0)
        std::fputc('\n', m_commLog);
    return true;
}

void CDeployDoc::LogText(const std::string& text, uint32_t colour, bool timeStamp)
{
    if (text.empty())
        return;
    // A failed open drops this text; the next call tries again.
    if (!m_commLog && !OpenCommLog())
        return;
    std::string line = text;
    if (timeStamp) {
        // Inner carriage returns become spaces to keep a stamped entry on one line: "A\rB" is
        // logged as "A B". A text that starts with one keeps them all.
        if (line.front() != '\r')
            std::replace(line.begin(), line.end(), '\r', ' ');
        line = FormatDateTime(base::CSystemTime(Clock().LocalTime()).GetSystemTime()) + " - " + line + "\r\n";
    }
    if (!m_appendLogText || !m_appendLogText(line, colour))
        SetStatus(CDocumentHost::kPaneMessage, line);
    std::fwrite(line.data(), 1, line.size(), m_commLog);
    // Flushed at once, so the entry survives if the program ends abruptly.
    std::fflush(m_commLog);
}

void CDeployDoc::ClearLogFile()
{
    // A log not opened by this document is left on disk.
    if (!m_commLog)
        return;
    CloseCommLog();
    std::error_code ignored;
    std::filesystem::remove(m_commLogPath, ignored);
}

void CDeployDoc::CloseCommLog()
{
    if (m_commLog) {
        std::fclose(m_commLog);
        m_commLog = nullptr;
    }
}

} // namespace app
