#pragma once

#include "datafiles/QzFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Prompt;
}

namespace datafiles {

// The current-profile records of one data file by their times, found a few at
// a time so that a large file never holds up its caller for long.
class CRecordBrowser {
public:
    struct Line {
        int64_t position; // where the record begins
        double time;      // OLE date
        bool waveFollows;
    };

    explicit CRecordBrowser(platform::Prompt* prompt = nullptr);

    // Opens the file with checksum verification, without a repair offer.
    bool Open(const std::string& path);
    void Close() { m_reader.Close(); }
    bool IsOpen() const { return m_reader.IsOpen(); }
    // Finds up to `count` more records; false once the file's end is reached.
    bool FindMore(int count);
    const std::vector<Line>& Lines() const { return m_lines; }
    // The date and time in the user's format, " + wave data" behind it when
    // a wave burst follows.
    static std::string LineText(const Line& line);

    // Decodes the record at `position` into the reader's records; false when
    // no whole record with a valid checksum begins there.
    bool DecodeAt(int64_t position);
    CQzFile& Reader() { return m_reader; }

private:
    CQzFile m_reader;
    std::vector<Line> m_lines;
    int64_t m_next = 0;
    bool m_atEnd = true;
};

} // namespace datafiles
