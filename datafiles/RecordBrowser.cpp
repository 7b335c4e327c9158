/*
 * Lists the profile records of one file in batches and decodes a chosen one. Open resets the list,
 * FindMore extends it from where the last search stopped, and a position taken from a listed line
 * can go to DecodeAt. m_next and m_atEnd carry the search between calls, so FindMore finds nothing
 * until an Open succeeds.
 */
#include "datafiles/RecordBrowser.h"

#include "base/TextFormat.h"
#include "instrument/DataStructure.h"

#include <array>

namespace datafiles {

CRecordBrowser::CRecordBrowser(platform::Prompt* prompt)
{
    m_reader.SetPrompt(prompt);
}

bool CRecordBrowser::Open(const std::string& path)
{
    m_lines.clear();
    m_next = 0;
    std::string name = path;
    m_atEnd = !m_reader.Open(name, true, false);
    return !m_atEnd;
}

bool CRecordBrowser::FindMore(int count)
{
    for (int i = 0; i < count && !m_atEnd; ++i) {
        int64_t position = m_next;
        double time = 0;
        bool wave = false;
        const int64_t behind = m_reader.FindNextProfile(&position, &time, &wave);
        if (behind <= 0) {
            m_atEnd = true;
            break;
        }
        m_lines.push_back(Line{position, time, wave});
        // The next search starts behind this record; starting at its own position would find it
        // again.
        m_next = behind;
    }
    return !m_atEnd;
}

std::string CRecordBrowser::LineText(const Line& line)
{
    base::SYSTEMTIME t{};
    std::string text = base::OleDateToSystemTime(line.time, t) ? base::FormatLocaleDateTime(t) : std::string();
    if (line.waveFollows)
        text += " + wave data";
    return text;
}

bool CRecordBrowser::DecodeAt(int64_t position)
{
    if (!m_reader.IsOpen() || position < 0)
        return false;
    std::array<uint8_t, instrument::kMaxRecordSize> record{};
    const size_t got = m_reader.File().ReadAt(position, record.data(), record.size());
    if (got < 4 || record[0] != instrument::kSync)
        return false;
    m_reader.PrepareRecords();
    return m_reader.DecodeRecord(record.data(), got);
}

} // namespace datafiles
