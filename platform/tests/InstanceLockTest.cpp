#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct LockFolder {
    LockFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("instance-lock-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~LockFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

} // namespace

// A number freed by the first instance goes to the next one to start, never
// to one that a running instance still holds.
TEST(InstanceLock, RunningInstancesNeverShareANumber)
{
    LockFolder folder;
    platform::CInstanceLock first, second, third;
    EXPECT_EQ(first.Acquire(folder.path, "quorvel"), 0);
    EXPECT_EQ(second.Acquire(folder.path, "quorvel"), 1);
    first.Release();
    EXPECT_EQ(third.Acquire(folder.path, "quorvel"), 0);
    EXPECT_EQ(second.Number(), 1);
    platform::CInstanceLock fourth;
    EXPECT_EQ(fourth.Acquire(folder.path, "quorvel"), 2);
}

TEST(InstanceLock, AFolderThatCannotHoldLocksGivesNoNumber)
{
    platform::CInstanceLock lock;
    EXPECT_EQ(lock.Acquire("/nonexistent/folder", "quorvel"), -1);
    EXPECT_EQ(lock.Number(), -1);
}
