/*
 * Collects text in a memory buffer and hands it to a POSIX file descriptor in large pieces,
 * turning line feeds into CR LF in text mode. Write, WriteAsIs, Truncate and Close first wait for
 * text another thread owes; Append then fills the buffer and Flush empties it through WriteAll.
 * The first errno stops further writing but not the counting in m_length. It outlives Close and is
 * cleared by the next successful Open.
 */
#include "datafiles/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace datafiles {
namespace {
constexpr size_t kBufferSize = 256 * 1024;
// Texts at least this long are written from where they are: copying them
// costs more than the extra write.
constexpr size_t kDirectWrite = kBufferSize / 4;
}

OutputFile::~OutputFile()
{
    Close();
}

bool OutputFile::Open(const std::string& path, bool text)
{
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_text = text;
    m_error = 0;
    m_length = 0;
    m_path = path;
    m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    m_fill = 0;
    return true;
}

bool OutputFile::Close()
{
    // Owed text arrives through WriteOwed, which drops it once m_fd is -1, so the wait comes
    // before anything is closed.
    Settle();
    if (m_fd < 0)
        return true;
    Flush();
    if (::close(m_fd) != 0)
        Fail(errno);
    m_fd = -1;
    m_buffer.reset();
    return m_error == 0;
}

void OutputFile::Append(const char* p, size_t n)
{
    m_length += static_cast<int64_t>(n);
    if (n >= kDirectWrite) {
        // The buffered bytes precede these in the file, so they must go out first.
        Flush();
        WriteAll(p, n);
        return;
    }
    while (n > 0) {
        if (m_fill == kBufferSize)
            Flush();
        const size_t k = std::min(n, kBufferSize - m_fill);
        std::memcpy(m_buffer.get() + m_fill, p, k);
        m_fill += k;
        p += k;
        n -= k;
    }
}

void OutputFile::Write(std::string_view text)
{
    Settle();
    if (m_fd < 0)
        return;
    if (!m_text) {
        Append(text.data(), text.size());
        return;
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    // Room for every character doubled: one pass straight into the buffer.
    if (text.size() <= kBufferSize / 2) {
        // After a flush the whole buffer is free, so a text of at most half its size fits even if
        // it is nothing but line feeds.
        if (kBufferSize - m_fill < 2 * text.size())
            Flush();
        char* const first = m_buffer.get() + m_fill;
        char* out = first;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = lf ? lf : end;
            std::memcpy(out, p, static_cast<size_t>(stop - p));
            out += stop - p;
            if (!lf)
                break;
            *out++ = '\r';
            *out++ = '\n';
            p = lf + 1;
        }
        m_fill += static_cast<size_t>(out - first);
        m_length += out - first;
        return;
    }
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lf) {
            Append(p, static_cast<size_t>(end - p));
            return;
        }
        Append(p, static_cast<size_t>(lf - p));
        Append("\r\n", 2);
        p = lf + 1;
    }
}

void OutputFile::WriteAsIs(std::string_view text)
{
    Settle();
    WriteOwed(text);
}

// Does not wait for pending text: the thread that owes it calls this and would wait for itself.
void OutputFile::WriteOwed(std::string_view text)
{
    if (m_fd >= 0)
        Append(text.data(), text.size());
}

void OutputFile::Flush()
{
    WriteAll(m_buffer.get(), m_fill);
    m_fill = 0;
}

void OutputFile::WriteAll(const char* p, size_t n)
{
    size_t done = 0;
    while (m_error == 0 && done < n) {
        const ssize_t k = ::write(m_fd, p + done, n - done);
        if (k < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as EIO, which ends the loop instead of spinning; a short write
        // moves done on and the rest follows.
        if (k <= 0)
            Fail(k < 0 ? errno : EIO);
        else
            done += static_cast<size_t>(k);
    }
}

void OutputFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error;
    if (m_failureFlag)
        m_failureFlag->store(true, std::memory_order_relaxed);
}

void OutputFile::Truncate(int64_t length)
{
    Settle();
    if (m_fd < 0 || length >= m_length || length < 0)
        return;
    Flush();
    if (m_error == 0 && ::ftruncate(m_fd, length) != 0)
        Fail(errno);
    // ftruncate leaves the file position where it was; without the seek the next write would leave
    // a gap of zeros after the cut.
    if (m_error == 0 && ::lseek(m_fd, length, SEEK_SET) < 0)
        Fail(errno);
    m_length = length;
}

} // namespace datafiles
