/*
 * Writes log text through a stdio stream, holding one mutex for the whole of each open, write,
 * close or state query.
 */
#include "base/LogFile.h"

namespace base {

bool CLogFile::Open(const std::string& path, bool append)
{
    std::lock_guard lock(m_lock);
    CloseLocked();
    m_file = std::fopen(path.c_str(), append ? "abe" : "wbe");
    m_fileName = m_file ? path : std::string();
    return m_file != nullptr;
}

bool CLogFile::Write(const std::string& text)
{
    std::lock_guard lock(m_lock);
    return m_file && std::fwrite(text.data(), 1, text.size(), m_file) == text.size() && std::fflush(m_file) == 0;
}

bool CLogFile::Close()
{
    std::lock_guard lock(m_lock);
    return CloseLocked();
}

// The caller holds m_lock. Open uses this rather than Close because std::mutex cannot be locked
// twice by one thread.
bool CLogFile::CloseLocked()
{
    std::FILE* file = m_file;
    m_file = nullptr;
    return !file || std::fclose(file) == 0;
}

bool CLogFile::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_file != nullptr;
}

} // namespace base
