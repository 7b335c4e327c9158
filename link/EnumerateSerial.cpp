/*
 * Lists serial devices by scanning two directories, one of ttys and one of stable-name links, and
 * merging both into a sorted list of paths. Directory errors end a scan quietly, so only a missing
 * class directory makes the call fail; an empty list still counts as success.
 */
#include "link/EnumerateSerial.h"

#include <algorithm>
#include <filesystem>

namespace devlink {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SortedEntries(const std::string& dir, bool needDevice)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code exists;
        // The device entry marks a tty with hardware behind it; virtual consoles have none.
        if (!needDevice || fs::exists(it->path() / "device", exists))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The device a by-id name leads to; empty when it leads nowhere.
std::string LinkedDevice(const fs::path& link)
{
    std::error_code ec;
    // A relative target counts from the link's own directory: ../../ttyUSB0 in /dev/serial/by-id
    // becomes /dev/ttyUSB0.
    fs::path target = fs::read_symlink(link, ec);
    if (ec)
        target = link;
    else if (target.is_relative())
        target = (link.parent_path() / target).lexically_normal();
    return fs::exists(target, ec) ? target.string() : std::string();
}

} // namespace

bool CEnumerateSerial::UsingRegistry(std::vector<std::string>& names, const std::string& sysRoot,
                                     const std::string& devRoot)
{
    names.clear();
    std::error_code ec;
    const std::string classDir = sysRoot + "/class/tty";
    if (!fs::is_directory(classDir, ec))
        return false;
    for (const auto& tty : SortedEntries(classDir, true))
        names.push_back(devRoot + "/" + tty);
    for (const auto& id : SortedEntries(devRoot + "/serial/by-id", false))
        if (auto device = LinkedDevice(devRoot + "/serial/by-id/" + id); !device.empty())
            names.push_back(std::move(device));
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return true;
}

} // namespace devlink
