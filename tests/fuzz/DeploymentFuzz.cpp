// Opens arbitrary bytes as a deployment file in the document, then
// recalculates (which validates and budgets) what was loaded. Each input is opened as it
// stands and once more with a right checksum, so that hostile fields pass
// the file's checks and reach the derivations.
#include "app/CmdLineInfo.h"
#include "app/DeployDoc.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include "tests/fuzz/FuzzFolder.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

struct Document {
    platform::MemoryProfile profile;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    app::CCmdLineInfo options;
    std::unique_ptr<app::CDeployDoc> doc;

    Document()
    {
        app::CDeployDoc::Services s;
        s.options = &options;
        s.profile = &profile;
        s.prompt = &prompt;
        s.progress = &progress;
        s.settingsDefaults.dataFolder = std::string(fuzz::Folder()) + "/data/";
        s.sysfsRoot = "/nonexistent-sysfs";
        s.freeBytes = [](const std::string&) { return int64_t{1} << 40; };
        doc = std::make_unique<app::CDeployDoc>(std::move(s));
    }
};

std::string Write(const std::string& name, const std::string& bytes)
{
    const std::string path = std::string(fuzz::Folder()) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void OpenAndRecalculate(const std::string& path)
{
    Document d;
    if (d.doc->OnOpenDocument(path)) {
        d.doc->m_plan.Recalculate();
    }
}

// The deployment file the document saves for a plan of these defaults.
void SeedPlan(const std::string& name, double frequency, int beams, int option)
{
    Document d;
    d.doc->OnNewDocument();
    if (frequency > 0)
        d.doc->m_plan.SetDefaults(frequency, beams, planning::kTypeProfiler, option);
    const std::string path = std::string(fuzz::Folder()) + "/seed.dep";
    if (!d.doc->OnSaveDocument(path))
        std::abort();
    std::ifstream in(path, std::ios::binary);
    fuzz::Seed(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SeedPlan("new.dep", 0, 0, 0);
    SeedPlan("1mhz.dep", 1e6, 3, 0);
    SeedPlan("1mhz-zcell.dep", 1e6, 3, 1);
    SeedPlan("300khz.dep", 300000, 3, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    OpenAndRecalculate(Write("in.dep", bytes));
    if (size >= planning::kConfigSize) {
        planning::CConfig sealed;
        planning::CConfig::Image image;
        std::memcpy(image.data(), data, image.size());
        sealed.SetImage(image);
        sealed.UpdateChecksum();
        bytes.replace(0, image.size(), reinterpret_cast<const char*>(sealed.GetImage().data()), image.size());
        OpenAndRecalculate(Write("sealed.dep", bytes));
    }
    return 0;
}
