/*
 * Opens one temporary file through each recording, playback and log path and counts, from
 * /proc/self/fd, the descriptors to it that lack FD_CLOEXEC. The expected count is zero while the
 * file is still open.
 */
#include "link/DevComm.h"
#include "base/LogFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace devlink {
namespace {

namespace fs = std::filesystem;

// The descriptors of this process that lead to path: none may outlive an exec.
int InheritableDescriptorsOf(const fs::path& path)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The whole link target is compared, so path must be absolute and free of symbolic links.
        // An entry whose link cannot be read is skipped.
        if (fs::read_symlink(entry.path(), ec) != path || ec)
            continue;
        const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ++count;
    }
    return count;
}

TEST(CloseOnExec, FilesOfTheLinkAndTheLogStayOutOfChildProcesses)
{
    char pattern[] = "/tmp/quorvel-cloexec-XXXXXX";
    // Made canonical because /proc/self/fd shows resolved paths; with a symbolic link in /tmp
    // nothing would match.
    const fs::path dir = fs::canonical(::mkdtemp(pattern));
    const std::string file = (dir / "data.bin").string();
    std::ofstream(file) << "old";

    CDevComm link;
    base::CLogFile log;
    struct Case {
        const char* what;
        std::function<bool()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"recording, new", [&] { return link.OpenDiskFile(file, false); }, [&] { link.CloseDiskFile(); }},
        {"recording, appended", [&] { return link.OpenDiskFile(file, true); }, [&] { link.CloseDiskFile(); }},
        {"playback", [&] { return link.OpenPlaybackFile(file); }, [&] { link.ClosePlaybackFile(); }},
        {"log, new", [&] { return log.Open(file, false); }, [&] { log.Close(); }},
        {"log, appended", [&] { return log.Open(file, true); }, [&] { log.Close(); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.open()) << c.what;
        EXPECT_EQ(InheritableDescriptorsOf(file), 0) << c.what;
        // Closed before the next case, as all cases share one path and a leftover descriptor would
        // be counted there.
        c.close();
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace devlink
