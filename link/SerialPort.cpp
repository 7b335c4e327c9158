/*
 * Drives one serial line for a blocking reader and writer, either directly or through a monitor
 * thread that moves arrivals into an in-memory inbox. Open creates the line and applies the
 * remembered settings; EnableCommEvent then starts the monitor, and from there on Read waits for
 * the data-ready event and takes its bytes from the inbox through ReadBytes. m_rxMutex guards the
 * inbox and decides who may read the line, while m_handMutex guards the handshake by which
 * HandOver and ConsumerDone limit the monitor to one signal per consumer cycle. Fail records a
 * Windows error number in m_lastError.
 */
#include "link/SerialPort.h"

#include "link/EnumerateSerial.h"
#include "link/VORegistry.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace devlink {

using platform::kErrorInvalidHandle;
using platform::kErrorInvalidParameter;
using Steady = std::chrono::steady_clock;

namespace {

// arrivals the monitor takes ahead of the consumer; beyond, they wait in the line
constexpr size_t kInboxLimit = 65536;

uint32_t MsUntil(Steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    // A deadline already past gives a negative count, which would turn into a huge wait if cast as
    // it is.
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

} // namespace

// Absolute paths pass unchanged. COM numbers count from 1 and ttyS from 0, so "COM3" becomes
// /dev/ttyS2; other names, "COM0" among them, only get /dev/ in front, as in /dev/ttyUSB0.
std::string SerialDevicePath(const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return name;
    if (name.size() > 3 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0) &&
        std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int n = std::atoi(name.c_str() + 3);
        if (n >= 1)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return "/dev/" + name;
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Fail(uint32_t error)
{
    m_lastError = error;
    m_commErrors = 0;
    return false;
}

void CSerialPort::SetTarget(platform::MessageTarget* target)
{
    std::lock_guard lock(m_targetMutex);
    m_target = target;
}

void CSerialPort::PostToTarget(platform::Message message)
{
    // Held through the Post, so once SetTarget has returned no post to the previous target is
    // still running.
    std::lock_guard lock(m_targetMutex);
    if (platform::MessageTarget* target = m_target)
        target->Post(std::move(message));
}

bool CSerialPort::IsOpen() const
{
    return m_line && m_line->IsOpen();
}

bool CSerialPort::Open(const std::string& name)
{
    Close();
    m_lastError = 0;
    m_portName = name;
    auto line = m_lineFactory ? m_lineFactory() : MakeTermiosLine();
    if (!line)
        return Fail(kErrorInvalidHandle);
    if (const uint32_t error = line->Open(SerialDevicePath(name)); error != 0)
        return Fail(error);
    m_line = std::move(line);
    m_lineError = 0;
    {
        std::lock_guard lock(m_rxMutex);
        m_inbox.clear();
    }
    if (!Configure(m_baudRate, m_dataBits, m_parity, m_stopBits, m_flowControl, m_readConstant, m_writeConstant)) {
        const uint32_t error = m_lastError;
        m_line->Close();
        m_line.reset();
        return Fail(error);
    }
    return true;
}

bool CSerialPort::Configure(uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits, uint8_t flowControl,
                            uint32_t readConstant, uint32_t writeConstant)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (baud == 0)
        return Fail(kErrorInvalidParameter);
    const LineSettings settings{baud, dataBits, parity, stopBits, flowControl};
    if (const uint32_t error = m_line->Configure(settings); error != 0)
        return Fail(error);
    // Remembered only after the line took them: a refused setting leaves the last good values,
    // which the next Open applies.
    m_baudRate = baud;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
    m_flowControl = flowControl;
    // ten bit times of one byte, plus a millisecond
    const uint32_t perByte = 10000 / baud + 1;
    // At 9600 baud 10000 / 9600 gives 1, so perByte is 2 ms.
    return SetReadTimeouts(m_readInterval, perByte, readConstant) && SetWriteTimeouts(perByte, writeConstant);
}

bool CSerialPort::Close()
{
    m_lastError = 0;
    if (!IsOpen()) {
        m_line.reset();
        return true;
    }
    // The monitor uses m_line, so it has to be joined before the line is closed and freed.
    DisableCommEvent();
    m_line->SetDtr(false);
    // what was written still goes out: a "CO" sent just before closing keeps the instrument measuring
    m_line->Purge(true, false);
    m_line->Close();
    m_line.reset();
    std::lock_guard lock(m_rxMutex);
    m_inbox.clear();
    return true;
}

// The values are only stored; ReadBytes turns them into a deadline. A later Configure replaces the
// per-byte and constant parts but keeps the interval.
bool CSerialPort::SetReadTimeouts(uint32_t interval, uint32_t perByte, uint32_t constant)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    m_readInterval = interval;
    m_readPerByte = perByte;
    m_readConstant = constant;
    return true;
}

