/*
 * Turns a C call on a link into one run of the client tool, and the printed answer into a return
 * value, a caller's buffer or a record. Link texts pass IsAcceptableText before a std::string is
 * built from them, which also keeps null out. RunClient then uses the folder that SetAppInfo last
 * set, so another folder must be set before the calls that need it. Service status and shortcuts
 * take their own way, through the state provider and WriteDesktopShortcut.
 */
#include "servicelink/BrimloweApi.h"

#include "servicelink/DesktopShortcut.h"
#include "servicelink/LinkCommands.h"
#include "servicelink/ServiceState.h"
#include "servicelink/ToolRunner.h"

#include <cstring>
#include <string>
#include <vector>

using namespace servicelink;

namespace {

bool RunClient(const std::vector<std::string>& arguments, std::string& output)
{
    // A non-zero exit code, a failed start and a time-out all count as the same failure here.
    return RunTool(kClientTool, arguments, ToolFolder(), output) == 0;
}

bool LinkCommand(const char* command, const char* name)
{
    if (!IsAcceptableText(name, TextKind::LinkName))
        return false;
    std::string output;
    return RunClient({command, name}, output);
}

bool CreateLink(std::vector<std::string> arguments, const char* dataPath, bool enabled, char* buffer, int size)
{
    // The buffer is checked before the tool runs; otherwise a link could be created while the
    // caller is told that the call failed.
    if (!IsAcceptableText(dataPath, TextKind::DataPath) || buffer == nullptr || size <= 0)
        return false;
    // A serial link on /dev/ttyS0 at 9600 baud with data path /data, enabled, ends up as: create
    // serial /dev/ttyS0 9600 /data enabled.
    arguments.insert(arguments.begin(), "create");
    arguments.push_back(dataPath);
    arguments.push_back(enabled ? "enabled" : "disabled");
    std::string output;
    if (!RunClient(arguments, output))
        return false;
    CopyText(output, buffer, static_cast<size_t>(size));
    return true;
}

} // namespace

extern "C" {

void SetAppInfo(const char* folder)
{
    if (folder != nullptr)
        SetToolFolder(folder);
}

int GetServiceStatus(void)
{
    return CurrentServiceStateProvider().GetState(kServiceName);
}

bool RunServiceCommand(const char* command)
{
    if (command == nullptr || command[0] == '\0')
        return false;
    std::string output;
    // No shell splits the text, so "start now" would reach the tool as a single argument.
    return RunTool(kServiceTool, {command}, ToolFolder(), output) == 0;
}

int32_t CreateShortcut(const char* target, const char* arguments, const char* description, const char* linkPath)
{
    if (target == nullptr || linkPath == nullptr)
        return BRIMLOWE_E_FAIL;
    return WriteDesktopShortcut(target, arguments ? arguments : "", description ? description : "", linkPath);
}

int GetNumLinks(void)
{
    std::string output;
    if (!RunClient({"count"}, output))
        return -1;
    // Output without digits counts as 0 links; a number too large for int gives -1, like a failed
    // run.
    return ParseCount(output).value_or(-1);
}

bool GetLinkName(int index, char* buffer, int size)
{
    // A negative index would reach the tool looking like an option.
    if (index < 0 || buffer == nullptr || size <= 0)
        return false;
    std::string output;
    if (!RunClient({"name", std::to_string(index)}, output))
        return false;
    CopyText(TrimTrailingSpace(output), buffer, static_cast<size_t>(size));
    return true;
}

LinkDetails GetDetails(const char* name)
{
    std::string output;
    if (IsAcceptableText(name, TextKind::LinkName) && RunClient({"info", name}, output))
        return ParseDetails(output);
    // A failure has no flag of its own: the caller gets empty strings and both flags 0.
    LinkDetails none;
    std::memset(&none, 0, sizeof none);
    return none;
}

bool Start(const char* name)
{
    return LinkCommand("start", name);
}
bool Stop(const char* name)
{
    return LinkCommand("stop", name);
}
bool Enable(const char* name)
{
    return LinkCommand("enable", name);
}
bool Disable(const char* name)
{
    return LinkCommand("disable", name);
}
bool Remove(const char* name)
{
    return LinkCommand("remove", name);
}

bool CreateSerialLink(const char* port, int baud, const char* dataPath, bool enabled, char* buffer, int size)
{
    if (!IsAcceptableText(port, TextKind::PortName) || baud <= 0)
        return false;
    return CreateLink({"serial", port, std::to_string(baud)}, dataPath, enabled, buffer, size);
}

bool CreateTcpClientLink(const char* host, uint16_t port, const char* dataPath, bool enabled, char* buffer, int size)
{
    if (!IsAcceptableText(host, TextKind::HostName))
        return false;
    return CreateLink({"tcpclient", host, std::to_string(port)}, dataPath, enabled, buffer, size);
}

bool CreateTcpServerLink(uint16_t port, const char* dataPath, bool enabled, char* buffer, int size)
{
    return CreateLink({"tcpserver", std::to_string(port)}, dataPath, enabled, buffer, size);
}

} // extern "C"
