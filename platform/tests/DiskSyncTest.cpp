/*
 * Checks how a path is split into its folder and that files and folders are synced to disk, with
 * failure reported for a null file or a missing folder.
 */
#include "platform/DiskSync.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace platform;

TEST(DiskSync, FolderOfAPath)
{
    // A bare name belongs to the current folder, and a file directly under the root keeps the
    // slash as its folder.
    const std::pair<std::string, std::string> cases[] = {
        {"/data/run/dep.qrw", "/data/run"}, {"dep.qrw", "."}, {"/dep.qrw", "/"}, {"run/dep.qrw", "run"}};
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderOf(path), folder) << path;
}

TEST(DiskSync, SyncsAWrittenFileAndItsFolderAndRefusesWhatIsNotThere)
{
    char folder[] = "/tmp/disksyncXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/f.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The text may still sit in the stdio buffer here, so the sync is asked for while the stream
    // is open.
    std::fputs("data", file);
    SystemDiskSync& sync = SystemDiskSync::Instance();
    EXPECT_TRUE(sync.SyncFile(file, path));
    EXPECT_FALSE(sync.SyncFile(nullptr, path));
    std::fclose(file);
    EXPECT_TRUE(sync.SyncFolder(folder));
    // The path names a regular file, so nothing can exist below it.
    EXPECT_FALSE(sync.SyncFolder(path + "/none"));
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    ::rmdir(folder);
}
