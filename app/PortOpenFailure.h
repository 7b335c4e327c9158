#pragma once

#include <string>

namespace app {

// "Unable to open port." and why, by the port's error number: no
// permission, no such device, or in use (by whom, when /proc tells).
std::string PortOpenFailureText(const std::string& port, int error, const std::string& procRoot = "/proc");

// The name and process id of a process that holds the device open, or
// empty; looks through the open files of every process it may read.
std::string DeviceHolder(const std::string& devicePath, const std::string& procRoot = "/proc");

} // namespace app
