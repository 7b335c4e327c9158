#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace datafiles {

// One output file of a conversion, written through a large buffer. In text
// mode every "\n" reaches the file as CR LF on every platform; binary mode
// writes bytes as they are. A failed write is kept (as an errno value) and
// reported by the run; later writes are dropped.
//
// A file that fills its buffer gets a writer thread of its own: the full
// buffer goes to the system there while the next one fills, so that making
// the text and copying it into the system overlap. The bytes and their order
// stay those of the calls.
class OutputFile {
public:
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the file empty (an existing one is truncated); false when it
    // cannot be created.
    bool Open(const std::string& path, bool text = true);
    // Writes everything and closes; false when a write or the close failed.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    void Write(std::string_view text);
    // Text whose line ends are already CR LF, written as it is.
    void WriteAsIs(std::string_view text);
    // Bytes in the file after everything written so far.
    int64_t Length() const { return m_length; }
    // Cuts the file back to `length` bytes (at most its present length).
    void Truncate(int64_t length);
    // errno of the first failed write or close, or 0; a write still under
    // way may report its failure later.
    int Error() const { return m_error.load(std::memory_order_relaxed); }
    // A flag raised with every failure, so that a set of files is asked
    // cheaply whether any of them failed.
    void ReportFailuresTo(std::atomic<bool>* flag) { m_failureFlag = flag; }

private:
    struct Writer;
    void Append(const char* p, size_t n);
    // Passes the full buffer to the writer thread, started on first use.
    void HandOver();
    // Everything buffered is in the file when this returns.
    void Drain();
    void WriteAll(const char* p, size_t n);
    // Keeps the first failure.
    void Fail(int error);

    int m_fd = -1;
    bool m_text = true;
    std::atomic<int> m_error{0};
    int64_t m_length = 0;
    std::string m_path;
    std::unique_ptr<char[]> m_buffer;
    size_t m_fill = 0;
    std::unique_ptr<Writer> m_writer;
    std::atomic<bool>* m_failureFlag = nullptr;
};

} // namespace datafiles
