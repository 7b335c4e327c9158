/*
 * Checks the messages for a serial port that cannot be opened, and the search for the process that
 * holds it. FakeSystem builds a small process tree in the temporary folder, and the tests pass its
 * path in place of the real one. The wording follows from the error number and, for a busy port,
 * from the holders found in that tree.
 */
#include "platform/PortDiagnosis.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A device file and a /proc tree in which process 4242 ("minicom") holds it.
struct FakeSystem {
    FakeSystem()
    {
        // The test's name is part of the path, so the tests of this file don't share a tree.
        root = fs::temp_directory_path() /
               ("port-diagnosis-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(root / "proc/4242/fd");
        // An entry whose name is not a process number, as the real /proc also has; the search has
        // to pass over it.
        fs::create_directories(root / "proc/self-like/fd");
        fs::create_directories(root / "proc/77/fd");
        device = root / "ttyUSB0";
        std::ofstream(device).put('x');
        // The name is stored with a newline, as the kernel writes it, while the tests expect it
        // without one.
        std::ofstream(root / "proc/4242/comm") << "minicom\n";
        fs::create_symlink(device, root / "proc/4242/fd/3");
        // Process 77 has a link to another path, one that does not exist, so it must not be
        // reported as a holder.
        fs::create_symlink(root / "elsewhere", root / "proc/77/fd/3");
    }
    ~FakeSystem() { fs::remove_all(root); }
    std::string Proc() const { return (root / "proc").string(); }

    fs::path root;
    fs::path device;
};

} // namespace

TEST(PortDiagnosis, NamesTheProcessThatHoldsABusyPort)
{
    FakeSystem system;
    const auto holders = platform::FindDeviceHolders(system.device, system.Proc());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, 4242);
    EXPECT_EQ(holders[0].name, "minicom");
    EXPECT_EQ(platform::DescribePortOpenFailure(system.device, platform::kErrorBusy, system.Proc()),
              system.device.string() + " is in use by minicom (pid 4242).");
}

TEST(PortDiagnosis, SaysWhyForMissingForbiddenAndUnheldBusyPorts)
{
    FakeSystem system;
    const std::string device = system.device.string();
    struct Case {
        std::string path;
        uint32_t error;
        std::string expected;
    };
    const Case cases[] = {
        {"/dev/ttyNONE9", platform::kErrorFileNotFound,
         "/dev/ttyNONE9 does not exist: the device is not plugged in, or the name is wrong."},
        {device, platform::kErrorAccessDenied,
         "No permission to use " + device +
             ": add the user to the group that owns it (usually dialout) and log in again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DescribePortOpenFailure(c.path, c.error, system.Proc()), c.expected);
    // This removes the link and not the device, so the port is still there but no holder can be
    // found and the general wording applies.
    fs::remove(system.root / "proc/4242/fd/3");
    EXPECT_EQ(platform::DescribePortOpenFailure(device, platform::kErrorBusy, system.Proc()),
              device + " is in use by another program.");
}
