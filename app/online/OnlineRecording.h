#pragma once

#include <cstdint>
#include <string>

namespace app {

// The online disk recording's bookkeeping, held by the document: the file's
// start and record count, its limit and the split into the next file, the
// check of the free space. The link writes the file; the document's online
// commands open and close it.
class COnlineRecording {
public:
    static constexpr int kDefaultRecordingLimit = 3600;
    static constexpr int64_t kMinFreeDiskBytes = 5242880;
    static constexpr int64_t kDiskCheckSeconds = 300;

    // File New: the default limit, no newest file, nothing counted or pending.
    void Reset();
    // The limit of one file: "MaxLength" in hours (unit 1), minutes (2), or
    // else seconds or records.
    void SetLimit(int32_t maxLength, int32_t unit);
    // The seconds after which a time-limited file closes: the limit less one
    // profile interval, but never below one, except for velocimeters, which
    // record continuously.
    int64_t TimeLimitSeconds(bool velocimeter, int64_t profileInterval) const;
    // A file opened: its start and the last disk check are taken at its first record.
    void Opened();
    // The next file of a split starts its count and its time anew.
    void NextFile();
    // Counts one arrived record at `now`; true when it fills the file, by
    // the limit in records or by `timeLimitSeconds`, and the next file then
    // starts anew. Never true while `limited` is off.
    bool FillsFile(int64_t now, bool limited, bool inRecords, int64_t timeLimitSeconds);
    // True once more than 300 s passed since the last check of the free
    // space; the check is then now.
    bool DiskCheckDue(int64_t now);
    // Fewer free bytes than 5 MB stop the recording; an unknown count (-1) does not.
    static bool DiskTooFull(int64_t freeBytes);
    // The recording closed: no split pending, no start.
    void Closed();

    std::string m_recordingFileName; // the "DiskFile" setting as it was loaded
    int64_t m_recordingStart = 0;    // seconds; 0 until the first record of a file
    int64_t m_lastDiskCheck = 0;
    bool m_bSplitPending = false; // a limit closed the file and started the next
    int m_recordCounter = 0;      // records of the open file
    int64_t m_recordingLimit = kDefaultRecordingLimit;
    std::string m_newestDataFile;
    std::string m_fileNameText; // what the status table shows while no recording runs
    int m_newestDataFileValue1 = 0;
    int m_newestDataFileValue2 = 0;
};

} // namespace app
