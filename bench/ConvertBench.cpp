// Converts a generated current-profiler file of 200 MB with every profile
// output on; reports input MB/s and the process's peak memory.
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BcdClock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

namespace kit = datafiles::testkit;
constexpr int64_t kFileBytes = 200LL * 1024 * 1024;
constexpr int kBeams = 3;
constexpr int kCells = 20;

// Writes the file record by record, one second apart, with changing values.
void Generate(const std::string& path)
{
    kit::UserSettings user;
    user.beams = kBeams;
    user.cells = kCells;
    std::ofstream out(path, std::ios::binary);
    const kit::Bytes header = kit::ClassicHeader(user);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    int64_t written = static_cast<int64_t>(header.size());
    kit::Bytes r = kit::ProfileRecord(
        0x20, kBeams, kCells, {}, {}, [](int b, int c) { return 37 * b - 11 * c; },
        [](int b, int c) { return 60 + b + c; });
    const double start = instrument::BcdClockToDate(&r[4]);
    std::vector<char> chunk;
    for (int64_t n = 0; written < kFileBytes; ++n) {
        instrument::DateToBcdClock(&r[4], start + static_cast<double>(n) / 86400.0, false);
        kit::Put16(r, 18, static_cast<int>(n % 3600));
        for (int i = 0; i < kBeams * kCells; ++i)
            kit::Put16(r, 118 + 2 * static_cast<size_t>(i), static_cast<int>((n * 7 + i * 13) % 2001) - 1000);
        kit::Seal(r);
        chunk.insert(chunk.end(), r.begin(), r.end());
        if (chunk.size() > (1u << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
        written += static_cast<int64_t>(r.size());
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

void BM_ConvertProfiler(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string input = folder + "/bench.qvf";
    Generate(input);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(input));
    const datafiles::ExportFileTypes bits = datafiles::kExportHeader | datafiles::kExportVelocity |
                                            datafiles::kExportAmplitude | datafiles::kExportSensors |
                                            datafiles::kExportProfile | datafiles::kExportProfileCsv |
                                            datafiles::kExportNmea | datafiles::kExportStateLog;
    for (auto _ : state) {
        datafiles::CQzFile file;
        std::string path = input;
        if (!file.Open(path, true, false)) {
            state.SkipWithError("open failed");
            break;
        }
        std::string output = folder + "/out.txt";
        base::OleDateTime from{0, false};
        base::OleDateTime to{0, false};
        if (!file.Convert(output, &from, &to, bits, false, true, false, true, false, false, false, ";", nullptr))
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["input_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ConvertProfiler)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
