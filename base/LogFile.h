#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace base {

// A log file with its own lock; Close marks it invalid and is false when
// what was written could not all reach the disk.
class CLogFile {
public:
    CLogFile() = default;
    virtual ~CLogFile() { Close(); }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    bool Open(const std::string& path, bool append);
    bool Write(const std::string& text);
    virtual bool Close();
    bool IsOpen() const;
    const std::string& GetFileName() const { return m_fileName; }

private:
    bool CloseLocked();

    mutable std::mutex m_lock;
    std::string m_fileName;
    std::FILE* m_file = nullptr;
};

} // namespace base
