/*
 * Checks that a child process is run to its end in a given folder and that its exit code comes
 * back, with a separate value for a program that never started.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(RunProcessAndWait, ReturnsTheExitCodeAfterTheProcessEndedAndKeepsWaking)
{
    int wakes = 0;
    EXPECT_EQ(platform::RunProcessAndWait({"sh", "-c", "sleep 0.1; exit 3"}, "", [&] { ++wakes; }), 3);
    EXPECT_GT(wakes, 0);
}

TEST(RunProcessAndWait, RunsInTheGivenFolderWithArgumentsTakenLiterally)
{
    const auto folder = std::filesystem::temp_directory_path();
    // A ';' in an argument is text, not a second command.
    EXPECT_EQ(platform::RunProcessAndWait({"test", "-d", "a;b"}, folder), 1);
    // The word after the script becomes $0, so the folder arrives as $1. It is made canonical
    // because pwd -P prints the path with symbolic links resolved.
    EXPECT_EQ(
        platform::RunProcessAndWait(
            {"sh", "-c", "test \"$(pwd -P)\" = \"$1\"", "sh", std::filesystem::canonical(folder).string()}, folder),
        0);
}

TEST(RunProcessAndWait, AProgramThatCannotStartIsAFailureNotSuccess)
{
    // A missing program, an empty command and a missing folder all give the same failure value.
    EXPECT_EQ(platform::RunProcessAndWait({"/nonexistent/program"}, ""), platform::kProcessFailed);
    EXPECT_EQ(platform::RunProcessAndWait({}, ""), platform::kProcessFailed);
    EXPECT_EQ(platform::RunProcessAndWait({"true"}, "/nonexistent/folder"), platform::kProcessFailed);
}
