// Converts a generated current-profiler file (200 MB unless told otherwise)
// with the current-profile outputs alone and with every text output on, then
// writes as many bytes as the conversion wrote with plain writes into the
// same folder. Reports the input rate (MB/s), the
// processor time (user + system) per input MB, the wall times of both, their
// ratio and the process's peak memory.
//
// QUORVEL_CONVERT_INPUT names the input file: it is generated when missing
// and kept, so that two builds convert the same bytes (bench/compare-convert).
// QUORVEL_CONVERT_MB sets the size of a generated input. QUORVEL_CONVERT_KEEP
// names a folder that receives the outputs of each set of bits' last run.
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BcdClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace kit = datafiles::testkit;
constexpr int kBeams = 3;
constexpr int kCells = 20;

int64_t InputBytes()
{
    const char* mb = std::getenv("QUORVEL_CONVERT_MB");
    const long long n = mb ? std::atoll(mb) : 0;
    return (n > 0 ? n : 200) * 1024 * 1024;
}

// Writes the file record by record, one second apart, with changing values.
void Generate(const std::string& path, int64_t bytes)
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
    for (int64_t n = 0; written < bytes; ++n) {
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

struct ProcessorTime {
    double user = 0;
    double system = 0;
};

ProcessorTime ProcessorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes of every file in the folder but the input.
int64_t OutputBytes(const fs::path& folder, const fs::path& input)
{
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path() != input)
            total += static_cast<int64_t>(entry.file_size());
    }
    return total;
}

// The same number of bytes in blocks as large as an output's buffer.
bool PlainWrite(const std::string& path, int64_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::vector<char> block(256 * 1024, 'x');
    bool ok = true;
    while (ok && bytes > 0) {
        const auto n = ::write(fd, block.data(), static_cast<size_t>(std::min<int64_t>(bytes, block.size())));
        ok = n > 0;
        bytes -= n;
    }
    return ::close(fd) == 0 && ok;
}

// Moves the outputs into `kept`, replacing what an earlier run left there.
void KeepOutputs(const fs::path& folder, const fs::path& input, const fs::path& kept)
{
    std::error_code ec;
    fs::create_directories(kept, ec);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path() != input)
            fs::rename(entry.path(), kept / entry.path().filename(), ec);
    }
}

void RemoveOutputs(const fs::path& folder, const fs::path& input)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path() != input)
            fs::remove(entry.path(), ec);
    }
}

void BM_ConvertProfiler(benchmark::State& state)
{
    fs::path input;
    fs::path folder;
    bool ownFolder = false;
    if (const char* given = std::getenv("QUORVEL_CONVERT_INPUT")) {
        input = given;
        folder = input.parent_path().empty() ? fs::path(".") : input.parent_path();
        if (!fs::exists(input))
            Generate(input.string(), InputBytes());
    } else {
        std::string made = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (!::mkdtemp(made.data())) {
            state.SkipWithError("no temporary folder");
            return;
        }
        folder = made;
        ownFolder = true;
        input = folder / "bench.qvf";
        Generate(input.string(), InputBytes());
    }
    const int64_t size = static_cast<int64_t>(fs::file_size(input));
    const auto bits = static_cast<datafiles::ExportFileTypes>(state.range(0));
    ProcessorTime processor;
    double wall = 0;
    double plainWall = 0;
    int64_t written = 0;
    for (auto _ : state) {
        const ProcessorTime processorStart = ProcessorSeconds();
        const double wallStart = WallSeconds();
        {
            datafiles::CQzFile file;
            std::string path = input.string();
            if (!file.Open(path, true, false)) {
                state.SkipWithError("open failed");
                break;
            }
            std::string output = (folder / "out.txt").string();
            base::OleDateTime from{0, false};
            base::OleDateTime to{0, false};
            if (!file.Convert(output, &from, &to, bits, false, true, false, true, false, false, false, ";", nullptr))
                state.SkipWithError("conversion failed");
        }
        wall += WallSeconds() - wallStart;
        const ProcessorTime processorEnd = ProcessorSeconds();
        processor.user += processorEnd.user - processorStart.user;
        processor.system += processorEnd.system - processorStart.system;
        written = OutputBytes(folder, input);
        if (const char* kept = std::getenv("QUORVEL_CONVERT_KEEP"))
            KeepOutputs(folder, input, fs::path(kept) / std::to_string(state.range(0)));
        RemoveOutputs(folder, input);

        const double plainStart = WallSeconds();
        if (!PlainWrite((folder / "plain.bin").string(), written))
            state.SkipWithError("plain write failed");
        plainWall += WallSeconds() - plainStart;
        RemoveOutputs(folder, input);
    }
    const auto runs = static_cast<double>(state.iterations());
    const double inputMB = static_cast<double>(size) / 1e6;
    state.SetBytesProcessed(state.iterations() * size);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["input_MB"] = inputMB;
    state.counters["MB_per_s"] = wall > 0 ? inputMB * runs / wall : 0;
    state.counters["output_MB"] = static_cast<double>(written) / 1e6;
    state.counters["cpu_ms_per_MB"] = (processor.user + processor.system) / runs / inputMB * 1e3;
    state.counters["user_ms_per_MB"] = processor.user / runs / inputMB * 1e3;
    state.counters["sys_ms_per_MB"] = processor.system / runs / inputMB * 1e3;
    state.counters["wall_s"] = wall / runs;
    state.counters["plain_write_s"] = plainWall / runs;
    state.counters["wall_over_plain"] = plainWall > 0 ? wall / plainWall : 0;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (ownFolder) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}
using namespace datafiles;
// The current-profile files alone, then with the summary header, the state
// log, the per-beam cell files, the sensor file and the sentences.
constexpr ExportFileTypes kProfileOnly = kExportProfile | kExportProfileCsv;
constexpr ExportFileTypes kEveryText =
    kProfileOnly | kExportHeader | kExportVelocity | kExportAmplitude | kExportSensors | kExportNmea | kExportStateLog;
BENCHMARK(BM_ConvertProfiler)
    ->ArgName("bits")
    ->Arg(kProfileOnly)
    ->Arg(kEveryText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
