#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace datafiles {

// Text that another thread still owes to a file: whatever else reaches the
// file waits until it is written, so that the file keeps the records' order.
class PendingWrites {
public:
    // Returns once everything owed so far is written.
    virtual void Drain() = 0;

protected:
    ~PendingWrites() = default;
};

// One output file of a conversion, written through a large buffer. In text
// mode every "\n" reaches the file as CR LF on every platform; binary mode
// writes bytes as they are. A failed write is kept (as an errno value) and
// reported by the run; later writes are dropped.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the file empty (an existing one is truncated); false when it
    // cannot be created.
    bool Open(const std::string& path, bool text = true);
    // Flushes and closes; false when a write or the close failed.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    void Write(std::string_view text);
    // Text whose line ends are already CR LF, written as it is.
    void WriteAsIs(std::string_view text);
    // Bytes in the file after everything written so far.
    int64_t Length() const
    {
        Settle();
        return m_length;
    }
    // Cuts the file back to `length` bytes (at most its present length).
    void Truncate(int64_t length);
    int Error() const
    {
        Settle();
        return m_error;
    }
    // A flag raised with every failure, so that a set of files is asked
    // cheaply whether any of them failed.
    void ReportFailuresTo(std::atomic<bool>* flag) { m_failureFlag = flag; }
    // Every later call waits for `pending` first (none with nullptr); the
    // owing thread writes with WriteOwed.
    void SetPending(PendingWrites* pending) { m_pending = pending; }
    void WriteOwed(std::string_view text);

private:
    void Settle() const
    {
        if (m_pending)
            m_pending->Drain();
    }
    void Flush();
    void WriteAll(const char* p, size_t n);
    void Append(const char* p, size_t n);
    // Keeps the first failure.
    void Fail(int error);

    int m_fd = -1;
    bool m_text = true;
    int m_error = 0;
    int64_t m_length = 0;
    std::string m_path;
    std::unique_ptr<char[]> m_buffer;
    size_t m_fill = 0;
    std::atomic<bool>* m_failureFlag = nullptr;
    PendingWrites* m_pending = nullptr;
};

} // namespace datafiles
