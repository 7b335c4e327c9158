#include "datafiles/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace datafiles {
namespace {
constexpr size_t kBufferSize = 256 * 1024;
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
    m_buffer.clear();
    m_buffer.reserve(kBufferSize + 2);
    return true;
}

bool OutputFile::Close()
{
    if (m_fd < 0)
        return true;
    Flush();
    if (::close(m_fd) != 0 && m_error == 0)
        m_error = errno;
    m_fd = -1;
    m_buffer = {};
    return m_error == 0;
}

void OutputFile::Append(const char* p, size_t n)
{
    if (m_buffer.size() + n > kBufferSize)
        Flush();
    m_buffer.insert(m_buffer.end(), p, p + n);
    m_length += static_cast<int64_t>(n);
}

void OutputFile::Write(std::string_view text)
{
    if (m_fd < 0)
        return;
    if (!m_text) {
        Append(text.data(), text.size());
        return;
    }
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            Append(text.data(), text.size());
            return;
        }
        Append(text.data(), lf);
        Append("\r\n", 2);
        text.remove_prefix(lf + 1);
    }
}

void OutputFile::Flush()
{
    size_t done = 0;
    while (m_error == 0 && done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_error = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    m_buffer.clear();
}

void OutputFile::Truncate(int64_t length)
{
    if (m_fd < 0 || length >= m_length || length < 0)
        return;
    Flush();
    if (m_error == 0 && ::ftruncate(m_fd, length) != 0)
        m_error = errno;
    if (m_error == 0 && ::lseek(m_fd, length, SEEK_SET) < 0)
        m_error = errno;
    m_length = length;
}

} // namespace datafiles
