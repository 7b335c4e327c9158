/*
 * Opens, closes and appends to a record's own file, flushing after each write so that the text
 * leaves the stdio buffer before WriteText returns.
 */
#include "records/DataRecord.h"

namespace records {

bool CDataRecord::OpenFile(const std::string& path)
{
    m_file.reset(std::fopen(path.c_str(), "ab"));
    m_headerWritten = false;
    return m_file != nullptr;
}

void CDataRecord::CloseFile()
{
    m_file.reset();
}

size_t CDataRecord::WriteText(const std::string& text)
{
    if (!m_file)
        return 0;
    const size_t written = std::fwrite(text.data(), 1, text.size(), m_file.get());
    std::fflush(m_file.get());
    return written;
}

} // namespace records
