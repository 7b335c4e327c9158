/*
 * Finds out a service's state by running "systemctl show" and translating the printed properties
 * into the ServiceState numbers. GetState does the run, and StateFromSystemctlShow does the
 * translation on text alone, so it works without systemd. The provider in use is a single global,
 * created on first request and not guarded by a lock.
 */
#include "servicelink/ServiceState.h"

#include "servicelink/ToolRunner.h"

namespace servicelink {

namespace {

std::unique_ptr<ServiceStateProvider> g_provider;

// The value of "key=value" among the output's lines, if present.
std::string_view Property(std::string_view output, std::string_view key)
{
    while (!output.empty()) {
        size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The '=' must follow the key directly, so a longer property name that begins with the key
        // does not match. The result points into output; a missing key and an empty value look the
        // same.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return line.substr(key.size() + 1);
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return {};
}

} // namespace

int StateFromSystemctlShow(std::string_view output)
{
    struct Mapping {
        std::string_view text;
        int state;
    };
    static constexpr Mapping kActiveStates[] = {
        {"active", kRunning}, {"reloading", kRunning},       {"inactive", kStopped},
        {"failed", kStopped}, {"activating", kStartPending}, {"deactivating", kStopPending},
    };
    // A frozen unit is what comes nearest to a paused service.
    static constexpr Mapping kFreezerStates[] = {
        {"frozen", kPaused}, {"freezing", kPausePending}, {"thawing", kContinuePending}};

    // Tested first because systemd reports a unit it cannot find as inactive, which would
    // otherwise read as stopped.
    if (Property(output, "LoadState") == "not-found")
        return kServiceMissing;
    const std::string_view active = Property(output, "ActiveState");
    for (const auto& m : kActiveStates) {
        if (m.text != active)
            continue;
        // Active with frozen gives 7. Any freezer value not in the table, or none at all, leaves
        // 4.
        if (m.state == kRunning) {
            const std::string_view freezer = Property(output, "FreezerState");
            for (const auto& f : kFreezerStates)
                if (f.text == freezer)
                    return f.state;
        }
        return m.state;
    }
    return kStateUnknown;
}

int SystemdServiceState::GetState(const std::string& serviceName)
{
    std::string output;
    // The "--" keeps a service name that begins with '-' from being read as an option.
    const int rc = RunProgram("systemctl",
                              {"show", "--property=LoadState,ActiveState,FreezerState", "--", serviceName + ".service"},
                              "/", output);
    // Covers a systemctl that could not be started or timed out as well as one that reported an
    // error.
    if (rc != 0)
        return kManagerUnavailable;
    return StateFromSystemctlShow(output);
}

void SetServiceStateProvider(std::unique_ptr<ServiceStateProvider> provider)
{
    // Destroys the previous provider, so references obtained earlier from
    // CurrentServiceStateProvider must no longer be used.
    g_provider = std::move(provider);
}

ServiceStateProvider& CurrentServiceStateProvider()
{
    if (!g_provider)
        g_provider = std::make_unique<SystemdServiceState>();
    return *g_provider;
}

} // namespace servicelink
