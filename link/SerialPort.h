#pragma once

#include "link/SerialLine.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/MessageTarget.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devlink {

// The device a port name stands for: a path as given, "COMn" as the n-th
// standard port, any other name under /dev.
std::string SerialDevicePath(const std::string& name);

// The one serial port of the program: line settings, per-byte time-outs
// from the baud rate, an event monitor that wakes one consumer when data
// arrive, purge, BREAK and DTR. Operations never throw or show anything;
// they leave a Windows error number in GetLastError().
class CSerialPort {
public:
    using LineFactory = std::function<std::unique_ptr<CSerialLine>()>;

    static constexpr uint32_t kMaxDword = 0xFFFFFFFF;

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Where Open gets its line; a termios device unless a test gives another.
    void SetLineFactory(LineFactory factory) { m_lineFactory = std::move(factory); }
    // No clock means the PC's own.
    void SetClock(platform::Clock* clock) { m_clock = clock ? clock : &platform::SystemClock::Instance(); }
    platform::Clock& GetClock() const { return *m_clock; }

    bool Open(const std::string& name);
    bool Configure(uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits, uint8_t flowControl,
                   uint32_t readConstant, uint32_t writeConstant);
    bool Close();
    bool IsOpen() const;

    bool SetReadTimeouts(uint32_t interval, uint32_t perByte, uint32_t constant);
    bool SetWriteTimeouts(uint32_t perByte, uint32_t constant);

    // Starts the monitor; the data-ready event, or none on failure.
    platform::Event* EnableCommEvent(uint8_t eventMode, uint8_t timeStampMode, const uint8_t* wakeBytes,
                                     uint32_t wakeByteCount);
    bool DisableCommEvent();
    bool IsCommEventRunning() const { return m_eventThread.joinable(); }

    bool ReadBytes(void* buffer, uint32_t count, uint32_t* bytesRead);
    bool Read(void* buffer, uint32_t count, uint32_t timeoutMs, uint32_t* bytesRead);
    bool Write(const void* buffer, uint32_t count, uint32_t* bytesWritten);
    std::string ReadString();

    bool SendLineBreak(uint32_t milliseconds);
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool PurgeOutput();
    bool PurgeInput();
    bool DrainInput(uint32_t limitMs);
    // Waits up to `ms` for a byte to read; true when one is queued.
    bool WaitForInput(uint32_t ms);

    // Writes the USB-serial adapter's latency timer and reopens the port so
    // that the driver takes it; false when the port does not reopen, and
    // refused (busy) while the event monitor runs.
    bool SetLatencyTimer(uint32_t milliseconds);
    // The PC's serial ports as device paths (CEnumerateSerial); empty when none are found.
    bool EnumeratePorts(std::vector<std::string>& names);

    uint32_t GetLastError() const { return m_lastError; }
    const std::string& GetPortName() const { return m_portName; }
    uint32_t GetBaudRate() const { return m_baudRate; }
    uint8_t GetDataBits() const { return m_dataBits; }
    uint8_t GetParity() const { return m_parity; }
    uint8_t GetStopBits() const { return m_stopBits; }
    uint8_t GetFlowControl() const { return m_flowControl; }
    uint32_t GetReadInterval() const { return m_readInterval; }
    uint32_t GetReadTimeoutPerByte() const { return m_readPerByte; }
    uint32_t GetReadTimeoutConstant() const { return m_readConstant; }
    uint32_t GetWriteTimeoutPerByte() const { return m_writePerByte; }
    uint32_t GetWriteTimeoutConstant() const { return m_writeConstant; }
    platform::CivilTime GetTimeStamp() const;

    bool IsUtc() const { return m_utc != 0; }
    void SetUtc(bool utc) { m_utc = utc ? 1 : 0; }
    // The window that hears the port's messages. Once SetTarget returns, no
    // post to the window it replaced is under way, so that window may close.
    void SetTarget(platform::MessageTarget* target);
    platform::MessageTarget* GetTarget() const { return m_target; }
    // Posts to the present window, if there is one; from any thread.
    void PostToTarget(platform::Message message);

    // Where the USB-serial adapters' driver data live (a test gives its own tree).
    void SetSysfsRoot(std::string root) { m_sysfsRoot = std::move(root); }
    const std::string& GetSysfsRoot() const { return m_sysfsRoot; }

protected:
    // Ends a consumer's wait in Read at once (it reads what is queued, maybe nothing).
    void WakeReader() { m_dataReady.Set(); }

    // written by the reader and the commands alike
    std::atomic<uint32_t> m_lastError{0};

private:
    bool Fail(uint32_t error);
    uint32_t QueuedBytes();
    bool InboxFull();
    size_t TakeInbox(uint8_t* buffer, size_t count);
    void CommEventThread();
    void HandOver();
    void ConsumerDone();
    void StampTime();

    std::string m_portName = "COM1";
    int32_t m_utc = 0;
    uint32_t m_baudRate = 9600;
    uint8_t m_dataBits = 8;
    uint8_t m_parity = 0;
    uint8_t m_stopBits = 0;
    uint8_t m_flowControl = 2;
    uint32_t m_readInterval = 0;
    uint32_t m_readPerByte = 2;
    uint32_t m_readConstant = 1000;
    uint32_t m_writePerByte = 2;
    uint32_t m_writeConstant = 1000;
    uint32_t m_inQueueSize = 8192;
    uint32_t m_outQueueSize = 8192;
    std::atomic<uint8_t> m_timeStampMode{0};
    uint8_t m_eventMode = 0;
    uint32_t m_wakeCount = 0;
    uint8_t m_wakeBytes[16] = {};
    uint8_t m_eventChar = 0;
    std::unique_ptr<CSerialLine> m_line;
    std::atomic<uint32_t> m_commErrors{0};
    // what ended the monitor: the line failed (gone), reported by every read after the queued bytes
    std::atomic<uint32_t> m_lineError{0};
    std::atomic<bool> m_eventRunning{false};
    mutable std::mutex m_stampMutex;
    platform::CivilTime m_timeStamp;
    std::thread m_eventThread;
    platform::Event m_dataReady{platform::Event::Reset::Manual, true};
    platform::Event m_monitorStop{platform::Event::Reset::Manual, false};
    // read by the reader, swapped by the window's thread
    std::atomic<platform::MessageTarget*> m_target{nullptr};
    std::mutex m_targetMutex; // held while a post is under way

    // While the monitor runs it moves arrivals from the line to the inbox,
    // and every read takes from there.
    std::mutex m_rxMutex;
    std::condition_variable m_rxArrived;
    std::condition_variable m_rxRoom;
    std::deque<uint8_t> m_inbox;
    bool m_pumping = false;

    std::mutex m_handMutex;
    bool m_consumerDone = true;
    bool m_wakePending = false;

    LineFactory m_lineFactory;
    platform::Clock* m_clock = &platform::SystemClock::Instance();
    std::string m_sysfsRoot = "/sys";
};

} // namespace devlink
