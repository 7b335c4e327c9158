#pragma once

#include <string>
#include <vector>

namespace devlink {

// The PC's serial ports as device paths, each once and sorted: every tty in
// <sys>/class/tty that has a device behind it, and the devices that the
// stable names in <dev>/serial/by-id lead to.
class CEnumerateSerial {
public:
    static bool UsingRegistry(std::vector<std::string>& names, const std::string& sysRoot = "/sys",
                              const std::string& devRoot = "/dev");
};

} // namespace devlink
