/*
 * Wraps a C stream over a POSIX descriptor, so that the open flags choose creation and truncation
 * while stdio does the buffering. Open() reports failure by returning false; the other operations
 * throw CFileException. Reading, writing and positioning need an open stream, whereas Close() and
 * Flush() do nothing without one. Buffered write errors may surface only in Flush() or Close(), so
 * a writer that must know calls one of them before destruction.
 */
#include "base/StdioFileExt.h"

#include "base/FileException.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace base {

CStdioFileExt::~CStdioFileExt()
{
    // a destructor cannot report; whoever must know closes first
    if (m_file)
        std::fclose(m_file);
}

bool CStdioFileExt::Open(const std::string& path, unsigned flags)
{
    // Closing the previous file can throw its pending write error, in which case the new path is
    // not opened.
    Close();
    int oflags = O_CLOEXEC;
    const char* mode = "rb";
    // Read-write is tested first, so it wins when both access bits are set. With neither bit the
    // file is read-only.
    if (flags & modeReadWrite) {
        oflags |= O_RDWR;
        mode = "r+b";
    } else if (flags & modeWrite) {
        oflags |= O_WRONLY;
        // Unlike fopen, fdopen does not truncate for "w"; only O_TRUNC does. modeWrite without
        // modeCreate therefore keeps the existing bytes.
        mode = "wb";
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    const int fd = ::open(path.c_str(), oflags, 0644);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, mode);
    // Without a stream the descriptor still belongs to this function and has to be closed here.
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_path = path;
    return true;
}

void CStdioFileExt::Close()
{
    std::FILE* file = m_file;
    // Cleared before fclose, which ends the stream even when it fails, so that a throw cannot lead
    // to a second close in the destructor.
    m_file = nullptr;
    if (file && std::fclose(file) != 0)
        ThrowWriteError(errno);
}

void CStdioFileExt::Throw(int cause) const
{
    throw CFileException(cause, errno, m_path);
}

void CStdioFileExt::ThrowWriteError(int error) const
{
    const int cause = error == ENOSPC || error == EDQUOT ? CFileException::diskFull
                      : error == EBADF                   ? CFileException::invalidFile
                                                         : CFileException::hardIO;
    throw CFileException(cause, error, m_path);
}

int64_t CStdioFileExt::GetPosition() const
{
    const off_t pos = m_file ? ::ftello(m_file) : -1;
    if (pos < 0)
        Throw(CFileException::invalidFile);
    return pos;
}

int64_t CStdioFileExt::GetLength() const
{
    // The length is found by moving to the end and back, so the stream position changes during
    // this const call.
    const int64_t here = GetPosition();
    if (::fseeko(m_file, 0, SEEK_END) != 0)
        Throw(CFileException::badSeek);
    const int64_t length = GetPosition();
    if (::fseeko(m_file, here, SEEK_SET) != 0)
        Throw(CFileException::badSeek);
    return length;
}

int64_t CStdioFileExt::Seek(int64_t offset, SeekPosition from)
{
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (!m_file || ::fseeko(m_file, offset, whence) != 0)
        Throw(CFileException::badSeek);
    return GetPosition();
}

void CStdioFileExt::WriteString(const std::string& text)
{
    if (!m_file)
        Throw(CFileException::invalidFile);
    // Each LF gains a CR: "a\n" goes out as the three characters a, CR, LF.
    for (const char c : text) {
        if ((c == '\n' && std::fputc('\r', m_file) == EOF) || std::fputc(c, m_file) == EOF)
            ThrowWriteError(errno);
    }
}

bool CStdioFileExt::ReadString(std::string& line)
{
    line.clear();
    if (!m_file)
        Throw(CFileException::invalidFile);
    int c = 0;
    // Tells an empty line from the end of the file, and lets a last line without LF still count as
    // a line.
    bool any = false;
    while ((c = std::fgetc(m_file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

void CStdioFileExt::Flush()
{
    if (m_file && std::fflush(m_file) != 0)
        ThrowWriteError(errno);
}

} // namespace base
