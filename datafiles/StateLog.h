#pragma once

#include "base/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Clock;
}

namespace datafiles {

class OutputFile;

// The system state log of a run: one line per event that the records report
// in their error code and status byte, framed by the first and the last
// measurement.
class StateLog {
public:
    // Starts a log in `file` (open for writing) with its header line.
    void Start(OutputFile& file, const platform::Clock& clock);
    bool IsStarted() const { return m_file != nullptr; }
    // The event lines of one framed record of `size` bytes; records outside
    // the window [start, end] (OLE dates, 0 for an open end) write nothing.
    // `velocimeter` and `longRange` pick the family's texts.
    void Log(const uint8_t* record, size_t size, double windowStart, double windowEnd, bool velocimeter,
             bool longRange);
    // Writes the closing line; true when errors or suspicious events were logged.
    bool Finish();

private:
    void Line(std::string_view level, std::string_view description);
    // The locale's short date of `t`, made once a day.
    void AppendDate(std::string& out, const base::SYSTEMTIME& t);
    // The time and codes that the next lines begin with.
    void StartLines(const base::CSystemTime& time, uint16_t error, uint8_t status);

    OutputFile* m_file = nullptr;
    bool m_errorsFound = false;
    bool m_firstSeen = false;
    uint8_t m_lastWakeup = 0;
    uint16_t m_previousError = 0;
    uint8_t m_previousStatus = 0;
    base::CSystemTime m_lastTime;
    // The record being logged, and its line prefix once a line needs it.
    base::CSystemTime m_lineTime;
    uint16_t m_lineError = 0;
    uint8_t m_lineStatus = 0;
    std::string m_prefix;
    std::string m_line;
    int64_t m_dateKey = -1;
    std::string m_dateText;
};

} // namespace datafiles
