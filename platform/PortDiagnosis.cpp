/*
 * Explains a failed device open by combining the error number with what the process folders show.
 * Each numbered folder under the proc root is a process, and its "fd" links name the files it has
 * open; a link equal to the device marks a holder. The tests run from the most specific cause to a
 * general message.
 */
#include "platform/PortDiagnosis.h"

#include "platform/WinError.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string ProcessName(const fs::path& processDir)
{
    // If the process has ended or the file cannot be read, the name stays empty and HolderText
    // writes "process" instead.
    std::ifstream comm(processDir / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool HoldsDevice(const fs::path& processDir, const fs::path& device)
{
    std::error_code ec;
    // A descriptor folder that cannot be read sets ec and ends the loop, so that process is not
    // reported as a holder.
    for (fs::directory_iterator it(processDir / "fd", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError && target == device)
            return true;
    }
    return false;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string HolderText(const std::vector<DeviceHolder>& holders)
{
    // Gives, for example, "getty (pid 812), process (pid 900)".
    std::string text;
    for (const DeviceHolder& holder : holders) {
        if (!text.empty())
            text += ", ";
        text +=
            (holder.name.empty() ? std::string("process") : holder.name) + " (pid " + std::to_string(holder.pid) + ")";
    }
    return text;
}

} // namespace

std::vector<DeviceHolder> FindDeviceHolders(const std::string& devicePath, const std::string& procRoot)
{
    std::error_code ec;
    // The descriptor links name the real device, so a symbolic link given as the path must be
    // resolved before comparing. If that fails, the path is compared as given.
    fs::path device = fs::canonical(devicePath, ec);
    if (ec)
        device = devicePath;
    std::vector<DeviceHolder> holders;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (IsNumber(pid) && HoldsDevice(it->path(), device))
            holders.push_back({std::stoi(pid), ProcessName(it->path())});
    }
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return holders;
}

std::string DescribePortOpenFailure(const std::string& devicePath, uint32_t error, const std::string& procRoot)
{
    std::error_code ec;
    // Checked before any search for holders, since a missing device cannot be in use.
    if (error == kErrorFileNotFound || error == kErrorPathNotFound || !fs::exists(devicePath, ec))
        return devicePath + " does not exist: the device is not plugged in, or the name is wrong.";
    if (error == kErrorAccessDenied)
        return "No permission to use " + devicePath +
               ": add the user to the group that owns it (usually dialout) and log in again.";
    std::vector<DeviceHolder> holders = FindDeviceHolders(devicePath, procRoot);
    const int self = static_cast<int>(::getpid());
    // This process may itself have the device open, and the message is meant to name other
    // programs.
    std::erase_if(holders, [self](const DeviceHolder& h) { return h.pid == self; });
    if (!holders.empty())
        return devicePath + " is in use by " + HolderText(holders) + ".";
    // Reached when no holder was found, for instance because another user's descriptors are not
    // readable.
    if (error == kErrorBusy || error == kErrorSharingViolation)
        return devicePath + " is in use by another program.";
    return devicePath + " could not be opened (error " + std::to_string(error) + ").";
}

} // namespace platform