bool CSerialPort::SetWriteTimeouts(uint32_t perByte, uint32_t constant)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    m_writePerByte = perByte;
    m_writeConstant = constant;
    return true;
}

// Mode 0 wakes the consumer on any arrival, 1 on a line feed, 2 on the first of wakeBytes, 3 on
// any of up to 16 of them. The returned event is a member of the port, so the caller must not
// delete it or use it after the port is gone.
platform::Event* CSerialPort::EnableCommEvent(uint8_t eventMode, uint8_t timeStampMode, const uint8_t* wakeBytes,
                                              uint32_t wakeByteCount)
{
    m_lastError = 0;
    if (!IsOpen()) {
        Fail(kErrorInvalidHandle);
        return nullptr;
    }
    if (eventMode > 3) {
        Fail(kErrorInvalidParameter);
        return nullptr;
    }
    // A running monitor reads the fields set below without a lock, so it must have ended first.
    DisableCommEvent();
    m_timeStampMode = timeStampMode;
    m_eventMode = eventMode;
    m_wakeCount = 0;
    if (eventMode == 1)
        m_eventChar = 0x0A;
    else if (eventMode == 2)
        m_eventChar = wakeBytes && wakeByteCount > 0 ? wakeBytes[0] : 0;
    else if (eventMode == 3 && wakeBytes) {
        m_wakeCount = std::min<uint32_t>(wakeByteCount, 16);
        std::copy(wakeBytes, wakeBytes + m_wakeCount, m_wakeBytes);
    }
    if (m_line->SetDtr(true) != 0)
        m_lastError = platform::kErrorNotSupported; // recorded only, as the monitor runs without it
    // only the input: what was written before has left our hands, and a
    // command sent just before the monitor starts must still go out
    m_line->Purge(true, false);
    {
        std::lock_guard lock(m_rxMutex);
        m_inbox.clear();
        m_pumping = true;
    }
    m_lineError = 0;
    {
        std::lock_guard lock(m_handMutex);
        m_consumerDone = true;
        m_wakePending = false;
    }
    m_dataReady.ResetEvent();
    m_monitorStop.ResetEvent();
    m_eventRunning = true;
    m_eventThread = std::thread(&CSerialPort::CommEventThread, this);
    return &m_dataReady;
}

bool CSerialPort::DisableCommEvent()
{
    m_lastError = 0;
    if (!IsOpen() && !m_eventThread.joinable())
        return Fail(kErrorInvalidHandle);
    if (!m_eventThread.joinable())
        return true;
    // The flag goes first, then a wake-up for each place the monitor may wait: m_monitorStop for
    // the pause after an empty read, m_rxRoom for a full inbox, Interrupt for the line. Without
    // the last two the join could hang.
    m_eventRunning = false;
    m_timeStampMode = 0;
    m_monitorStop.Set();
    {
        std::lock_guard lock(m_rxMutex); // a monitor waiting for room sees the flag
    }
    m_rxRoom.notify_all();
    m_line->Interrupt();
    ConsumerDone();
    m_eventThread.join();
    // a monitor that was not waiting left the wake-up behind; it would cut the next wait short
    m_line->ClearInterrupt();
    {
        std::lock_guard lock(m_rxMutex);
        // Cleared only after the join, so the monitor and a direct reader don't compete for the
        // line. Bytes left in the inbox stay there for ReadBytes.
        m_pumping = false;
    }
    m_rxArrived.notify_all();
    return true;
}

