/*
 * Writes a text log of the events that a run's records report, judged from their error and status
 * codes. Start resets the state and writes the header, Log takes the records one by one, and
 * Finish adds the closing line and tells whether something notable was seen. Several events are
 * logged only when they differ from the last accepted record, so the order of records matters.
 * Line builds the prefix shared by one record's lines on first use after StartLines. The output
 * file must live until Finish.
 */
#include "datafiles/StateLog.h"

#include "base/TextFormat.h"
#include "datafiles/OutputFile.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/DataStructure.h"

namespace datafiles {
namespace {

using instrument::ReadU16;

// All three are 15 characters wide, so descriptions start in one column under the header.
constexpr std::string_view kInfo = "    Info       ";
constexpr std::string_view kWarning = "    Warning    ";
constexpr std::string_view kError = "    Error      ";

struct EventFields {
    uint16_t error;
    uint8_t status;
    uint16_t battery; // 0.1 V
    int milliseconds;
};

// Where a record keeps its codes; false for ids that carry no events.
bool ReadEventFields(const uint8_t* r, size_t size, EventFields& f)
{
    if (size < 26)
        return false;
    switch (r[1]) {
    case 1:
    case 32:
    case 33:
    case 36:
    case 40:
    case 41:
    case 112:
    case 128:
    case 129:
        f = {ReadU16(r + 10), r[25], ReadU16(r + 14), 0};
        return true;
    case 17:
        // The byte is widened with its sign: 0x81 becomes 0xff81, with the bits tested later
        // unchanged.
        f = {static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(r[22]))), r[23], ReadU16(r + 10), 0};
        return true;
    case 42:
    case 43:
        f = {ReadU16(r + 12), r[25], ReadU16(r + 14), ReadU16(r + 10)};
        return true;
    default:
        return false;
    }
}

// "%6.2x": lowercase hexadecimal, at least two digits, right-aligned in six.
void AppendHexField(std::string& out, unsigned value)
{
    // 5 becomes 05 behind four blanks; digits come out lowest first and are appended in reverse.
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0 || n < 2);
    if (n < 6)
        out.append(static_cast<size_t>(6 - n), ' ');
    while (n > 0)
        out += digits[--n];
}

// Whole seconds (an OLE date), as the run's window test compares them.
bool InsideWindow(double date, double start, double end)
{
    // A bound of 0 leaves that side open; dates equal to a bound are inside.
    return !(start != 0 && date < start) && !(end != 0 && date > end);
}

// " %2.2d:%2.2d:%2.2d.%3.3d" of the time of day, as unformatted times end.
void AppendTimeOfDay(std::string& out, const base::SYSTEMTIME& t)
{
    char field[text::kFieldRoom];
    const auto number = [&](char before, int value, int digits) {
        out += before;
        out.append(field, static_cast<size_t>(text::IntTo(field, value, digits, digits) - field));
    };
    number(' ', t.wHour, 2);
    number(':', t.wMinute, 2);
    number(':', t.wSecond, 2);
    number('.', t.wMilliseconds, 3);
}

} // namespace

void StateLog::Start(OutputFile& file, const platform::Clock& clock)
{
    *this = StateLog{};
    m_file = &file;
    const size_t width = base::CSystemTime::Now(clock).Format(nullptr, base::GetLocaleFormat()).size();
    std::string header = "Date and Time";
    if (width > header.size())
        header.resize(width, ' ');
    header += "    Ecode Scode Level      Description\n";
    m_file->Write(header);
}

void StateLog::Line(std::string_view level, std::string_view description)
{
    // Most records log nothing: their time is formatted only for a line.
    if (m_prefix.empty()) {
        AppendDate(m_prefix, m_lineTime.GetSystemTime());
        AppendTimeOfDay(m_prefix, m_lineTime.GetSystemTime());
        AppendHexField(m_prefix, m_lineError);
        AppendHexField(m_prefix, m_lineStatus);
    }
    m_line.assign(m_prefix);
    m_line.append(level);
    m_line.append(description);
    m_line.append("\r\n");
    m_file->WriteAsIs(m_line);
}

void StateLog::AppendDate(std::string& out, const base::SYSTEMTIME& t)
{
    // The date's text depends on the date alone while the time of day is one.
    const bool timeOfDay = t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
    if (!timeOfDay) {
        out += base::GetLocaleFormat().ShortDate(t);
        return;
    }
    // Each part gets 16 bits of its own, so two different dates can't share a key.
    const int64_t dateKey = (int64_t{t.wYear} << 32) | (int64_t{t.wMonth} << 16) | t.wDay;
    if (dateKey != m_dateKey) {
        m_dateKey = dateKey;
        m_dateText = base::GetLocaleFormat().ShortDate(t);
    }
    out += m_dateText;
}

