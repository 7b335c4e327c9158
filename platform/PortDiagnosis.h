#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A process that has a device open.
struct DeviceHolder {
    int pid = 0;
    std::string name;
};

// The processes under <proc> that hold the device open, by pid.
std::vector<DeviceHolder> FindDeviceHolders(const std::string& devicePath, const std::string& procRoot = "/proc");

// Why a serial device did not open, in words for the user: the device is
// missing, the user may not use it (and how that is granted), or it is busy
// (naming who holds it). `error` is the last-error number the open left.
std::string DescribePortOpenFailure(const std::string& devicePath, uint32_t error,
                                    const std::string& procRoot = "/proc");

} // namespace platform
