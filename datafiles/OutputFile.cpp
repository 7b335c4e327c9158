#include "datafiles/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace datafiles {
namespace {
constexpr size_t kBufferSize = 128 * 1024;
}

// The second buffer and the thread that writes it.
struct OutputFile::Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    size_t pending = 0; // bytes of `buffer` still to write
    bool stop = false;
    std::thread thread;

    void WaitIdle()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return pending == 0; });
    }
};

OutputFile::OutputFile() = default;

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
    if (m_fd < 0)
        return true;
    Drain();
    if (m_writer) {
        {
            std::lock_guard lock(m_writer->mutex);
            m_writer->stop = true;
        }
        m_writer->changed.notify_all();
        m_writer->thread.join();
        m_writer.reset();
    }
    if (::close(m_fd) != 0)
        Fail(errno);
    m_fd = -1;
    m_buffer.reset();
    return m_error == 0;
}

void OutputFile::Append(const char* p, size_t n)
{
    m_length += static_cast<int64_t>(n);
    while (n > 0) {
        if (m_fill == kBufferSize)
            HandOver();
        const size_t k = std::min(n, kBufferSize - m_fill);
        std::memcpy(m_buffer.get() + m_fill, p, k);
        m_fill += k;
        p += k;
        n -= k;
    }
}

void OutputFile::Write(std::string_view text)
{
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
        if (kBufferSize - m_fill < 2 * text.size())
            HandOver();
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
    if (m_fd >= 0)
        Append(text.data(), text.size());
}

void OutputFile::WriteAll(const char* p, size_t n)
{
    size_t done = 0;
    while (m_error == 0 && done < n) {
        const ssize_t k = ::write(m_fd, p + done, n - done);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            Fail(k < 0 ? errno : EIO);
        else
            done += static_cast<size_t>(k);
    }
}

void OutputFile::Fail(int error)
{
    int none = 0;
    m_error.compare_exchange_strong(none, error);
    if (m_failureFlag)
        m_failureFlag->store(true);
}

void OutputFile::HandOver()
{
    if (m_fill == 0)
        return;
    if (!m_writer) {
        m_writer = std::make_unique<Writer>();
        m_writer->thread = std::thread([this, w = m_writer.get()] {
            std::unique_lock lock(w->mutex);
            for (;;) {
                w->changed.wait(lock, [w] { return w->pending > 0 || w->stop; });
                if (w->pending == 0)
                    return;
                lock.unlock();
                WriteAll(w->buffer.get(), w->pending);
                lock.lock();
                w->pending = 0;
                w->changed.notify_all();
            }
        });
    }
    m_writer->WaitIdle();
    {
        std::lock_guard lock(m_writer->mutex);
        std::swap(m_buffer, m_writer->buffer);
        m_writer->pending = m_fill;
    }
    m_writer->changed.notify_all();
    m_fill = 0;
}

void OutputFile::Drain()
{
    if (m_writer) {
        HandOver();
        m_writer->WaitIdle();
    } else {
        WriteAll(m_buffer.get(), m_fill);
    }
    m_fill = 0;
}

void OutputFile::Truncate(int64_t length)
{
    if (m_fd < 0 || length >= m_length || length < 0)
        return;
    Drain();
    if (m_error == 0 && ::ftruncate(m_fd, length) != 0)
        Fail(errno);
    if (m_error == 0 && ::lseek(m_fd, length, SEEK_SET) < 0)
        Fail(errno);
    m_length = length;
}

} // namespace datafiles
