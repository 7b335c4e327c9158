#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// A simulated device at the far end of a serial line, as a driver serves
// it: what arrived goes in, what is due comes out. Times are milliseconds
// of any steady clock.
class CSimDevice {
public:
    virtual ~CSimDevice() = default;
    virtual void Receive(const uint8_t* bytes, size_t count, uint32_t now) = 0;
    // A line BREAK, which a pseudo-terminal cannot carry.
    virtual void LineBreak(uint32_t now) = 0;
    virtual std::vector<uint8_t> TakeDue(uint32_t now) = 0;
    virtual bool HasOutput() const = 0;
    // True, with the rate, when the rate changed since `seen` changes; takes them.
    virtual bool BaudChangedSince(uint32_t& seen, uint32_t& baud) const = 0;
};

} // namespace sim