void CSerialPort::CommEventThread()
{
    std::vector<uint8_t> chunk(4096);
    while (m_eventRunning) {
        if (InboxFull()) {
            // a reader that lags leaves the rest in the line, where nothing is lost;
            // it is woken in any event mode, as nothing more can come before it reads
            HandOver();
            std::unique_lock lock(m_rxMutex);
            m_rxRoom.wait(lock, [this] { return m_inbox.size() < kInboxLimit || !m_eventRunning; });
            continue;
        }
        if (!m_line->WaitReadable(CSerialLine::kInfinite))
            continue;
        size_t got = 0;
        bool wake = false;
        uint32_t error = 0;
        {
            // Held over both the read and the append, so PurgeInput can't fall between them.
            // ReadSome does not wait, so the lock is short. With 65000 bytes in the inbox room is
            // 536, and no more than that is read.
            std::lock_guard lock(m_rxMutex);
            const size_t room = kInboxLimit - std::min(kInboxLimit, m_inbox.size());
            error = m_line->ReadSome(chunk.data(), std::min(chunk.size(), room), got);
            m_inbox.insert(m_inbox.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        }
        if (error != 0) {
            // the device is gone: the consumer hears of it instead of waiting for data that never come
            m_lineError = error;
            m_rxArrived.notify_all();
            m_dataReady.Set();
            break;
        }
        if (got == 0) {
            // The line was reported readable yet gave nothing; the pause keeps the loop from
            // spinning, and DisableCommEvent can cut it short.
            m_monitorStop.Wait(100);
            continue;
        }
        m_rxArrived.notify_all();
        const auto* begin = chunk.data();
        const auto* end = begin + got;
        switch (m_eventMode) {
        case 0:
            wake = true;
            break;
        case 1:
        case 2:
            wake = std::find(begin, end, m_eventChar) != end;
            break;
        default:
            wake = std::find_first_of(begin, end, m_wakeBytes, m_wakeBytes + m_wakeCount) != end;
            break;
        }
        if (!wake)
            continue;
        // With m_timeStampMode 2 the stamp is left to Read. Here it goes before HandOver, so the
        // consumer it wakes finds the new time.
        if (m_eventMode != 0 && m_timeStampMode == 1)
            StampTime();
        HandOver();
    }
}

// The monitor signals at most once per consumer cycle; a wake that comes
// while the consumer is busy is delivered when it is done.
void CSerialPort::HandOver()
{
    std::lock_guard lock(m_handMutex);
    if (m_consumerDone) {
        m_consumerDone = false;
        m_dataReady.Set();
    } else {
        m_wakePending = true;
    }
}

void CSerialPort::ConsumerDone()
{
    std::lock_guard lock(m_handMutex);
    // A pending wake opens the next cycle at once, so m_consumerDone stays false; several wakes
    // during one cycle have merged into this one.
    if (m_wakePending) {
        m_wakePending = false;
        m_dataReady.Set();
    } else {
        m_consumerDone = true;
    }
}

void CSerialPort::StampTime()
{
    const auto now = m_utc ? m_clock->UtcTime() : m_clock->LocalTime();
    std::lock_guard lock(m_stampMutex);
    m_timeStamp = now;
}

platform::CivilTime CSerialPort::GetTimeStamp() const
{
    std::lock_guard lock(m_stampMutex);
    return m_timeStamp;
}

bool CSerialPort::InboxFull()
{
    std::lock_guard lock(m_rxMutex);
    return m_inbox.size() >= kInboxLimit;
}

// The caller must hold m_rxMutex. Taking bytes may free a monitor that waits for room.
size_t CSerialPort::TakeInbox(uint8_t* buffer, size_t count)
{
    const size_t n = std::min(count, m_inbox.size());
    std::copy_n(m_inbox.begin(), n, buffer);
    m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<long>(n));
    if (n > 0)
        m_rxRoom.notify_all();
    return n;
}

