// Converts a generated current-profiler file (200 MB unless told otherwise)
// with the current-profile outputs alone and with every text output on, and
// a velocimeter file with its inertial unit and a wave file with every
// output on; then
// writes as many bytes as the conversion wrote with plain writes into the
// same folder, each side after a sync. Reports the input rate (MB/s), the
// processor time (user + system) per input MB, the wall times of both, their
// ratio (of the averages, and of each side's best run) and the process's
// peak memory.
//
// QUORVEL_CONVERT_INPUT names the input file: it is generated when missing
// and kept, so that two builds convert the same bytes (bench/compare-convert).
// QUORVEL_CONVERT_MB sets the size of a generated input. QUORVEL_CONVERT_KEEP
// names a folder that receives the outputs of each set of bits' last run.
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BcdClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

enum class Family { Profiler, VelocimeterImu, Wave };

const char* Extension(Family family)
{
    return family == Family::Profiler ? ".qvf" : (family == Family::VelocimeterImu ? ".qsv" : ".qvf");
}

kit::Bytes Header(Family family)
{
    kit::UserSettings user;
    user.beams = kBeams;
    user.cells = kCells;
    if (family != Family::VelocimeterImu)
        return kit::ClassicHeader(user);
    // The inertial unit on, with its orientation matrix: east-north-up output.
    user.modeWord = 0x40;
    kit::Bytes header;
    kit::Append(header, kit::HardwareBlock("QSV 1234"));
    kit::Append(header, kit::HeadBlock(kBeams, "QSVA 1234"));
    kit::Append(header, kit::WithWords(kit::UserBlock(user), {{24, 0xC3}}));
    return header;
}

// Appends the records of second `n` of the family's recording.
class RecordSource {
public:
    explicit RecordSource(Family family) : m_family(family)
    {
        m_profile = kit::ProfileRecord(
            0x20, kBeams, kCells, {}, {}, [](int b, int c) { return 37 * b - 11 * c; },
            [](int b, int c) { return 60 + b + c; });
        m_start = instrument::BcdClockToDate(&m_profile[4]);
    }

    void Next(int64_t n, std::vector<char>& out)
    {
        switch (m_family) {
        case Family::Profiler:
            Profile(n, out);
            break;
        case Family::VelocimeterImu:
            VelocimeterBurst(n, out);
            break;
        case Family::Wave:
            WaveBurst(n, out);
            break;
        }
    }

private:
    static void Add(std::vector<char>& out, const kit::Bytes& r) { out.insert(out.end(), r.begin(), r.end()); }
    kit::Clock ClockOf(int64_t seconds) const
    {
        base::SYSTEMTIME t{};
        base::OleDateToSystemTime(m_start + static_cast<double>(seconds) / 86400.0, t);
        return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    }

    void Profile(int64_t n, std::vector<char>& out)
    {
        kit::Bytes& r = m_profile;
        instrument::DateToBcdClock(&r[4], m_start + static_cast<double>(n) / 86400.0, false);
        kit::Put16(r, 18, static_cast<int>(n % 3600));
        for (int i = 0; i < kBeams * kCells; ++i)
            kit::Put16(r, 118 + 2 * static_cast<size_t>(i), static_cast<int>((n * 7 + i * 13) % 2001) - 1000);
        kit::Seal(r);
        Add(out, r);
    }

    // A burst header, a sensor record and 1024 velocity samples, each
    // followed by the unit's record.
    void VelocimeterBurst(int64_t n, std::vector<char>& out)
    {
        const kit::Clock clock = ClockOf(n * 64);
        Add(out, kit::FamilyRecord(18, 42, {{10, 1024}, {12, 40, 1}, {13, 41, 1}, {14, 42, 1}}, {}, &clock));
        Add(out, kit::VelocimeterSensorRecord(clock));
        for (int i = 0; i < 1024; ++i) {
            Add(out, kit::VelocimeterRecord(i & 0xFF, (i * 7) % 2001 - 1000, (i * 13) % 2001 - 1000, i % 50));
            Add(out, kit::ImuRecord(0xC3, i & 0xFF, static_cast<uint32_t>(i) * 3906u));
        }
    }

    // A wave burst of 2048 samples and the instrument's own processing.
    void WaveBurst(int64_t n, std::vector<char>& out)
    {
        const kit::Clock clock = ClockOf(n * 3600);
        Add(out, kit::FamilyRecord(0x31, 60, {{10, 2048}, {12, 437}, {16, 15000}, {24, 1000}, {54, 150}}, {}, &clock));
        for (int i = 0; i < 2048; ++i)
            Add(out, kit::FamilyRecord(0x30, 24,
                                       {{4, 10000 + i % 700},
                                        {6, 9000 + i % 300},
                                        {10, i % 400 - 200},
                                        {12, 200 - i % 400},
                                        {14, i % 50},
                                        {16, 9000},
                                        {18, 60, 1},
                                        {19, 61, 1},
                                        {20, 62, 1},
                                        {21, 90, 1}}));
        Add(out, kit::FamilyRecord(0x60, 80, {{12, 1500}, {22, 800}, {38, 3}}, {}, &clock));
        Add(out, kit::FamilyRecord(0x61, 48, {{12, 50}, {14, 100}, {16, 700}}, {}, &clock));
        kit::Bytes spectrum =
            kit::FamilyRecord(0x62, 2 * 90 + 44, {{12, 90}, {14, 20}, {18, 10}, {38, 10000, 4}}, {}, &clock);
        Add(out, spectrum);
        Add(out, kit::FamilyRecord(0x63, 8 * 90 + 32, {{12, 90}, {14, 20}, {18, 10}}, {}, &clock));
    }

