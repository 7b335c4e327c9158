/*
 * Runs real processes through RunTool and RunProgram and checks what crosses the boundary:
 * arguments, working folder, descriptors, collected output and exit code. The fake script's log
 * shows what the child received, while m_output and the return value show what came back. The
 * time-out is shared by the whole process and is reset after each test of the fixture. The tests
 * on hung and lingering processes depend on the script sleeping far longer than that time-out.
 */
#include "servicelink/ToolRunner.h"

#include "platform/WinError.h"
#include "servicelink/testkit/FakeTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using servicelink::RunProgram;
using servicelink::RunTool;
using servicelink::testing::FakeTools;

namespace {

constexpr const char* kTool = "tool.exe";

class ToolRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { servicelink::SetToolTimeout(std::chrono::seconds(5)); }
    void TearDown() override { servicelink::SetToolTimeout(std::chrono::seconds(60)); }

    FakeTools m_tools{{kTool}};
    std::string m_output;
};

TEST_F(ToolRunnerTest, EachArgumentArrivesWholeInTheToolsFolder)
{
    // These are texts a shell would split, expand or run. They come back exactly, line end
    // included, because the log separates its fields with zero bytes.
    const std::vector<std::string> arguments = {
        "plain", "two words",   "",          "\"quoted\"", "$(touch pwned)",   "`id`", "*", "a;b|c&d",
        "%s %d", "back\\slash", "line\nend", "-option",    " lead and trail ",
    };
    ASSERT_EQ(RunTool(kTool, arguments, m_tools.Folder(), m_output), 0);

    const auto calls = m_tools.Calls(kTool);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folder + "/", m_tools.Folder());
    EXPECT_EQ(calls[0].arguments, arguments);
    // The tool runs in its own folder, so an expanded "$(touch pwned)" would have left its file
    // there.
    EXPECT_FALSE(std::filesystem::exists(m_tools.Folder() + "pwned"));
}

TEST_F(ToolRunnerTest, ResultIsTheExitCodeAndOutputIsEverythingPrinted)
{
    // The output has to be read while the tool still runs. A runner that waited for the exit first
    // would leave the tool blocked on a full pipe until the time-out.
    const std::string large(200 * 1024, 'x'); // several times what a pipe holds
    struct Case {
        std::string out;
        std::string err;
        int code;
    };
    const Case cases[] = {
        {"", "", 0},
        {"", "", 1},
        {"line\r\n", "", 3},
        {std::string(250, 'a') + std::string(250, 'b'), "", 0},
        {large + "end", "complaint on stderr\n", 255},
    };
    for (const auto& c : cases) {
        m_tools.Answer(kTool, c.out, c.code, c.err);
        // Old content has to go even when the tool prints nothing, as in the first two cases.
        m_output = "left over";
        EXPECT_EQ(RunTool(kTool, {}, m_tools.Folder(), m_output), c.code);
        // The script writes its standard output before its standard error, which fixes the order
        // in the joined text.
        EXPECT_EQ(m_output, c.out + c.err) << "exit code " << c.code;
    }
}

TEST_F(ToolRunnerTest, StandardInputIsNullAndTheCallersDescriptorsStayBehind)
{
    // $$ is the script's own process, so it reports where its standard input leads and prints
    // "leaked" if descriptor 50 came along.
    m_tools.Install(kTool, "#!/bin/sh\nreadlink /proc/$$/fd/0\n[ -e /proc/$$/fd/50 ] && echo leaked\necho end\n");
    // A descriptor opened without close-on-exec, as other code of a program may.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 gives the copy without close-on-exec, so the child would inherit it unless the runner
    // prevents that.
    ASSERT_EQ(::dup2(fd, 50), 50);
    const int rc = RunTool(kTool, {}, m_tools.Folder(), m_output);
    ::close(50);
    ::close(fd);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(m_output, "/dev/null\nend\n");
}