void StateLog::StartLines(const base::CSystemTime& time, uint16_t error, uint8_t status)
{
    m_lineTime = time;
    m_lineError = error;
    m_lineStatus = status;
    // The empty prefix is what makes Line format the new time and codes.
    m_prefix.clear();
}

void StateLog::Log(const uint8_t* r, size_t size, double windowStart, double windowEnd, bool velocimeter,
                   bool longRange)
{
    EventFields f{};
    if (!m_file || !ReadEventFields(r, size, f))
        return;
    base::SYSTEMTIME st{};
    instrument::BcdClockToSystemTime(f.milliseconds, st, r + 4);
    const base::CSystemTime time(st);
    if (time.IsEmpty())
        return;
    const double date = time.GetDate();
    // Rejected records leave before any state is changed, so they are neither compared against nor
    // taken as the last measurement.
    if (date == 0 || !InsideWindow(date, windowStart, windowEnd))
        return;
    m_lastTime = time;
    StartLines(time, f.error, f.status);

    const auto error = [&](std::string_view text) {
        Line(kError, text);
        m_errorsFound = true;
    };
    if (!m_firstSeen)
        Line(kInfo, "First measurement");

    static constexpr struct {
        uint16_t bit;
        std::string_view text;
    } kFailures[] = {{0x01, "Compass failure"},
                     {0x02, "Measurement failure"},
                     {0x04, "Sensor failure"},
                     {0x08, "Tag bit error"},
                     {0x10, "Flash failure"}};
    // These repeat for every record that has the bit, while the CT failure is logged only as it
    // starts: 0x40 in two records running gives one line.
    for (const auto& failure : kFailures)
        if (f.error & failure.bit)
            error(failure.text);
    if ((f.error & 0x40) && !(m_previousError & 0x40))
        error("CT sensor read failure");

    // The XOR picks out a change of bit 0: 0x30 then 0x31 gives 1, logged as Down. The first
    // record has nothing to compare with.
    if (m_firstSeen && ((f.status ^ m_previousStatus) & 1)) {
        const bool down = f.status & 1;
        if (velocimeter)
            Line(kWarning, down ? "Orientation changed to Down (probe pointing Up)"
                                : "Orientation changed to Up (probe pointing Down)");
        else
            Line(kWarning, down ? "Orientation changed to Down" : "Orientation changed to Up");
        m_errorsFound = true;
    }
    if (f.status & 0x04)
        error("Pitch out of range");
    if (f.status & 0x08)
        error("Roll out of range");

    const uint8_t wakeup = f.status & 0x30;
    const bool wakeupChanged = m_firstSeen && wakeup != m_lastWakeup;
    // 0x00 and 0x10 are logged for every record, the other two only on a change, so never for the
    // first record. Such a change sets m_errorsFound even though its line is a warning or info.
    switch (wakeup) {
    case 0x00:
        error("Wakeup state: Bad Power");
        break;
    case 0x10:
        Line(kWarning, "Wakeup state: Power On");
        break;
    case 0x20:
        if (wakeupChanged) {
            Line(kWarning, "Wakeup state: Break");
            m_errorsFound = true;
        }
        break;
    default:
        if (wakeupChanged) {
            Line(kInfo, "Wakeup state: RTC Alarm");
            m_errorsFound = true;
        }
        break;
    }
    m_lastWakeup = wakeup;

    // Counts tenths of a volt: 79 is 7.9 V and warns, 80 does not.
    if (f.battery < 80 && !longRange)
        Line(kWarning, "Battery depleted (may cause irregular sampling)");

    // Updated last, since the tests above compare with the previous record.
    m_previousError = f.error;
    m_previousStatus = f.status;
    m_firstSeen = true;
}

bool StateLog::Finish()
{
    if (!m_file)
        return false;
    if (!m_lastTime.IsEmpty()) {
        // The closing line repeats the last accepted record's time and codes; with none accepted,
        // it is left out.
        StartLines(m_lastTime, m_previousError, m_previousStatus);
        Line(kInfo, "Last measurement");
    }
    // Log and Finish do nothing from here until another Start.
    m_file = nullptr;
    return m_errorsFound;
}

} // namespace datafiles
