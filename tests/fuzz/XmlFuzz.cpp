// Parses arbitrary text as XML and walks the tree, then loads the same
// text as the device-definition file.
#include "base/XMLFile.h"
#include "instrument/DeviceDefinitions.h"

#include "tests/fuzz/FuzzFolder.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Visits the node and its descendants depth first. The sum only gives the reads a purpose, and the
// caller drops it; the recursion goes as deep as the elements are nested.
size_t Walk(const base::CXMLElement& node)
{
    size_t n = node.GetData().size() + node.GetValue().size();
    for (const auto& child : node.GetChildren())
        n += Walk(*child);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Seed("devices",
               "<?xml version=\"1.0\"?>\r\n<devices>\r\n"
               " <manufacturer mid=\"3\" name=\"Two\"><description>Two of them</description>\r\n"
               "  <product pid=\"11\" name=\"P\"><icon_file>p.bmp</icon_file><decoder>Q</decoder></product>\r\n"
               "  <product pid=\"12\" name=\"R\"/>\r\n"
               " </manufacturer>\r\n"
               " <manufacturer mid=\"4\" name=\"Other\"><product pid=\"40\" name=\"S\"/></manufacturer>\r\n"
               "</devices>\r\n");
    fuzz::SeedFile("deployment-mime", "resources/linux/quorvel-deployment.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    base::CXMLFile xml;
    // The tree is walked only after a successful parse.
    if (xml.Parse(text))
        Walk(xml.GetRoot());

    const std::string path = std::string(fuzz::Folder()) + "/" + instrument::CDeviceDefinitions::kFileName;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before `Load` opens it. Binary mode keeps line ends as they came, and truncating removes the
    // rest of a longer earlier input.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    instrument::CDeviceDefinitions definitions;
    if (definitions.Load(path)) {
        instrument::CDeviceDefinitions copy;
        // The lookups run on the copy, with ids taken from its own list, so they exercise what
        // `Copy` carried over as well as what `Load` read.
        copy.Copy(definitions);
        for (const auto& d : copy.GetList())
            copy.FindByProductId(d.m_productId);
    }
    return 0;
}
