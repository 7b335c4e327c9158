/*
 * Serves file bytes from one window-sized buffer that slides along with the reads. Seek only sets
 * the position; Peek drops or shifts the buffer and calls pread when too few bytes lie behind that
 * position, and ReadAt copies through Peek. Open must succeed first, since it sizes the buffer
 * that Close releases. A pointer from Peek holds until the next Peek, ReadAt, Open or Close, as
 * these may move or free the bytes.
 */
#include "datafiles/RecordReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {

RecordReader::~RecordReader()
{
    Close();
}

int RecordReader::Open(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : ENOENT;
    struct stat st {};
    m_fd = fd;
    m_size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
    m_position = 0;
    m_bufferStart = 0;
    m_bufferFill = 0;
    m_error = 0;
    m_buffer.resize(m_window);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return 0;
}

void RecordReader::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bufferFill = 0;
    m_buffer = {};
}

void RecordReader::Seek(int64_t position)
{
    m_position = std::max<int64_t>(position, 0);
}

const uint8_t* RecordReader::Peek(size_t count, size_t& available)
{
    available = 0;
    if (m_fd < 0)
        return nullptr;
    count = std::min(count, m_window);
    const int64_t bufferEnd = m_bufferStart + static_cast<int64_t>(m_bufferFill);
    // A position exactly at the buffer's end is kept: the tail is then empty and the refill
    // continues there. Anything outside the buffer discards it, so a step back before its start
    // rereads from the file.
    if (m_position < m_bufferStart || m_position > bufferEnd) {
        m_bufferStart = m_position;
        m_bufferFill = 0;
    }
    size_t offset = static_cast<size_t>(m_position - m_bufferStart);
    if (m_bufferFill - offset < count) {
        // Keep the unread tail, then fill the window behind it.
        std::memmove(m_buffer.data(), m_buffer.data() + offset, m_bufferFill - offset);
        m_bufferFill -= offset;
        m_bufferStart = m_position;
        offset = 0;
        while (m_bufferFill < count) {
            // Asks for the whole free space, not just the missing bytes, so that the next small
            // steps need no call.
            const ssize_t n = ::pread(m_fd, m_buffer.data() + m_bufferFill, m_window - m_bufferFill,
                                      m_bufferStart + static_cast<int64_t>(m_bufferFill));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                m_error = errno;
            if (n <= 0)
                break;
            m_bufferFill += static_cast<size_t>(n);
        }
    }
    available = std::min(count, m_bufferFill - offset);
    return m_buffer.data() + offset;
}

size_t RecordReader::ReadAt(int64_t position, uint8_t* out, size_t count)
{
    const int64_t keep = m_position;
    size_t done = 0;
    Seek(position);
    while (done < count) {
        size_t available = 0;
        const uint8_t* p = Peek(count - done, available);
        if (available == 0)
            break;
        std::memcpy(out + done, p, available);
        done += available;
        Skip(static_cast<int64_t>(available));
    }
    Seek(keep);
    return done;
}

} // namespace datafiles
