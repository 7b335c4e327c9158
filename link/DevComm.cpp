/*
 * Runs a serial link's two worker threads, the reader and the replay, and keeps the recording and
 * the replay file they work with. Both threads share m_running and m_pause, so each start refuses
 * while the other thread is active. A pause raises m_pause, the thread answers with m_pausedEvent
 * once it parks, and m_resumeEvent lets it go on. m_fileLock guards the recording, m_playbackLock
 * the replay file and its position; neither is recursive, so a method holding one must not call
 * another that takes it.
 */
#include "link/DevComm.h"

#include "link/LinkMessages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace devlink {

base::SYSTEMTIME ToSystemTime(const platform::CivilTime& t)
{
    base::SYSTEMTIME s{};
    s.wYear = static_cast<uint16_t>(t.year);
    s.wMonth = static_cast<uint16_t>(t.month);
    s.wDayOfWeek = static_cast<uint16_t>(t.dayOfWeek);
    s.wDay = static_cast<uint16_t>(t.day);
    s.wHour = static_cast<uint16_t>(t.hour);
    s.wMinute = static_cast<uint16_t>(t.minute);
    s.wSecond = static_cast<uint16_t>(t.second);
    s.wMilliseconds = static_cast<uint16_t>(t.milliseconds);
    return s;
}

CDevComm::CDevComm()
{
    SetBufferSize(8192, 0, 0x0D);
    m_lastFlush = GetClock().TickCount();
}

CDevComm::~CDevComm()
{
    // The threads are joined before the files close, and destroying a std::thread that is still
    // joinable would terminate the program.
    StopPlayback();
    StopAcquisition();
    CloseDiskFile();
    ClosePlaybackFile();
}

void CDevComm::SetBufferSize(int size, uint8_t eventMode, uint8_t eventChar)
{
    m_bufferSize = size;
    m_eventModeSetting = eventMode;
    m_eventChar = eventChar;
    m_readerTimeout = 4000;
    // Both buffers hold ten bytes more than the size asked for; assign may move them, so pointers
    // into them do not outlive this call.
    m_readBuffer.assign(static_cast<size_t>(size) + 10, 0);
    m_frameBuffer.assign(static_cast<size_t>(size) + 10, 0);
}

bool CDevComm::StartAcquisition()
{
    if (m_playbackAlive) {
        m_lastErrorText = "Unable to start data acquisition thread!";
        return false;
    }
    if (m_playbackThread.joinable()) // a replay that ended on its own
        StopPlayback();
    if (m_running)
        return true;
    if (m_acquisitionThread.joinable()) // a reader that ended on its own
        m_acquisitionThread.join();
    if (!GetTarget())
        SetTarget(s_mainTarget);
    m_pause = false;
    if (!EnableCommEvent(m_eventModeSetting, 2, &m_eventChar, 1)) {
        m_lastErrorText = "EnableCommEvent failed!";
    } else {
        // Raised before the thread exists: a reader that found it still false in ParkWhilePaused
        // would leave at once.
        m_running = true;
        try {
            m_acquisitionThread = std::thread(&CDevComm::AcquisitionThreadEntry, this);
            return true;
        } catch (const std::system_error&) {
            m_lastErrorText = "Unable to start data acquisition thread!";
        }
    }
    m_running = false;
    DisableCommEvent();
    return false;
}

void CDevComm::StopAcquisition()
{
    // The switches change before the wake-ups, so that a woken reader already sees the stop. The
    // join rules out a call from the reader itself.
    m_running = false;
    m_pause = false;
    // a parked reader, or one waiting for data, leaves at once
    m_resumeEvent.Set();
    WakeReader();
    if (m_acquisitionThread.joinable())
        m_acquisitionThread.join();
}

