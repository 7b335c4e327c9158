#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devlink {

// One USB-serial adapter as its driver shows it in sysfs
// (<root>/bus/usb-serial/devices/<tty>): the port it provides and its
// latency timer.
class CVORegistry {
public:
    CVORegistry(std::string sysfsRoot, std::string ttyName);
    virtual ~CVORegistry() = default;

    // Every adapter the driver lists, in name order.
    static std::vector<CVORegistry> Enumerate(const std::string& sysfsRoot);

    // The device path of the adapter's port; empty when the driver does not list it.
    std::string GetPortName() const;
    // Only adapters that have a latency timer take one.
    bool WriteLatencyTimer(uint32_t milliseconds) const;

private:
    std::string m_dir;
    std::string m_ttyName;
};

} // namespace devlink
