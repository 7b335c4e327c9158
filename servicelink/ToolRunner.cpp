#include "servicelink/ToolRunner.h"

#include "platform/WinError.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

extern char** environ;

namespace servicelink {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{60'000};
// How often a silent tool is checked for having ended. Once it has closed its
// output it normally ends at once, so the first checks come sooner.
constexpr std::chrono::milliseconds kCheckInterval{10};
constexpr std::chrono::milliseconds kFirstCheckAfterClose{1};

std::string g_toolFolder = kDefaultToolFolder;
std::chrono::milliseconds g_timeout = ToolTimeoutFromEnvironment();

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// The tool's result once it has ended, without blocking.
std::optional<int> Ended(pid_t pid)
{
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0)
            return std::nullopt;
        if (r == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        // Someone else reaped it; all we know is that it has ended.
        if (errno != EINTR)
            return static_cast<int>(platform::kErrorGenFailure);
    }
}

// Appends what the pipe holds now; false once every writer has closed it.
bool ReadAvailable(int fd, std::string& output)
{
    char piece[4096];
    for (;;) {
        ssize_t n = ::read(fd, piece, sizeof piece);
        if (n > 0) {
            output.append(piece, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

std::chrono::milliseconds ToolTimeoutFromEnvironment()
{
    const char* text = std::getenv("BRIMLOWE_TOOL_TIMEOUT_S");
    if (text == nullptr)
        return kDefaultTimeout;
    int seconds = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, seconds);
    if (ec != std::errc() || ptr != end || seconds <= 0 || seconds > 24 * 3600)
        return kDefaultTimeout;
    return std::chrono::seconds(seconds);
}

void SetToolFolder(const std::string& folder)
{
    g_toolFolder = folder;
    std::replace(g_toolFolder.begin(), g_toolFolder.end(), '\\', '/');
}

const std::string& ToolFolder()
{
    return g_toolFolder;
}

void SetToolTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

std::chrono::milliseconds ToolTimeout()
{
    return g_timeout;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
               std::string& output)
{
    output.clear();
    const bool onPath = program.find('/') == std::string::npos;
    // A relative path would be read against the new working folder.
    if (program.empty() || (!onPath && program.front() != '/'))
        return static_cast<int>(platform::kErrorPathNotFound);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return static_cast<int>(platform::FromErrno(errno));
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.Get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    // Descriptors the program opened without close-on-exec stay ours.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    // Its own process group, so that a time-out also ends what it started;
    // default signal handling whatever the program itself ignores or blocks.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = onPath ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ)
                    : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0)
        return static_cast<int>(platform::FromErrno(rc));
    writeEnd.Close();
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

    // Read while the tool runs, so that a full pipe never stalls it. The tool
    // is done when it has ended; what it left running may keep the pipe open.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + g_timeout;
    bool pipeOpen = true;
    auto afterClose = kFirstCheckAfterClose;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return static_cast<int>(platform::kErrorTimeout);
        }
        pollfd pfd{readEnd.Get(), POLLIN, 0};
        auto interval = kCheckInterval;
        if (!pipeOpen) {
            interval = afterClose;
            afterClose = std::min(afterClose * 2, kCheckInterval);
        }
        const int wait = static_cast<int>(std::min(left, interval).count());
        int ready = ::poll(&pfd, pipeOpen ? 1 : 0, wait);
        if (ready > 0)
            pipeOpen = ReadAvailable(readEnd.Get(), output);
        else if (ready < 0 && errno != EINTR)
            pipeOpen = false;
        if (auto result = Ended(pid)) {
            if (pipeOpen)
                ReadAvailable(readEnd.Get(), output);
            return *result;
        }
    }
}

int RunTool(const std::string& toolName, const std::vector<std::string>& arguments, const std::string& folder,
            std::string& output)
{
    return RunProgram(folder + toolName, arguments, folder, output);
}

} // namespace servicelink