// Running out of time is no failure: the result is true with fewer bytes than asked, perhaps none.
// On a line error it is false, and bytesRead still counts what came before.
bool CSerialPort::ReadBytes(void* buffer, uint32_t count, uint32_t* bytesRead)
{
    m_lastError = 0;
    *bytesRead = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    auto* out = static_cast<uint8_t*>(buffer);
    const bool immediate = m_readInterval == kMaxDword && m_readPerByte == 0 && m_readConstant == 0;
    // what is queued, or else the first bytes to come within the constant
    const bool firstArrival =
        m_readInterval == kMaxDword && m_readPerByte == kMaxDword && m_readConstant != 0 && m_readConstant != kMaxDword;
    // With 2 ms per byte, a constant of 500 and 100 bytes wanted, the deadline is 700 ms away. The
    // product is taken in 64 bits so that a large count can't wrap.
    const uint64_t total =
        firstArrival ? m_readConstant : static_cast<uint64_t>(m_readPerByte) * count + m_readConstant;
    const auto deadline = Steady::now() + std::chrono::milliseconds(total);
    const bool useInterval = m_readInterval != 0 && m_readInterval != kMaxDword;
    size_t got = 0;
    while (got < count) {
        std::unique_lock lock(m_rxMutex);
        // The inbox comes first even with the monitor off, as its bytes are older than those on
        // the line.
        got += TakeInbox(out + got, count - got);
        if (!m_pumping) {
            size_t n = 0;
            if (const uint32_t error = m_line->ReadSome(out + got, count - got, n); error != 0) {
                *bytesRead = static_cast<uint32_t>(got);
                return Fail(error);
            }
            got += n;
        }
        if (got >= count || immediate || (firstArrival && got > 0))
            break;
        // Tested after the inbox was emptied, so bytes that arrived before the line was lost are
        // delivered ahead of the error.
        if (m_pumping && m_lineError != 0) {
            *bytesRead = static_cast<uint32_t>(got);
            return Fail(m_lineError);
        }
        uint32_t wait = MsUntil(deadline);
        // The interval counts only once a byte is in: with 500 ms left and an interval of 20, the
        // wait is 20, and silence that long ends the read.
        if (useInterval && got > 0)
            wait = std::min(wait, m_readInterval);
        if (wait == 0)
            break;
        if (m_pumping) {
            if (!m_rxArrived.wait_for(lock, std::chrono::milliseconds(wait),
                                      [this] { return !m_inbox.empty() || !m_pumping || m_lineError != 0; }) &&
                useInterval && got > 0)
                break;
        } else {
            // Waiting with the lock held would block QueuedBytes and PurgeInput on other threads.
            lock.unlock();
            if (!m_line->WaitReadable(wait) && useInterval && got > 0)
                break;
        }
    }
    *bytesRead = static_cast<uint32_t>(got);
    return true;
}

// While the monitor runs only the inbox counts, since bytes on the line still have to pass through
// it. Without it m_line is used directly, so callers check IsOpen first.
uint32_t CSerialPort::QueuedBytes()
{
    std::lock_guard lock(m_rxMutex);
    uint32_t queued = static_cast<uint32_t>(m_inbox.size());
    if (!m_pumping) {
        uint32_t onLine = 0;
        if (m_line->Queued(onLine) == 0)
            queued += onLine;
    }
    return queued;
}

// With a monitor this waits up to timeoutMs for its signal; without one the timeout is not used
// and only what is already queued is returned. True with 0 bytes means nothing was queued.
bool CSerialPort::Read(void* buffer, uint32_t count, uint32_t timeoutMs, uint32_t* bytesRead)
{
    m_lastError = 0;
    *bytesRead = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (m_eventThread.joinable()) {
        if (!m_dataReady.Wait(timeoutMs)) {
            ConsumerDone();
            // a plain time-out leaves no error; a line that is gone says so after every wait
            return m_lineError == 0 ? false : Fail(m_lineError);
        }
        // Must come before ConsumerDone, which may set the event again for a pending wake;
        // resetting afterwards would erase that signal.
        m_dataReady.ResetEvent();
        if (m_timeStampMode == 2)
            StampTime();
        ConsumerDone();
    }
    const uint32_t queued = QueuedBytes();
    if (queued == 0)
        return m_lineError == 0 || Fail(m_lineError);
    if (!ReadBytes(buffer, std::min(queued, count), bytesRead)) {
        // Kept aside because PurgeInput resets m_lastError.
        const uint32_t error = m_lastError;
        PurgeInput();
        m_lastError = error;
        return false;
    }
    // what this read had no room for, or the end of a line that went, comes with the next read at once;
    // later arrivals wake it by the event mode as ever
    if (m_eventThread.joinable() && ((*bytesRead == count && QueuedBytes() > 0) || m_lineError != 0))
        HandOver();
    return true;
}

