/*
 * Joins two byte queues and a set of control line flags into a serial link that needs no hardware.
 * Port-end writes go to the far queue, FarWrite fills the port queue, and a condition variable for
 * each direction wakes its reader. One mutex guards queues, rates, flags and break handler, and is
 * released before the far end is notified or the handler runs. Port ends share ownership of the
 * wire, so it outlives them.
 */
#include "link/MemoryLine.h"

#include "platform/WinError.h"

#include <chrono>

namespace devlink {

using std::chrono::milliseconds;

class CMemoryPortEnd final : public CSerialLine {
public:
    explicit CMemoryPortEnd(std::shared_ptr<CMemoryWire> wire) : m_wire(std::move(wire)) {}
    ~CMemoryPortEnd() override { Close(); }

    uint32_t Open(const std::string&) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        m_wire->m_open = true;
        m_open = true;
        return 0;
    }

    void Close() override
    {
        std::lock_guard lock(m_wire->m_mutex);
        // An end that is not open leaves the wire alone. The destructor also comes here, so an end
        // closed earlier can be destroyed after a newer one has opened without marking the wire
        // closed or dropping the newer end's lines.
        if (!m_open)
            return;
        m_open = false;
        m_wire->m_open = false;
        m_wire->m_dtr = m_wire->m_rts = m_wire->m_break = false;
    }

    bool IsOpen() const override
    {
        std::lock_guard lock(m_wire->m_mutex);
        return m_open;
    }

    uint32_t Configure(const LineSettings& settings) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        m_wire->m_port = settings;
        return 0;
    }

    // An interrupt wins over waiting bytes and is used up by the call that sees it; the bytes stay
    // queued for the next call. Because the flag is kept, an interrupt raised before the wait
    // begins ends it at once.
    bool WaitReadable(uint32_t timeoutMs) override
    {
        std::unique_lock lock(m_wire->m_mutex);
        const auto ready = [this] { return !m_wire->m_toPort.empty() || m_wire->m_interrupt; };
        if (timeoutMs == kInfinite)
            m_wire->m_toPortCv.wait(lock, ready);
        else
            m_wire->m_toPortCv.wait_for(lock, milliseconds(timeoutMs), ready);
        if (m_wire->m_interrupt) {
            m_wire->m_interrupt = false;
            return false;
        }
        return !m_wire->m_toPort.empty();
    }

    void Interrupt() override
    {
        {
            std::lock_guard lock(m_wire->m_mutex);
            m_wire->m_interrupt = true;
        }
        m_wire->m_toPortCv.notify_all();
    }

    void ClearInterrupt() override
    {
        std::lock_guard lock(m_wire->m_mutex);
        m_wire->m_interrupt = false;
    }

    uint32_t ReadSome(uint8_t* buffer, size_t count, size_t& got) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        auto& q = m_wire->m_toPort;
        got = 0;
        while (got < count && !q.empty()) {
            // The rates are compared when the byte is read, not when FarWrite queued it, so a
            // Configure call in between decides how queued bytes arrive. In the other direction
            // Write garbles at sending time.
            buffer[got++] = m_wire->Garble(q.front());
            q.pop_front();
        }
        return 0;
    }

    uint32_t Write(const uint8_t* buffer, size_t count, uint32_t, size_t& written) override
    {
        {
            std::lock_guard lock(m_wire->m_mutex);
            for (size_t i = 0; i < count; ++i)
                m_wire->m_toFar.push_back(m_wire->Garble(buffer[i]));
        }
        m_wire->m_toFarCv.notify_all();
        written = count;
        return 0;
    }

    uint32_t Queued(uint32_t& count) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        count = static_cast<uint32_t>(m_wire->m_toPort.size());
        return 0;
    }

    uint32_t Purge(bool input, bool output) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        if (input)
            m_wire->m_toPort.clear();
        (void)output; // written bytes are on the wire at once
        return 0;
    }

    uint32_t SetBreak(bool on) override
    {
        std::function<void(bool)> handler;
        {
            std::lock_guard lock(m_wire->m_mutex);
            // Setting the same level again is no edge: it neither wakes the far end nor calls the
            // handler.
            if (m_wire->m_break == on)
                return 0;
            m_wire->m_break = on;
            m_wire->m_farWake = true;
            // Copied under the lock but called after it, since the handler may use wire methods
            // such as FarWrite that lock the same non-recursive mutex.
            handler = m_wire->m_onBreak;
        }
        m_wire->m_toFarCv.notify_all();
        if (handler)
            handler(on);
        return 0;
    }

    uint32_t SetDtr(bool on) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        m_wire->m_dtr = on;
        return 0;
    }

    uint32_t SetRts(bool on) override
    {
        std::lock_guard lock(m_wire->m_mutex);
        m_wire->m_rts = on;
        return 0;
    }

private:
    std::shared_ptr<CMemoryWire> m_wire;
    bool m_open = false;
};

std::shared_ptr<CMemoryWire> CMemoryWire::Create()
{
    // make_shared cannot reach the private constructor. Shared ownership from the start is what
    // lets MakePortEnd use shared_from_this.
    return std::shared_ptr<CMemoryWire>(new CMemoryWire);
}

std::unique_ptr<CSerialLine> CMemoryWire::MakePortEnd()
{
    return std::make_unique<CMemoryPortEnd>(shared_from_this());
}

// The caller must hold the mutex, as both rates are read without locking. With unequal rates 0x06
// becomes 0x06 ^ 0x55 = 0x53, then 0xD3 with the high bit set.
uint8_t CMemoryWire::Garble(uint8_t byte) const
{
    // never an ASCII letter, acknowledge or negative byte
    return m_port.baud == m_farBaud ? byte : static_cast<uint8_t>(0x80 | (byte ^ 0x55));
}

void CMemoryWire::SetFarBaud(uint32_t baud)
{
    std::lock_guard lock(m_mutex);
    m_farBaud = baud;
}

uint32_t CMemoryWire::FarBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_farBaud;
}

uint32_t CMemoryWire::PortBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_port.baud;
}

void CMemoryWire::FarWrite(const uint8_t* bytes, size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        m_toPort.insert(m_toPort.end(), bytes, bytes + count);
    }
    m_toPortCv.notify_all();
}

std::vector<uint8_t> CMemoryWire::FarRead(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // An empty result means a time-out or a wake without bytes. A wake raised before the call is
    // remembered and ends this wait at once.
    m_toFarCv.wait_for(lock, milliseconds(timeoutMs), [this] { return !m_toFar.empty() || m_farWake; });
    m_farWake = false;
    std::vector<uint8_t> bytes(m_toFar.begin(), m_toFar.end());
    m_toFar.clear();
    return bytes;
}

bool CMemoryWire::BreakOn() const
{
    std::lock_guard lock(m_mutex);
    return m_break;
}

bool CMemoryWire::Dtr() const
{
    std::lock_guard lock(m_mutex);
    return m_dtr;
}

bool CMemoryWire::Rts() const
{
    std::lock_guard lock(m_mutex);
    return m_rts;
}

bool CMemoryWire::PortOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void CMemoryWire::SetBreakHandler(std::function<void(bool)> handler)
{
    std::lock_guard lock(m_mutex);
    m_onBreak = std::move(handler);
}

void CMemoryWire::WakeFar()
{
    {
        std::lock_guard lock(m_mutex);
        m_farWake = true;
    }
    m_toFarCv.notify_all();
}

} // namespace devlink