// Returns whether the link was paused before, which the caller hands to ResumeReader. Nested
// pauses thus work: the inner one gets true and its resume does nothing, and the outer one got
// false and releases the reader.
bool CDevComm::PauseReader()
{
    const bool wasPaused = m_pause;
    if (!wasPaused && m_running) {
        // Both events are cleared before m_pause rises, so a signal left from an earlier pause
        // cannot pass for the reader's answer to this one.
        m_resumeEvent.ResetEvent();
        m_pausedEvent.ResetEvent();
        m_pause = true;
        // an idle reader would sit out its whole read before it parks
        WakeReader();
        // longer than the reader's longest read, so that it has parked before we write
        m_pausedEvent.Wait(static_cast<uint32_t>(m_readerTimeout.load()) + 5000);
    }
    return wasPaused;
}

void CDevComm::ResumeReader(bool wasPaused)
{
    if (!wasPaused && m_pause) {
        m_pause = false;
        m_resumeEvent.Set();
    }
}

bool CDevComm::ParkWhilePaused()
{
    // The event is signalled anew on each round, and the wait is cut at a second so that both
    // switches are looked at again.
    while (m_pause && m_running) {
        m_pausedEvent.Set();
        m_resumeEvent.Wait(1000);
    }
    return m_running;
}

bool CDevComm::OpenDiskFile(const std::string& path, bool append)
{
    std::lock_guard lock(m_fileLock);
    // A recording already open stays as it is, and the new path and append flag are ignored.
    if (m_diskFile)
        return true;
    // The e in the mode is glibc's close-on-exec flag, which keeps the file from programs started
    // by this one.
    m_diskFile = std::fopen(path.c_str(), append ? "abe" : "wbe");
    if (!m_diskFile)
        return false;
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    m_diskFilePath = ec ? path : full.string();
    m_headerPending = true;
    m_flushInterval = 10000;
    m_lastFlush = GetClock().TickCount();
    return true;
}

// Without an open recording there is nothing to write and the call succeeds. A failed write or
// flush closes the file, so the failure is returned once and later calls succeed without writing.
bool CDevComm::WriteDiskFile(const void* bytes, size_t count)
{
    std::lock_guard lock(m_fileLock);
    if (!m_diskFile)
        return true;
    bool ok = std::fwrite(bytes, 1, count, m_diskFile) == count;
    const uint32_t now = GetClock().TickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 500 it gives
    // 796 ms.
    if (ok && now - m_lastFlush > m_flushInterval) {
        ok = std::fflush(m_diskFile) == 0;
        m_lastFlush = now;
        // The length is taken only after a flush, so GetRecordedLength can lag behind what was
        // written.
        const off_t length = ::ftello(m_diskFile);
        if (length >= 0)
            m_recordedLength = static_cast<uint64_t>(length);
    }
    if (!ok) {
        std::fclose(m_diskFile);
        m_diskFile = nullptr;
        m_headerPending = true;
        return false;
    }
    return true;
}

void CDevComm::CloseDiskFile()
{
    std::lock_guard lock(m_fileLock);
    if (m_diskFile)
        std::fclose(m_diskFile);
    m_diskFile = nullptr;
}

bool CDevComm::FlushDiskFile()
{
    std::lock_guard lock(m_fileLock);
    if (!m_diskFile)
        return true;
    if (std::fflush(m_diskFile) != 0)
        return false;
    m_lastFlush = GetClock().TickCount();
    const off_t length = ::ftello(m_diskFile);
    if (length >= 0)
        m_recordedLength = static_cast<uint64_t>(length);
    return true;
}

uint64_t CDevComm::GetRecordedLength() const
{
    std::lock_guard lock(m_fileLock);
    return m_recordedLength;
}

std::string CDevComm::GetDiskFilePath() const
{
    std::lock_guard lock(m_fileLock);
    return m_diskFilePath;
}

bool CDevComm::IsDiskFileOpen() const
{
    std::lock_guard lock(m_fileLock);
    return m_diskFile != nullptr;
}

bool CDevComm::WriteLogLine(const std::string& text)
{
    std::lock_guard lock(m_fileLock);
    if (!m_diskFile)
        return false;
    const auto now = IsUtc() ? GetClock().UtcTime() : GetClock().LocalTime();
    char time[40];
    std::snprintf(time, sizeof time, "< %2.2d:%2.2d:%2.2d.%2.2d> ", now.hour, now.minute, now.second,
                  now.milliseconds / 10);
    std::string date;
    if (m_dateFormatter) {
        date = m_dateFormatter(now);
    } else {
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", now.year, now.month, now.day);
        date = iso;
    }
    std::string line = time;
    // The date goes between the bracket and the blank: "< 14:07:09.25> " becomes "<2024-03-05
    // 14:07:09.25> ".
    line.insert(1, date);
    line += text;
    line += "\r\n";
    return std::fwrite(line.data(), 1, line.size(), m_diskFile) == line.size();
}