bool CSerialPort::Write(const void* buffer, uint32_t count, uint32_t* bytesWritten)
{
    m_lastError = 0;
    *bytesWritten = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    const uint64_t total = static_cast<uint64_t>(m_writePerByte) * count + m_writeConstant;
    size_t written = 0;
    // The cap keeps the time within the int of milliseconds that poll takes.
    const uint32_t error = m_line->Write(static_cast<const uint8_t*>(buffer), count,
                                         static_cast<uint32_t>(std::min<uint64_t>(total, 0x7FFFFFFF)), written);
    *bytesWritten = static_cast<uint32_t>(written);
    if (error != 0)
        return Fail(error);
    return true;
}

// Takes up to 512 bytes under the read timeouts and returns those before the first NUL; the rest
// of what was read is dropped. An error gives an empty string, with the code in m_lastError.
std::string CSerialPort::ReadString()
{
    char buffer[512];
    uint32_t got = 0;
    if (!ReadBytes(buffer, sizeof buffer, &got))
        return {};
    return std::string(buffer, std::find(buffer, buffer + got, '\0'));
}

bool CSerialPort::SendLineBreak(uint32_t milliseconds)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (const uint32_t error = m_line->SetBreak(true); error != 0)
        return Fail(error);
    m_clock->Sleep(milliseconds);
    if (const uint32_t error = m_line->SetBreak(false); error != 0)
        return Fail(error);
    return true;
}

bool CSerialPort::SetDtr(bool on)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    const uint32_t error = m_line->SetDtr(on);
    return error == 0 || Fail(error);
}

bool CSerialPort::SetRts(bool on)
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    const uint32_t error = m_line->SetRts(on);
    return error == 0 || Fail(error);
}

bool CSerialPort::PurgeOutput()
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    const uint32_t error = m_line->Purge(false, true);
    return error == 0 || Fail(error);
}

bool CSerialPort::PurgeInput()
{
    m_lastError = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    // One lock covers inbox and line, so the monitor can't move bytes from one to the other
    // between the two purges.
    std::lock_guard lock(m_rxMutex);
    m_inbox.clear();
    m_rxRoom.notify_all();
    const uint32_t error = m_line->Purge(true, false);
    m_commErrors = 0;
    return error == 0 || Fail(error);
}

// Discards input until a 100 ms pause brings nothing or the limit has passed. The limit is tested
// after each round, so even 0 allows one. The unsigned difference survives a tick counter wrap:
// from 0xFFFFFFF0 to 0x10 is 32 ms.
bool CSerialPort::DrainInput(uint32_t limitMs)
{
    const uint32_t start = m_clock->TickCount();
    for (;;) {
        m_clock->Sleep(100);
        const uint32_t queued = IsOpen() ? QueuedBytes() : 0;
        PurgeInput();
        if (queued == 0 || m_clock->TickCount() - start > limitMs)
            break;
    }
    return true;
}

bool CSerialPort::WaitForInput(uint32_t ms)
{
    if (!IsOpen())
        return false;
    std::unique_lock lock(m_rxMutex);
    if (!m_inbox.empty())
        return true;
    // Also true when the monitor stops or the line is lost, so true does not promise a byte; none
    // are taken here.
    if (m_pumping)
        return m_rxArrived.wait_for(lock, std::chrono::milliseconds(ms),
                                    [this] { return !m_inbox.empty() || !m_pumping || m_lineError != 0; });
    lock.unlock();
    return m_line->WaitReadable(ms);
}

bool CSerialPort::SetLatencyTimer(uint32_t milliseconds)
{
    m_lastError = 0;
    // the reopen would take the line from under the monitor and its reader
    if (m_eventThread.joinable())
        return Fail(platform::kErrorBusy);
    std::error_code ec;
    const std::string device = SerialDevicePath(m_portName);
    // Resolves symbolic links, so a port opened through an alias still matches the adapter's own
    // device name.
    const auto real = std::filesystem::weakly_canonical(device, ec);
    const std::string ours = ec ? device : real.string();
    for (const auto& adapter : CVORegistry::Enumerate(m_sysfsRoot))
        if (adapter.GetPortName() == ours)
            adapter.WriteLatencyTimer(milliseconds);

    // the driver takes the new value when the port opens again
    const bool wasOpen = IsOpen();
    // Failing to open counts as an error only if the port was open before.
    if (!Open(m_portName))
        return !wasOpen;
    if (!wasOpen)
        Close();
    return true;
}

bool CSerialPort::EnumeratePorts(std::vector<std::string>& names)
{
    CEnumerateSerial::UsingRegistry(names, m_sysfsRoot);
    return true;
}

} // namespace devlink
