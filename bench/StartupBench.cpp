// Start-up of the program: from the application object to its main window
// on show, with the settings in memory and no instrument attached.
#include "app/DeployApp.h"
#include "app/MainFrame.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_StartToVisibleWindow(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / "quorvel-startup-bench";
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        app::CDeployApp::Environment env;
        env.profile = std::make_unique<platform::MemoryProfile>();
        env.prompt = std::make_unique<platform::ScriptedPrompt>();
        env.lockFolder = folder.string();
        env.sysRoot = folder.string();
        env.homeFolder = folder.string();
        app::CDeployApp program({}, std::move(env));
        if (!program.InitInstance())
            state.SkipWithError("start-up failed");
        QApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(program.Frame().isVisible());
        state.PauseTiming();
        program.ExitInstance();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartToVisibleWindow)->Unit(benchmark::kMillisecond);

} // namespace
