#pragma once

#include "link/MemoryLine.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimInstrument.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace sim {

// Serves a simulated device on a transport from a thread of its own,
// until stopped or destroyed.
class CSimLink {
public:
    explicit CSimLink(CSimDevice& device) : m_device(device) {}
    virtual ~CSimLink() = default;
    CSimLink(const CSimLink&) = delete;
    CSimLink& operator=(const CSimLink&) = delete;

    void Stop();
    // Milliseconds since the link started; the times of CSimInstrument::GetHeard.
    uint32_t Now() const;

protected:
    void Run();
    // Waits a little for bytes from the port and takes them.
    virtual std::vector<uint8_t> Take() = 0;
    virtual void Put(const std::vector<uint8_t>& bytes) = 0;
    // How long Take may wait for the port.
    int PollMs() const;

    CSimDevice& m_device;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The device on the master side of a pseudo-terminal pair.
class CSimPty final : public CSimLink {
public:
    explicit CSimPty(CSimDevice& device);
    ~CSimPty() override;

    // Opens the pair and starts serving; false when no pair could be had.
    bool Start();
    // The port to connect to.
    const std::string& PortName() const { return m_portName; }

private:
    std::vector<uint8_t> Take() override;
    void Put(const std::vector<uint8_t>& bytes) override;

    int m_master = -1;
    int m_slaveHold = -1; // keeps the line up while no port is open on it
    std::string m_portName;
};

// The device at the far end of an in-memory wire: it hears the port's
// BREAK and listens at its own baud rate.
class CSimWire final : public CSimLink {
public:
    CSimWire(CSimDevice& device, std::shared_ptr<devlink::CMemoryWire> wire);
    ~CSimWire() override;

private:
    std::vector<uint8_t> Take() override;
    void Put(const std::vector<uint8_t>& bytes) override;

    std::shared_ptr<devlink::CMemoryWire> m_wire;
    uint32_t m_baudChanges = ~0u; // the device's rate changes the wire has taken
};

} // namespace sim
