/*
 * Opens a pseudo-terminal master and keeps the path of its slave, so that code under test can open
 * the slave as its port while the test writes bytes from the master.
 */
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace devlink::testkit {

// A bare pseudo-terminal pair: the test plays the far end on the master.
struct PtyPair {
    int master = -1;
    std::string slave;

    PtyPair()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        // The name stays empty if any of these steps fails, so an empty name tells of a failed
        // setup.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
            ::ptsname_r(master, name, sizeof name) == 0)
            slave = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void Send(const std::string& bytes) const { [[maybe_unused]] auto n = ::write(master, bytes.data(), bytes.size()); }
};

} // namespace devlink::testkit
