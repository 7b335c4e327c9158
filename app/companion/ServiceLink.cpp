/*
 * Forwards the document's service calls to the service-link library and runs slow ones beside a
 * live progress window. The wrappers turn std::string into C strings on the way in and copy fixed,
 * zero-terminated buffers into std::string on the way out; results pass through unchanged. An
 * output parameter is written only on success. The class holds no state of its own, so the folder
 * given to SetAppInfo is the library's to keep. RunServiceStep is independent of the class and
 * takes whatever call the caller wraps.
 */
#include "app/companion/ServiceLink.h"

#include "platform/Progress.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace app {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The text of a zero-terminated buffer the library filled.
std::string TextOf(const char* buffer, size_t size)
{
    // The scan stops at size, so a buffer filled without a terminator gives all its characters
    // instead of being read past its end.
    size_t length = 0;
    while (length < size && buffer[length] != '\0')
        ++length;
    return std::string(buffer, length);
}

template <class Create> bool CreateWithOutput(std::string& output, Create create)
{
    char buffer[CBrimloweServiceLink::kOutputBufferSize] = {};
    if (!create(buffer, static_cast<int>(sizeof buffer)))
        return false;
    output = TextOf(buffer, sizeof buffer);
    return true;
}

} // namespace

// The leading :: matters in this and the following wrappers: the library's functions have the same
// names, and without it the member would be found first.
void CBrimloweServiceLink::SetAppInfo(const std::string& folder)
{
    ::SetAppInfo(folder.c_str());
}

int CBrimloweServiceLink::GetServiceStatus()
{
    return ::GetServiceStatus();
}

bool CBrimloweServiceLink::RunServiceCommand(const std::string& command)
{
    return ::RunServiceCommand(command.c_str());
}

int CBrimloweServiceLink::GetNumLinks()
{
    return ::GetNumLinks();
}

bool CBrimloweServiceLink::GetLinkName(int index, std::string& name)
{
    char buffer[kNameBufferSize] = {};
    if (!::GetLinkName(index, buffer, static_cast<int>(sizeof buffer)))
        return false;
    name = TextOf(buffer, sizeof buffer);
    return true;
}

LinkDetails CBrimloweServiceLink::GetDetails(const std::string& name)
{
    return ::GetDetails(name.c_str());
}

bool CBrimloweServiceLink::Start(const std::string& name)
{
    return ::Start(name.c_str());
}

bool CBrimloweServiceLink::Stop(const std::string& name)
{
    return ::Stop(name.c_str());
}

bool CBrimloweServiceLink::Enable(const std::string& name)
{
    return ::Enable(name.c_str());
}

bool CBrimloweServiceLink::Disable(const std::string& name)
{
    return ::Disable(name.c_str());
}

bool CBrimloweServiceLink::Remove(const std::string& name)
{
    return ::Remove(name.c_str());
}

bool CBrimloweServiceLink::CreateSerialLink(const std::string& port, int baud, const std::string& dataPath,
                                            bool enabled, std::string& output)
{
    return CreateWithOutput(output, [&](char* buffer, int size) {
        return ::CreateSerialLink(port.c_str(), baud, dataPath.c_str(), enabled, buffer, size);
    });
}

bool CBrimloweServiceLink::CreateTcpClientLink(const std::string& host, int port, const std::string& dataPath,
                                               bool enabled, std::string& output)
{
    // Checked before the cast to uint16_t, which would wrap silently: 65537 would become port 1.
    // Port 0 passes, and a refused port leaves output untouched.
    if (port < 0 || port > 0xFFFF)
        return false;
    return CreateWithOutput(output, [&](char* buffer, int size) {
        return ::CreateTcpClientLink(host.c_str(), static_cast<uint16_t>(port), dataPath.c_str(), enabled, buffer,
                                     size);
    });
}

bool CBrimloweServiceLink::CreateTcpServerLink(int port, const std::string& dataPath, bool enabled, std::string& output)
{
    if (port < 0 || port > 0xFFFF)
        return false;
    return CreateWithOutput(output, [&](char* buffer, int size) {
        return ::CreateTcpServerLink(static_cast<uint16_t>(port), dataPath.c_str(), enabled, buffer, size);
    });
}

int32_t CBrimloweServiceLink::CreateShortcut(const std::string& target, const std::string& arguments,
                                             const std::string& description, const std::string& linkPath)
{
    return ::CreateShortcut(target.c_str(), arguments.c_str(), description.c_str(), linkPath.c_str());
}

void RunServiceStep(platform::Progress* progress, const std::string& step, const std::function<void()>& call)
{
    if (!progress) {
        call();
        return;
    }
    progress->SetStatus(step);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done = true;
    });
    // a cancel cannot stop a tool run: the request is taken and dropped
    while (!done) {
        progress->CheckCancel();
        std::this_thread::sleep_for(kPollInterval);
    }
    // The flag is set just before the thread ends, so the join is short, but a std::thread
    // destroyed while still joinable ends the program. The worker also uses this function's locals
    // by reference and must be finished before they go.
    worker.join();
}

} // namespace app
