#pragma once

#include "base/SystemTime.h"
#include "link/SerialPort.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devlink {

// A port's time stamp in the record's field order.
base::SYSTEMTIME ToSystemTime(const platform::CivilTime& t);

// A serial port turned into a device link: receive buffers, one acquisition
// thread and one playback thread, the pause handshake that lets a command
// take the line from the reader, and a disk recording. The instrument link
// and the CT-sensor link derive from it and supply the thread bodies; a
// class that supplies one stops the thread in its own destructor.
class CDevComm : public CSerialPort {
public:
    CDevComm();
    ~CDevComm() override;

    virtual bool WriteLogLine(const std::string& text);
    virtual int ProcessPlaybackRecord() { return 0; }
    virtual int AcquisitionThread() { return 1; }
    virtual int PlaybackThread() { return 1; }

    static int AcquisitionThreadEntry(CDevComm* link) { return link->AcquisitionThread(); }
    static int PlaybackThreadEntry(CDevComm* link);

    // The window of links that were given none (the program's main window).
    static void SetMainTarget(platform::MessageTarget* target) { s_mainTarget = target; }

    void SetBufferSize(int size, uint8_t eventMode, uint8_t eventChar);
    bool StartAcquisition();
    // Clears the running and pause switches and joins the reader.
    void StopAcquisition();

    bool PauseReader();
    void ResumeReader(bool wasPaused);

    bool OpenDiskFile(const std::string& path, bool append);
    bool WriteDiskFile(const void* bytes, size_t count);
    void CloseDiskFile();
    // Flushes the disk recording when it is open; false when the flush fails.
    bool FlushDiskFile();
    bool IsDiskFileOpen() const;

    void EchoToTerminal(const uint8_t* bytes, int count, uint32_t colour);

    // Opens the file to replay at its start and keeps its path.
    bool OpenPlaybackFile(const std::string& path);
    void ClosePlaybackFile();
    // Opens the kept path again and starts the playback thread paused; true
    // at once while it runs. Refused while the reader runs: the two threads
    // share the running switch and never run at once.
    bool StartPlayback();
    // Ends the playback thread and closes the file; bounded, since every wait
    // of the thread ends on the cleared running switch.
    void StopPlayback();
    // The playback's pause switch, set between two records; the position of
    // the next record, or -1 without an open file.
    int64_t PausePlayback();
    // Play: on from the remembered position.
    void ResumePlayback();
    // One record from the remembered position while the thread is parked; a
    // thread still busy with its last record takes the step once it parks.
    // The new position, or -1 without an open file or past its end.
    int64_t StepPlayback();
    bool IsPlaybackAlive() const { return m_playbackAlive; }
    // How long a window may handle nothing before a replay's send gives up.
    uint32_t m_hungWindowMs = 5000;

    // Formats the PC date for the log lines (the user's locale in the program).
    void SetDateFormatter(std::function<std::string(const platform::CivilTime&)> formatter)
    {
        m_dateFormatter = std::move(formatter);
    }

    const std::string& GetLastErrorText() const { return m_lastErrorText; }
    // The last error text, emptied once read.
    std::string TakeLastErrorText() { return std::exchange(m_lastErrorText, {}); }
    bool IsRunning() const { return m_running; }
    bool IsPaused() const { return m_pause; }
    int GetReaderTimeout() const { return m_readerTimeout; }
    void SetReaderTimeout(int ms) { m_readerTimeout = ms; }
    int GetBufferSize() const { return m_bufferSize; }
    uint8_t GetEventMode() const { return m_eventModeSetting; }
    uint8_t GetEventChar() const { return m_eventChar; }
    std::mutex& RecordLock() { return m_recordLock; }
    // The recording's size and name, read under the file lock the reader
    // writes them under.
    uint64_t GetRecordedLength() const;
    uint32_t GetFlushInterval() const { return m_flushInterval; }
    std::string GetDiskFilePath() const;

    bool m_echo = false;
    int32_t m_auxDeviceIndex = 0;
    int32_t m_errorBox = 1;
    bool m_headerPending = false;
    int32_t m_playbackInterval = 100;

protected:
    // The reader's top of each pass: parks while a command holds the line;
    // false once the link stops.
    bool ParkWhilePaused();
    // The playback thread's top of each pass: parks while paused, taking the
    // steps asked for meanwhile; false once the playback stops.
    bool ParkPlayback();
    // The pause between two replayed records; stop and pause end it.
    void WaitPlaybackInterval();
    // Sends to the window and waits for its handling; gives up on a stop or
    // a window that has handled nothing for m_hungWindowMs.
    bool SendToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The end of the replay, announced once per playback.
    void PostPlaybackEnd();
    // Held while the playback file is read or its position taken or set.
    std::mutex& PlaybackLock() { return m_playbackLock; }
    // A step remembers where the next record starts, under the playback lock
    // of its read, so that a Play right after it goes on from there.
    void NotePlaybackPosition();

    std::string m_lastErrorText;
    std::vector<uint8_t> m_readBuffer;
    std::vector<uint8_t> m_frameBuffer;
    std::FILE* m_playbackFile = nullptr;

private:
    uint8_t m_eventChar = 0x0D;
    uint8_t m_eventModeSetting = 0;
    std::atomic<int32_t> m_readerTimeout{4000};
    std::thread m_acquisitionThread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pause{false};
    platform::Event m_resumeEvent;
    platform::Event m_pausedEvent;
    int32_t m_bufferSize = 8192;
    std::mutex m_recordLock;

    mutable std::mutex m_fileLock;
    std::FILE* m_diskFile = nullptr;
    std::string m_diskFilePath;
    uint64_t m_recordedLength = 0;
    uint32_t m_flushInterval = 5000;
    uint32_t m_lastFlush = 0;
    int64_t m_playbackPosition = 0;
    std::string m_playbackPath;
    std::thread m_playbackThread;
    std::atomic<bool> m_playbackAlive{false};
    std::atomic<bool> m_stepPending{false};
    std::atomic<bool> m_playbackEndPosted{false};
    platform::Event m_playbackWake;
    std::mutex m_playbackLock;
    std::function<std::string(const platform::CivilTime&)> m_dateFormatter;
    static inline std::atomic<platform::MessageTarget*> s_mainTarget{nullptr};
};

} // namespace devlink