void CDevComm::EchoToTerminal(const uint8_t* bytes, int count, uint32_t colour)
{
    platform::MessageTarget* target = GetTarget();
    if (count <= 0 || !m_echo || !target)
        return;
    // TerminalEchoPacket: byte count, colour, then the bytes
    std::string packet(8 + static_cast<size_t>(count), '\0');
    const int32_t n = count;
    std::memcpy(packet.data(), &n, 4);
    std::memcpy(packet.data() + 4, &colour, 4);
    std::memcpy(packet.data() + 8, bytes, static_cast<size_t>(count));
    platform::Message message{WM_TERMINAL_ECHO, 0, 0, std::move(packet)};
    // A running, unpaused link posts the echo so that its thread is not held up by the window;
    // otherwise the packet is sent with no time limit.
    if (m_running && !m_pause)
        PostToTarget(std::move(message));
    else
        target->Send(std::move(message), platform::Event::kInfinite);
}

int CDevComm::PlaybackThreadEntry(CDevComm* link)
{
    const int result = link->PlaybackThread();
    // Cleared only after the thread body returned. The thread object stays joinable until
    // StopPlayback joins it, which StartPlayback and StartAcquisition both see to.
    link->m_playbackAlive = false;
    return result;
}

bool CDevComm::OpenPlaybackFile(const std::string& path)
{
    std::lock_guard lock(m_playbackLock);
    if (m_playbackFile)
        std::fclose(m_playbackFile);
    // The path is kept even when the open fails, and StartPlayback tries it again.
    m_playbackPath = path;
    m_playbackFile = std::fopen(path.c_str(), "rbe");
    m_playbackPosition = 0;
    return m_playbackFile != nullptr;
}

void CDevComm::ClosePlaybackFile()
{
    std::lock_guard lock(m_playbackLock);
    if (m_playbackFile)
        std::fclose(m_playbackFile);
    m_playbackFile = nullptr;
}

bool CDevComm::StartPlayback()
{
    if (m_playbackAlive)
        return true;
    if (m_running && m_acquisitionThread.joinable()) {
        m_lastErrorText = "Unable to start data playback thread!";
        return false;
    }
    StopPlayback(); // a replay that ended on its own
    if (m_acquisitionThread.joinable())
        m_acquisitionThread.join();
    if (!GetTarget())
        SetTarget(s_mainTarget);
    if (!OpenPlaybackFile(m_playbackPath)) {
        m_lastErrorText = "Could not open " + m_playbackPath;
        return false;
    }
    // Events and flags are set up before the thread starts, so it cannot meet leftovers of an
    // earlier replay.
    m_resumeEvent.ResetEvent();
    m_pausedEvent.ResetEvent();
    m_playbackWake.ResetEvent();
    m_stepPending = false;
    m_playbackEndPosted = false;
    m_pause = true; // the replay starts parked
    m_running = true;
    m_playbackAlive = true;
    try {
        m_playbackThread = std::thread(&CDevComm::PlaybackThreadEntry, this);
        return true;
    } catch (const std::system_error&) {
        m_lastErrorText = "Unable to start data playback thread!";
    }
    m_playbackAlive = false;
    m_running = false;
    m_pause = false;
    ClosePlaybackFile();
    return false;
}

void CDevComm::StopPlayback()
{
    // m_running is cleared only when there is a replay thread to end, since otherwise it may
    // belong to the reader.
    if (m_playbackThread.joinable()) {
        m_running = false;
        m_pause = false;
        m_resumeEvent.Set();
        m_playbackWake.Set();
        m_playbackThread.join();
    }
    // The lock is taken only after the join and the close: the thread needs it to finish, and
    // ClosePlaybackFile takes it itself.
    ClosePlaybackFile();
    std::lock_guard lock(m_playbackLock);
    m_playbackPosition = 0;
}

