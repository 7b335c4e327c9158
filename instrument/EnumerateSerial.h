#pragma once

#include <string>
#include <vector>

namespace instrument {

// The PC's serial ports as device paths: every tty in <sys>/class/tty that
// has a device behind it, then the stable names in <dev>/serial/by-id.
class CEnumerateSerial {
public:
    static bool UsingRegistry(std::vector<std::string>& names, const std::string& sysRoot = "/sys",
                              const std::string& devRoot = "/dev");
};

} // namespace instrument
