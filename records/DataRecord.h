#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace records {

// A millisecond tick count from the system's tick counter; two values are
// compared by subtraction, so it may wrap.
class CTickCount {
public:
    virtual ~CTickCount() = default;
    uint32_t m_ticks = 0;
};

// Base of the online data records: a name, an own text file, a time stamp
// and a lock that the owner takes around reads and writes of the record.
class CDataRecord {
public:
    CDataRecord() = default;
    virtual ~CDataRecord() = default;
    CDataRecord(const CDataRecord&) = delete;
    CDataRecord& operator=(const CDataRecord&) = delete;

    // Writes the record's text line to its own file; bytes written. Only
    // records with a line of their own override it.
    virtual size_t WriteLine() { return 0; }

    // The record's own file, opened for appending in binary mode so that the
    // CR LF line ends stay as written on every platform.
    bool OpenFile(const std::string& path);
    void CloseFile();
    bool IsFileOpen() const { return m_file != nullptr; }

    std::recursive_mutex& Lock() { return m_lock; }

    std::string m_name;
    int32_t m_value1 = 2048;
    int32_t m_value2 = 0;
    int32_t m_value3 = 30000;
    CTickCount m_timeStamp;
    bool m_headerWritten = false;
    int32_t m_value4 = 0;

protected:
    // Writes raw bytes to the own file; bytes written, 0 when it is closed.
    size_t WriteText(const std::string& text);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::recursive_mutex m_lock;
};

} // namespace records
