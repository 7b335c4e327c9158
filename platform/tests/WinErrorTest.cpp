/*
 * Checks the translation of errno values to Windows error numbers, and that each thread has its
 * own last error.
 */
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(WinError, MapsErrnoToTheNumbersLastErrorFieldsKeep)
{
    struct Case {
        int err;
        uint32_t expected;
    };
    // 12345 stands for an errno without a mapping, which becomes 31.
    const Case cases[] = {
        {0, 0},       {ENOENT, 2},   {EACCES, 5}, {EBADF, 6},  {EINVAL, 87},
        {EBUSY, 170}, {ENOSPC, 112}, {EIO, 1167}, {12345, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FromErrno(c.err), c.expected) << "errno " << c.err;
}

TEST(WinError, LastErrorIsPerThread)
{
    platform::SetLastError(platform::kErrorInvalidHandle);
    // The new thread must start with success although this thread has just set an error.
    std::thread other([] { EXPECT_EQ(platform::GetLastError(), platform::kErrorSuccess); });
    other.join();
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidHandle);
}