int64_t CDevComm::PausePlayback()
{
    std::lock_guard lock(m_playbackLock);
    if (m_playbackAlive && !m_pause) {
        m_resumeEvent.ResetEvent();
        m_pausedEvent.ResetEvent();
        // under the lock, so that the thread reads no record after this one
        m_pause = true;
        m_playbackWake.Set();
    }
    if (!m_playbackFile)
        return -1;
    // Taken on every call, also when already paused, so the file's present place becomes the
    // remembered position.
    m_playbackPosition = ::ftello(m_playbackFile);
    return m_playbackPosition;
}

void CDevComm::ResumePlayback()
{
    std::lock_guard lock(m_playbackLock);
    if (!m_playbackAlive)
        return;
    // Play goes on from the remembered position, wherever the file stands, and drops a step not
    // yet taken.
    if (m_playbackFile)
        ::fseeko(m_playbackFile, m_playbackPosition, SEEK_SET);
    m_stepPending = false;
    if (m_pause) {
        m_pause = false;
        m_resumeEvent.Set();
    }
}

int64_t CDevComm::StepPlayback()
{
    PausePlayback();
    {
        std::lock_guard lock(m_playbackLock);
        if (!m_playbackFile)
            return -1;
        // The thread has not parked yet, so the step is left to ParkPlayback and the position
        // returned is the one before it. Once parked, or with no thread alive, the caller replays
        // the record itself below.
        if (m_playbackAlive && !m_pausedEvent.IsSet()) {
            m_stepPending = true;
            return m_playbackPosition;
        }
        ::fseeko(m_playbackFile, m_playbackPosition, SEEK_SET);
    }
    // Runs without the lock, because reading a record takes it through PlaybackLock.
    const bool stepped = ProcessPlaybackRecord() >= 0;
    std::lock_guard lock(m_playbackLock);
    if (!m_playbackFile)
        return -1;
    return stepped ? m_playbackPosition : -1;
}

bool CDevComm::ParkPlayback()
{
    while (m_pause && m_running) {
        bool step = false;
        {
            std::lock_guard lock(m_playbackLock);
            // Signalling and taking the pending step under one lock leaves no gap: StepPlayback
            // either finds the thread parked and steps itself, or has left a step that is picked
            // up here.
            m_pausedEvent.Set();
            step = m_stepPending.exchange(false);
            if (step && m_playbackFile)
                ::fseeko(m_playbackFile, m_playbackPosition, SEEK_SET);
        }
        if (step)
            ProcessPlaybackRecord();
        else
            m_resumeEvent.Wait(1000);
    }
    return m_running;
}

void CDevComm::NotePlaybackPosition()
{
    // Takes no lock itself; the caller must hold the playback lock.
    if (m_playbackFile)
        m_playbackPosition = ::ftello(m_playbackFile);
}

void CDevComm::WaitPlaybackInterval()
{
    // Reset before the switches are read: a stop or pause changes its switch first and then sets
    // the event, so it is noticed either by the test or by the wait. A negative interval counts as
    // 0.
    m_playbackWake.ResetEvent();
    if (m_pause || !m_running)
        return;
    m_playbackWake.Wait(static_cast<uint32_t>(std::max(0, m_playbackInterval)));
}

bool CDevComm::SendToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    platform::MessageTarget* target = GetTarget();
    if (!target)
        return false;
    constexpr uint32_t kSliceMs = 100;
    // The stop test matters when the window's own thread is joining in StopPlayback: that thread
    // handles no messages meanwhile, and the two would wait on each other.
    return target->SendUnlessHung({message, wParam, lParam, {}}, kSliceMs, m_hungWindowMs,
                                  [this] { return !m_running; });
}

void CDevComm::PostPlaybackEnd()
{
    // The exchange lets one caller through; StartPlayback arms it again.
    if (m_playbackEndPosted.exchange(true))
        return;
    if (platform::MessageTarget* target = GetTarget())
        target->Post({WM_PLAYBACK_END, 0, 0, {}});
}

} // namespace devlink
