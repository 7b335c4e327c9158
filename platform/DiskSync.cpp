/*
 * Pushes written data through to the disk with fsync, for one open file or for a folder's entries,
 * and works out which folder to sync for a given path. After a rename, a caller syncs the path
 * that FolderOf returns.
 */
#include "platform/DiskSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool SystemDiskSync::SyncFile(std::FILE* file, const std::string& /*path*/)
{
    // The order matters: fflush moves the stdio buffer into the kernel, and fsync can only write
    // out what the kernel already has.
    return file && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool SystemDiskSync::SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL and ENOTSUP mean the file system cannot sync a folder, which counts as success.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return synced;
}

SystemDiskSync& SystemDiskSync::Instance()
{
    static SystemDiskSync sync;
    return sync;
}

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace platform
