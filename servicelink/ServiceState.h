#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace servicelink {

// Service states in the numbers callers know: 1 stopped, 2 start pending,
// 3 stop pending, 4 running, 5 continue pending, 6 pause pending, 7 paused;
// -2 the service manager cannot be asked, -1 no such service, 0 state unknown.
enum ServiceState : int {
    kManagerUnavailable = -2,
    kServiceMissing = -1,
    kStateUnknown = 0,
    kStopped = 1,
    kStartPending = 2,
    kStopPending = 3,
    kRunning = 4,
    kContinuePending = 5,
    kPausePending = 6,
    kPaused = 7,
};

class ServiceStateProvider {
public:
    virtual ~ServiceStateProvider() = default;
    virtual int GetState(const std::string& serviceName) = 0;
};

// Asks systemd for the state of the service's unit; no administrator rights needed.
class SystemdServiceState final : public ServiceStateProvider {
public:
    int GetState(const std::string& serviceName) override;
};

// The state that "systemctl show" output gives.
int StateFromSystemctlShow(std::string_view output);

// The provider GetServiceStatus asks; nullptr brings back the systemd one.
void SetServiceStateProvider(std::unique_ptr<ServiceStateProvider> provider);
ServiceStateProvider& CurrentServiceStateProvider();

} // namespace servicelink