    Family m_family;
    kit::Bytes m_profile;
    double m_start = 0;
};

// Writes the file record by record, one second apart, with changing values.
void Generate(const std::string& path, int64_t bytes, Family family)
{
    std::ofstream out(path, std::ios::binary);
    const kit::Bytes header = Header(family);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    int64_t written = static_cast<int64_t>(header.size());
    RecordSource source(family);
    std::vector<char> chunk;
    for (int64_t n = 0; written < bytes; ++n) {
        const size_t before = chunk.size();
        source.Next(n, chunk);
        written += static_cast<int64_t>(chunk.size() - before);
        if (chunk.size() > (1u << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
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

// The inputs of every family share the name of the first: none is an output.
bool IsInput(const fs::path& file, const fs::path& input)
{
    return file.filename().string().starts_with(input.filename().string());
}

// Bytes of every file in the folder but the inputs.
int64_t OutputBytes(const fs::path& folder, const fs::path& input)
{
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && !IsInput(entry.path(), input))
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
        if (entry.is_regular_file() && !IsInput(entry.path(), input))
            fs::rename(entry.path(), kept / entry.path().filename(), ec);
    }
}

void RemoveOutputs(const fs::path& folder, const fs::path& input)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!IsInput(entry.path(), input))
            fs::remove(entry.path(), ec);
    }
}

void Convert(benchmark::State& state, Family family, datafiles::ExportFileTypes bits)
{
    fs::path input;
    fs::path firstInput; // the others' names start with its name
    fs::path folder;
    bool ownFolder = false;
    if (const char* given = std::getenv("QUORVEL_CONVERT_INPUT")) {
        // Each family converts its own input beside the one named.
        input = given;
        firstInput = input;
        if (family != Family::Profiler)
            input += std::string(family == Family::Wave ? "-wave" : "-velocimeter") + Extension(family);
        folder = input.parent_path().empty() ? fs::path(".") : input.parent_path();
        if (!fs::exists(input))
            Generate(input.string(), InputBytes(), family);
    } else {
        std::string made = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (!::mkdtemp(made.data())) {
            state.SkipWithError("no temporary folder");
            return;
        }
        folder = made;
        ownFolder = true;
        input = folder / (std::string("bench") + Extension(family));
        firstInput = input;
        Generate(input.string(), InputBytes(), family);
    }
    const int64_t size = static_cast<int64_t>(fs::file_size(input));
    ProcessorTime processor;
    double wall = 0;
    double plainWall = 0;
    // A virtual machine's disk comes and goes: each side's best run too.
    double bestWall = HUGE_VAL;
    double bestPlainWall = HUGE_VAL;
    int64_t written = 0;
    for (auto _ : state) {
        // Neither timed side pays for the other's pages still owed to the disk.
        ::sync();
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
        const double converted = WallSeconds() - wallStart;
        wall += converted;
        bestWall = std::min(bestWall, converted);
        const ProcessorTime processorEnd = ProcessorSeconds();
        processor.user += processorEnd.user - processorStart.user;
        processor.system += processorEnd.system - processorStart.system;
        written = OutputBytes(folder, firstInput);
        if (const char* kept = std::getenv("QUORVEL_CONVERT_KEEP"))
            KeepOutputs(folder, firstInput,
                        fs::path(kept) / (std::to_string(static_cast<int>(family)) + "-" + std::to_string(bits)));
        RemoveOutputs(folder, firstInput);
        ::sync();

        const double plainStart = WallSeconds();
        if (!PlainWrite((folder / "plain.bin").string(), written))
            state.SkipWithError("plain write failed");
        const double plain = WallSeconds() - plainStart;
        plainWall += plain;
        bestPlainWall = std::min(bestPlainWall, plain);
        RemoveOutputs(folder, firstInput);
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
    state.counters["best_wall_over_plain"] = bestPlainWall > 0 ? bestWall / bestPlainWall : 0;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (ownFolder) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}
void BM_ConvertProfiler(benchmark::State& state)
{
    Convert(state, Family::Profiler, static_cast<datafiles::ExportFileTypes>(state.range(0)));
}

// A velocimeter with its inertial unit, and a wave recorder, with every output on.
void BM_ConvertFamily(benchmark::State& state)
{
    Convert(state, static_cast<Family>(state.range(0)), static_cast<datafiles::ExportFileTypes>(0x1FFFF & ~0x8000));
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
BENCHMARK(BM_ConvertFamily)
    ->ArgName("family")
    ->Arg(static_cast<int>(Family::VelocimeterImu))
    ->Arg(static_cast<int>(Family::Wave))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
