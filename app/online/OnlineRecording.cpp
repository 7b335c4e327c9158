/*
 * Decides from record counts and passed-in seconds when a recording's file is full and when free
 * disk space is due for a check. A start of 0 means that no record has come yet: Opened, NextFile
 * and Closed clear it, and FillsFile sets it at the next record.
 */
#include "app/online/OnlineRecording.h"

#include <algorithm>

namespace app {

void COnlineRecording::Reset()
{
    m_newestDataFile.clear();
    m_newestDataFileValue1 = m_newestDataFileValue2 = 0;
    m_recordingLimit = kDefaultRecordingLimit;
    m_recordCounter = 0;
    m_bSplitPending = false;
}

void COnlineRecording::SetLimit(int32_t maxLength, int32_t unit)
{
    // "MaxLength" is an unsigned count that hours multiply past 32 bits
    const auto length = static_cast<int64_t>(static_cast<uint32_t>(maxLength));
    // A maxLength of 2 gives 7200 for unit 1, 120 for unit 2 and plain 2 for other units.
    m_recordingLimit = unit == 1 ? length * 3600 : unit == 2 ? length * 60 : length;
}

// With a limit of 3600 and an interval of 600 the result is 3000; a limit of 900 would leave 300
// and is raised to 600.
int64_t COnlineRecording::TimeLimitSeconds(bool velocimeter, int64_t profileInterval) const
{
    if (velocimeter)
        return m_recordingLimit;
    // a limit below two intervals would close a file after every record
    return std::max<int64_t>(m_recordingLimit - profileInterval, profileInterval);
}

void COnlineRecording::Opened()
{
    m_recordingStart = 0;
    m_lastDiskCheck = 0;
}

void COnlineRecording::NextFile()
{
    m_recordingStart = 0;
    m_recordCounter = 0;
}

bool COnlineRecording::FillsFile(int64_t now, bool limited, bool inRecords, int64_t timeLimitSeconds)
{
    if (m_recordingStart == 0)
        m_recordingStart = m_lastDiskCheck = now;
    // every arrived record counts once, whatever its kind
    ++m_recordCounter;
    if (!limited)
        return false;
    // With a limit of 3 records the third one returns true and the count restarts at 0.
    const bool reached = inRecords ? m_recordCounter >= m_recordingLimit : now - m_recordingStart >= timeLimitSeconds;
    if (reached)
        NextFile();
    return reached;
}

bool COnlineRecording::DiskCheckDue(int64_t now)
{
    // Exactly 300 s is not yet due; 301 s is.
    if (now - m_lastDiskCheck <= kDiskCheckSeconds)
        return false;
    m_lastDiskCheck = now;
    return true;
}

bool COnlineRecording::DiskTooFull(int64_t freeBytes)
{
    return freeBytes >= 0 && freeBytes < kMinFreeDiskBytes;
}

void COnlineRecording::Closed()
{
    m_bSplitPending = false;
    m_recordingStart = 0;
}

} // namespace app
