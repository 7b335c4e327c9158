#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Exit code of a process that could not be started (or whose end could not be
// learnt): a failure, never mistaken for a program that ended well.
constexpr int kProcessFailed = -1;

// Starts the program of args[0] with its arguments (never through a shell)
// in the working folder (the current one when empty) and waits for its end,
// calling `whileWaiting` every few milliseconds so that the windows stay
// alive. Returns its exit code, 128 + the signal that ended it, or
// kProcessFailed.
int RunProcessAndWait(const std::vector<std::string>& args, const std::string& folder,
                      const std::function<void()>& whileWaiting = {});

} // namespace platform
