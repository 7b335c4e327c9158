/*
 * Runs a program with posix_spawnp and polls for its end, so the calling thread can do other work
 * meanwhile. The folder change is queued as a spawn action and happens in the child alone, leaving
 * the caller's working folder as it was.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// posix_spawn's action list, freed on every path.
class SpawnActions {
public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        // Only an action list that was initialised may be destroyed.
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    bool ChangeFolder(const std::string& folder)
    {
        return folder.empty() || posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()) == 0;
    }
    bool Ok() const { return m_ok; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program ended by signal 9 gives 137, following the shell convention.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return kProcessFailed;
}

} // namespace

int RunProcessAndWait(const std::vector<std::string>& args, const std::string& folder,
                      const std::function<void()>& whileWaiting)
{
    if (args.empty() || args.front().empty())
        return kProcessFailed;
    SpawnActions actions;
    if (!actions.Ok() || !actions.ChangeFolder(folder))
        return kProcessFailed;
    // The pointers borrow the strings in args, which must stay unchanged until the spawn; the list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0)
        return kProcessFailed;
    for (;;) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, which falls through to the callback
        // and the pause. An interrupted call is retried the same way, and other errors end the
        // wait.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return ExitCode(status);
        if (done < 0 && errno != EINTR)
            return kProcessFailed;
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace platform
