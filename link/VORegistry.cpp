/*
 * Lists the USB-serial adapters found under a sysfs root and sets one's latency timer, looking at
 * the file system afresh on each call because an adapter can go at any time.
 */
#include "link/VORegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace devlink {

namespace fs = std::filesystem;

CVORegistry::CVORegistry(std::string sysfsRoot, std::string ttyName)
    : m_dir(sysfsRoot + "/bus/usb-serial/devices/" + ttyName), m_ttyName(std::move(ttyName))
{
}

std::vector<CVORegistry> CVORegistry::Enumerate(const std::string& sysfsRoot)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened sets ec, so the loop body never runs and the list stays
    // empty.
    for (fs::directory_iterator it(sysfsRoot + "/bus/usb-serial/devices", ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<CVORegistry> adapters;
    for (auto& name : names)
        adapters.emplace_back(sysfsRoot, name);
    return adapters;
}

std::string CVORegistry::GetPortName() const
{
    std::error_code ec;
    if (m_ttyName.empty() || !fs::is_directory(m_dir, ec))
        return {};
    return "/dev/" + m_ttyName;
}

bool CVORegistry::WriteLatencyTimer(uint32_t milliseconds) const
{
    const std::string path = m_dir + "/latency_timer";
    std::error_code ec;
    // Checked first, since opening for output could create a missing file in an ordinary directory
    // tree.
    if (!fs::exists(path, ec))
        return false;
    std::ofstream file(path);
    file << milliseconds << '\n';
    // Flushed so that a refused write shows in the stream state returned below.
    file.flush();
    return static_cast<bool>(file);
}

} // namespace devlink
