// Calls the service library's entry points with names and paths taken from
// arbitrary bytes, while its tools (stand-ins in a folder of our own)
// answer with bytes of the input too.
//
// Input: one byte of options (the tool's exit code in bits 0-1, the link
// index in bits 2-7), then NUL-separated fields: the tool's output, a
// name, a path, a text.
#include "servicelink/BrimloweApi.h"
#include "servicelink/ToolRunner.h"
#include "servicelink/testkit/FakeTools.h"

#include "tests/fuzz/FuzzFolder.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using servicelink::testing::FakeTools;

FakeTools& Tools()
{
    static FakeTools* tools = [] {
        auto* made = new FakeTools({servicelink::kClientTool, servicelink::kServiceTool});
        servicelink::SetToolTimeout(std::chrono::seconds(5));
        SetAppInfo(made->Folder().c_str());
        return made;
    }();
    return *tools;
}

std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> fields(count);
    size_t k = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && k + 1 < count)
            ++k;
        else
            fields[k] += static_cast<char>(data[i]);
    }
    return fields;
}

std::string Join(std::initializer_list<std::string> fields)
{
    std::string joined;
    for (const auto& f : fields)
        joined += f + '\0';
    joined.pop_back();
    return joined;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string settings = "serial;/dev/ttyUSB0;9600;8N1;DataFilePath/data/run 1/out.qvf";
    fuzz::Seed("details", std::string(1, '\x04') + Join({"Dump\ttrue\tno\t" + settings + "\r\n", "Dump",
                                                         "/data/run 1/out.qvf", "Velmora Dump"}));
    fuzz::Seed("count", std::string(1, '\x00') + Join({"\t\r\n12 links\n", "Link 2", "a b/c.desktop", "-x"}));
    fuzz::Seed("failed", std::string(1, '\x01') + Join({"3\n", "", "", ""}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FakeTools& tools = Tools();
    const uint8_t options = data[0];
    const auto fields = Fields(data + 1, size - 1, 4);
    const std::string& name = fields[1];
    const std::string& path = fields[2];
    const std::string& text = fields[3];
    tools.Answer(servicelink::kClientTool, fields[0], options & 3);
    tools.Answer(servicelink::kServiceTool, fields[0], options & 3);

    GetServiceStatus();
    RunServiceCommand(name.c_str());
    GetNumLinks();
    char buffer[300];
    GetLinkName(options >> 2, buffer, static_cast<int>(sizeof buffer) - (options >> 2));
    const LinkDetails details = GetDetails(name.c_str());
    (void)details;
    Start(name.c_str());
    Stop(name.c_str());
    Enable(name.c_str());
    Disable(name.c_str());
    Remove(name.c_str());
    CreateSerialLink(name.c_str(), options * 300, path.c_str(), options & 1, buffer, sizeof buffer);
    CreateTcpClientLink(name.c_str(), static_cast<uint16_t>(options * 257), path.c_str(), options & 2, buffer,
                        static_cast<int>(options % sizeof buffer));
    CreateTcpServerLink(static_cast<uint16_t>(options), path.c_str(), options & 4, buffer, sizeof buffer);

    // The shortcut lands in our own folder whatever the path says.
    std::string linkName = path;
    for (char& c : linkName)
        if (c == '/')
            c = '_';
    const std::string linkPath = std::string(fuzz::Folder()) + "/" + linkName.substr(0, 200);
    CreateShortcut(path.c_str(), text.c_str(), name.c_str(), linkPath.c_str());
    tools.ClearLog(servicelink::kClientTool);
    tools.ClearLog(servicelink::kServiceTool);
    return 0;
}
