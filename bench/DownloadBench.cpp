// A recorder download at the fastest rate over the in-memory line, against
// a simulated instrument that sends at the line's pace: how close the
// download comes to the bytes' own time on the line.
#include "link/MemoryLine.h"
#include "link/QzComm.h"
#include "base/testkit/TempDir.h"
#include "tools/sim/SimLinks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr uint32_t kBaud = 1200000;
constexpr uint32_t kFileBytes = 1 << 20;

void BM_DownloadOneMiB(benchmark::State& state)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(kBaud);
    instrument.Edit([](sim::CSimCore& core) {
        core.pace = true;
        core.recorder.memory.resize(core.image.GetRecorderSize());
        // Since 13 is odd, the pattern runs through all 256 byte values before it repeats: 0, 13,
        // 26 and so on, wrapping at 256.
        for (size_t i = 0; i < core.recorder.memory.size(); ++i)
            core.recorder.memory[i] = static_cast<uint8_t>(i * 13);
        auto& entry = core.recorder.entries[0];
        std::memcpy(entry.name.data(), "BENCH", 5);
        entry.start = static_cast<uint32_t>(devlink::kRecorderDataStart);
        // The span has to equal kFileBytes, because line_s and the byte rate are computed from
        // that constant and not from what the download returned.
        entry.end = entry.start + kFileBytes;
    });
    auto wire = devlink::CMemoryWire::Create();
    sim::CSimWire far(instrument, wire);
    devlink::CQzComm link;
    link.SetLineFactory([wire] { return wire->MakePortEnd(); });
    // The steps run in this order and stop at the first that fails, so the file list is read only
    // once the link is in command state.
    if (!link.Open("wire") || !link.Configure(kBaud, 8, 0, 0, 2, 10, 200) ||
        link.GetState() != devlink::protocol::kStateCommand || link.ReadFileInfo() != 1) {
        state.SkipWithError("no instrument");
        return;
    }
    ::testkit::TempDir dir;
    const std::string path = dir.Path("bench.qrw");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (link.RetrieveFile(0, false, false, 0, path, true) != 1) {
            state.SkipWithError(link.GetLastErrorText().c_str());
            return;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    // Ten bit times per byte: 1,048,576 * 10 / 1,200,000 is about 8.74 s. A ratio of 1.1 would
    // mean some 0.87 s spent beyond that.
    const double lineSeconds = kFileBytes * 10.0 / kBaud;
    state.counters["line_s"] = lineSeconds;
    state.counters["ratio"] = seconds / lineSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

// The ratio is taken from the last pass alone, so it matches the reported time only while there is
// a single iteration.
BENCHMARK(BM_DownloadOneMiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
