/*
 * Carries a file failure as a cause, a system error number and a file name, on top of a
 * std::runtime_error whose text names the cause and the file.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace base {

// A file error with the cause numbers that callers and logs compare.
class CFileException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // The base is initialised before the members, so the message reads fileName before it is moved
    // away.
    CFileException(int cause, int osError, std::string fileName)
        : std::runtime_error("file error " + std::to_string(cause) + " on " + fileName), m_cause(cause),
          m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }

    int m_cause;
    int m_lOsError;
    std::string m_strFileName;
};

} // namespace base
