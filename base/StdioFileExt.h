#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace base {

// A text file whose position, length and seek work past 4 GB. Lines are
// written with CR LF on every platform, and read back without the CR.
class CStdioFileExt {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CStdioFileExt() = default;
    virtual ~CStdioFileExt();
    CStdioFileExt(const CStdioFileExt&) = delete;
    CStdioFileExt& operator=(const CStdioFileExt&) = delete;

    bool Open(const std::string& path, unsigned flags);
    // Throws CFileException when buffered text could not be written; the file is closed all the same.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& GetFilePath() const { return m_path; }

    // Throw CFileException: invalid file for a failed position query, bad seek for a failed seek.
    int64_t GetPosition() const;
    int64_t GetLength() const;
    int64_t Seek(int64_t offset, SeekPosition from);

    // Throw CFileException with the cause of the write error (disk full, ...).
    void WriteString(const std::string& text);
    // One line without its line end; false at the end of the file.
    bool ReadString(std::string& line);
    void Flush();

private:
    [[noreturn]] void Throw(int cause) const;
    [[noreturn]] void ThrowWriteError(int error) const;

    std::FILE* m_file = nullptr;
    std::string m_path;
};

} // namespace base
