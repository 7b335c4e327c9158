/*
 * Builds the message for a port that would not open, from the error number alone except when the
 * port is busy. Then the process table is searched for an open file that links to the device, and
 * the first process found is named.
 */
#include "app/PortOpenFailure.h"

#include "link/SerialPort.h"
#include "platform/WinError.h"

#include <filesystem>
#include <fstream>

namespace app {

namespace fs = std::filesystem;

std::string DeviceHolder(const std::string& devicePath, const std::string& procRoot)
{
    std::error_code ec;
    // Links in the device path are resolved first, because the entries under "fd" point to the
    // real device node.
    const fs::path device = fs::weakly_canonical(devicePath, ec);
    for (const auto& process : fs::directory_iterator(procRoot, ec)) {
        const std::string pid = process.path().filename().string();
        // Only all-digit names are processes; entries such as "self" are passed over.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process whose "fd" directory cannot be opened gives an empty loop, and the search goes
        // on.
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            // A failed read returns an empty path, which would equal an unresolved device, so the
            // error is tested as well.
            if (fs::read_symlink(fd.path(), linkError) != device || linkError)
                continue;
            std::string name;
            // Reads up to the first blank; a name "minicom" with id 1234 gives "minicom (1234)".
            std::ifstream(process.path() / "comm") >> name;
            return (name.empty() ? std::string("process") : name) + " (" + pid + ")";
        }
    }
    return {};
}

std::string PortOpenFailureText(const std::string& port, int error, const std::string& procRoot)
{
    const std::string device = devlink::SerialDevicePath(port);
    std::string reason;
    switch (error) {
    case platform::kErrorAccessDenied:
        reason = "No permission to use " + device + ".\rAsk for membership of the dialout group.";
        break;
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
        reason = device + " does not exist.";
        break;
    case platform::kErrorBusy:
    case platform::kErrorSharingViolation: {
        const std::string holder = DeviceHolder(device, procRoot);
        // The holder is empty when no readable process has the device open.
        reason = device + " is in use" + (holder.empty() ? std::string(".") : " by " + holder + ".");
        break;
    }
    default:
        break;
    }
    return reason.empty() ? "Unable to open port." : "Unable to open port.\r\r" + reason;
}

} // namespace app
