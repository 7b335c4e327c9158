#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace devlink {

// Line parameters with the codes the settings store: parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two; flow
// control 0 Xon/Xoff, 1 hardware, 2 none.
struct LineSettings {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
    uint8_t flowControl = 2;
};

// What CSerialPort drives: a termios device (real port or pseudo-terminal),
// or an in-memory line for tests that need a BREAK, DTR or a baud mismatch.
// Every call returns a Windows error number, 0 on success.
class CSerialLine {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    virtual ~CSerialLine() = default;

    virtual uint32_t Open(const std::string& path) = 0;
    // Gives the device back with the settings it had before Open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual uint32_t Configure(const LineSettings& settings) = 0;

    // True when bytes are queued; false when the time passed or Interrupt was called.
    virtual bool WaitReadable(uint32_t timeoutMs) = 0;
    // Ends one pending or the next WaitReadable early (from any thread).
    virtual void Interrupt() = 0;
    // Forgets an Interrupt that no WaitReadable took.
    virtual void ClearInterrupt() = 0;
    // Takes what is queued, up to count bytes, without waiting; an error once
    // the device is gone (hung up, unplugged).
    virtual uint32_t ReadSome(uint8_t* buffer, size_t count, size_t& got) = 0;
    virtual uint32_t Write(const uint8_t* buffer, size_t count, uint32_t timeoutMs, size_t& written) = 0;
    virtual uint32_t Queued(uint32_t& count) = 0;
    virtual uint32_t Purge(bool input, bool output) = 0;

    virtual uint32_t SetBreak(bool on) = 0;
    virtual uint32_t SetDtr(bool on) = 0;
    virtual uint32_t SetRts(bool on) = 0;
};

// A serial device or pseudo-terminal, opened exclusively.
std::unique_ptr<CSerialLine> MakeTermiosLine();

} // namespace devlink
