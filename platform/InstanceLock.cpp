/*
 * Claims the lowest free instance number by trying an exclusive flock on one numbered file after
 * another. The open descriptor is the claim, so it stays open until Release or destruction; the
 * files themselves are left in the folder.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

CInstanceLock::~CInstanceLock()
{
    Release();
}

int CInstanceLock::Acquire(const std::string& folder, const std::string& name)
{
    Release();
    for (int number = 0; number < kMaxInstances; ++number) {
        const std::string path = folder + "/" + name + "-" + std::to_string(number) + ".lock";
        // Without O_CLOEXEC a started child program would inherit the descriptor and keep the
        // number locked after this process ends.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A file that cannot be opened ends the search, while a locked one only moves it to the
        // next number.
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            m_number = number;
            return number;
        }
        ::close(fd);
    }
    return -1;
}

void CInstanceLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing gives the lock back
    m_fd = -1;
    m_number = -1;
}

std::string CInstanceLock::DefaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        return tmp;
    return "/tmp";
}

} // namespace platform