TEST_F(ToolRunnerTest, ToolThatCannotStartGivesTheSystemsErrorNumber)
{
    struct Case {
        std::string program;
        std::string folder;
        int expected;
    };
    const std::string folder = m_tools.Folder();
    const std::string noSlash = folder.substr(0, folder.size() - 1);
    // In the third case the tool exists and the working folder does not, which gives the same
    // number as a missing program. A relative path with a '/' and an empty name are refused as
    // path not found.
    const Case cases[] = {
        {folder + "missing.exe", folder, platform::kErrorFileNotFound},
        // A folder without its trailing separator runs into the tool's name.
        {noSlash + kTool, noSlash, platform::kErrorFileNotFound},
        {folder + kTool, folder + "gone/", platform::kErrorFileNotFound},
        {"relative/" + std::string(kTool), folder, platform::kErrorPathNotFound},
        {"", folder, platform::kErrorPathNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunProgram(c.program, {}, c.folder, m_output), c.expected) << c.program << " in " << c.folder;
        EXPECT_TRUE(m_tools.Calls(kTool).empty());
    }
}

TEST_F(ToolRunnerTest, HungToolIsKilledAfterTheTimeout)
{
    servicelink::SetToolTimeout(std::chrono::milliseconds(200));
    m_tools.Set(kTool, "sleep", "30");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTool(kTool, {}, m_tools.Folder(), m_output), platform::kErrorTimeout);
    // The bound lies between the 200 ms time-out and the 30 s sleep: wide enough for a slow
    // machine, yet out of reach if the runner waited for the script to end.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

TEST_F(ToolRunnerTest, ToolThatLeavesAProcessHoldingItsOutputStillReturns)
{
    m_tools.Answer(kTool, "started\n", 0);
    // The background sleep inherits the tool's output, so the pipe stays open for 30 s after the
    // tool is gone. Waiting for its end would run into the 5 s time-out, so the runner has to go
    // by the tool's exit and still deliver what was printed.
    m_tools.Set(kTool, "background", "30");
    EXPECT_EQ(RunTool(kTool, {}, m_tools.Folder(), m_output), 0);
    EXPECT_EQ(m_output, "started\n");
    // The script writes this id before it exits, so the file is there by now; the sleep is ended
    // here so that it does not outlive the test.
    const int left = std::stoi(::testkit::ReadText(m_tools.PathOf(kTool) + ".bgpid"));
    ::kill(left, SIGKILL);
}

TEST_F(ToolRunnerTest, ProgramWithoutFolderIsLookedUpOnThePath)
{
    // The output "/" shows that the given folder is used as the working folder, not as the place
    // to look for the program.
    EXPECT_EQ(RunProgram("sh", {"-c", "pwd; exit 4"}, "/", m_output), 4);
    EXPECT_EQ(m_output, "/\n");
}

TEST(ToolFolder, BackslashesAreTakenAsSeparators)
{
    // A copy and not a reference, since the folder is about to be changed and the old value is
    // needed to restore it.
    const std::string before = servicelink::ToolFolder();
    servicelink::SetToolFolder("\\opt\\x\\");
    EXPECT_EQ(servicelink::ToolFolder(), "/opt/x/");
    servicelink::SetToolFolder(before);
}

TEST(ToolTimeout, EnvironmentGivesWholeSecondsOrTheDefault)
{
    struct Case {
        const char* text;
        std::chrono::milliseconds expected;
    };
    // The whole text has to be a positive number, so "5x" is not read as 5. Zero, negative and
    // oversized values fall back to 60 s, as do an empty and an unset variable, the latter written
    // here as null.
    const Case cases[] = {
        {nullptr, std::chrono::seconds(60)}, {"5", std::chrono::seconds(5)},
        {"600", std::chrono::seconds(600)},  {"0", std::chrono::seconds(60)},
        {"-3", std::chrono::seconds(60)},    {"5x", std::chrono::seconds(60)},
        {"", std::chrono::seconds(60)},      {"99999999999", std::chrono::seconds(60)},
    };
    for (const auto& c : cases) {
        if (c.text)
            ::setenv("BRIMLOWE_TOOL_TIMEOUT_S", c.text, 1);
        else
            ::unsetenv("BRIMLOWE_TOOL_TIMEOUT_S");
        EXPECT_EQ(servicelink::ToolTimeoutFromEnvironment(), c.expected) << (c.text ? c.text : "unset");
    }
    ::unsetenv("BRIMLOWE_TOOL_TIMEOUT_S");
}

} // namespace
