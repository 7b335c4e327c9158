/*
 * Lists serial ports by reading directories, without opening a port. UsingRegistry collects the
 * tty entries first and the by-id names after them, each group sorted on its own because directory
 * order is unspecified. One port can therefore appear under both kinds of name.
 */
#include "instrument/EnumerateSerial.h"

#include <algorithm>
#include <filesystem>

namespace instrument {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SortedEntries(const std::string& dir, bool needDevice)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened sets ec, so the loop is skipped and the result stays
    // empty.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code exists;
        if (!needDevice || fs::exists(it->path() / "device", exists))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
        names.push_back(devRoot + "/serial/by-id/" + id);
    return true;
}

} // namespace instrument
