#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Puts written data on the disk, so that a power cut after "done" keeps
// them: a file's bytes, and a folder's entries after a rename into it.
// Tests put one of their own in its place.
class DiskSync {
public:
    virtual ~DiskSync() = default;
    // The file's buffered and cached bytes; `path` names it for the caller.
    virtual bool SyncFile(std::FILE* file, const std::string& path) = 0;
    virtual bool SyncFolder(const std::string& folder) = 0;
};

// The disk of this machine.
class SystemDiskSync final : public DiskSync {
public:
    bool SyncFile(std::FILE* file, const std::string& path) override;
    // A file system that keeps no folder entries to sync counts as synced.
    bool SyncFolder(const std::string& folder) override;

    static SystemDiskSync& Instance();
};

// The folder that holds `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

} // namespace platform
