#pragma once

#include "servicelink/BrimloweApi.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class Progress;
}

namespace app {

// The companion data-dump service as the document drives it: the fifteen
// calls of the service-link library. The program's calls go to the library;
// tests give a scripted one.
class CServiceLink {
public:
    virtual ~CServiceLink() = default;

    virtual void SetAppInfo(const std::string& folder) = 0;
    // 4 running; -2, -1 and 0 as the library reports them.
    virtual int GetServiceStatus() = 0;
    virtual bool RunServiceCommand(const std::string& command) = 0;
    // -1 when the tool failed.
    virtual int GetNumLinks() = 0;
    virtual bool GetLinkName(int index, std::string& name) = 0;
    virtual LinkDetails GetDetails(const std::string& name) = 0;
    virtual bool Start(const std::string& name) = 0;
    virtual bool Stop(const std::string& name) = 0;
    virtual bool Enable(const std::string& name) = 0;
    virtual bool Disable(const std::string& name) = 0;
    virtual bool Remove(const std::string& name) = 0;
    // On success `output` holds what the tool printed.
    virtual bool CreateSerialLink(const std::string& port, int baud, const std::string& dataPath, bool enabled,
                                  std::string& output) = 0;
    virtual bool CreateTcpClientLink(const std::string& host, int port, const std::string& dataPath, bool enabled,
                                     std::string& output) = 0;
    virtual bool CreateTcpServerLink(int port, const std::string& dataPath, bool enabled, std::string& output) = 0;
    // 0 on success, a failure code otherwise.
    virtual int32_t CreateShortcut(const std::string& target, const std::string& arguments,
                                   const std::string& description, const std::string& linkPath) = 0;
};

// The calls of the service-link library itself.
class CBrimloweServiceLink final : public CServiceLink {
public:
    static constexpr int kNameBufferSize = 260;
    static constexpr int kOutputBufferSize = 260;

    void SetAppInfo(const std::string& folder) override;
    int GetServiceStatus() override;
    bool RunServiceCommand(const std::string& command) override;
    int GetNumLinks() override;
    bool GetLinkName(int index, std::string& name) override;
    LinkDetails GetDetails(const std::string& name) override;
    bool Start(const std::string& name) override;
    bool Stop(const std::string& name) override;
    bool Enable(const std::string& name) override;
    bool Disable(const std::string& name) override;
    bool Remove(const std::string& name) override;
    bool CreateSerialLink(const std::string& port, int baud, const std::string& dataPath, bool enabled,
                          std::string& output) override;
    bool CreateTcpClientLink(const std::string& host, int port, const std::string& dataPath, bool enabled,
                             std::string& output) override;
    bool CreateTcpServerLink(int port, const std::string& dataPath, bool enabled, std::string& output) override;
    int32_t CreateShortcut(const std::string& target, const std::string& arguments, const std::string& description,
                           const std::string& linkPath) override;
};

// Runs one service call on a worker thread while the progress window names
// the step and keeps the windows alive; a tool run ends within its time-out,
// so the call is waited for, never abandoned. Without a progress window the
// call runs on the caller's thread.
void RunServiceStep(platform::Progress* progress, const std::string& step, const std::function<void()>& call);

} // namespace app
