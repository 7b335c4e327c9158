#pragma once

#include "link/SerialLine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace devlink {

// A serial cable in memory. The port end is a CSerialLine for CSerialPort;
// the far end (a simulated instrument) reads what the port wrote, writes
// back, listens at its own baud rate and sees BREAK, DTR and RTS. Bytes sent
// at one baud rate and heard at another arrive garbled.
class CMemoryWire : public std::enable_shared_from_this<CMemoryWire> {
public:
    static std::shared_ptr<CMemoryWire> Create();

    // A fresh port end on this wire; CSerialPort takes one per Open.
    std::unique_ptr<CSerialLine> MakePortEnd();

    // Far end.
    void SetFarBaud(uint32_t baud);
    uint32_t FarBaud() const;
    uint32_t PortBaud() const;
    void FarWrite(const uint8_t* bytes, size_t count);
    void FarWrite(const std::vector<uint8_t>& bytes) { FarWrite(bytes.data(), bytes.size()); }
    // Waits up to timeoutMs for bytes from the port, or a BREAK edge; takes the bytes.
    std::vector<uint8_t> FarRead(uint32_t timeoutMs);
    bool BreakOn() const;
    bool Dtr() const;
    bool Rts() const;
    bool PortOpen() const;
    // Called on every BREAK edge of the port, on the port's thread.
    void SetBreakHandler(std::function<void(bool on)> handler);
    // Wakes a far end waiting in FarRead.
    void WakeFar();

private:
    friend class CMemoryPortEnd;
    CMemoryWire() = default;
    uint8_t Garble(uint8_t byte) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_toPortCv;
    std::condition_variable m_toFarCv;
    std::deque<uint8_t> m_toPort;
    std::deque<uint8_t> m_toFar;
    LineSettings m_port;
    uint32_t m_farBaud = 9600;
    bool m_open = false;
    bool m_break = false;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_interrupt = false;
    bool m_farWake = false;
    std::function<void(bool)> m_onBreak;
};

} // namespace devlink
