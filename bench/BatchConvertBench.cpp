// Converts one current-profiler file (1 GB unless told otherwise) twice with
// the same outputs: straight through the reader, and through the batch
// conversion dialog, whose worker runs it while the window's loop turns.
// Reports both wall times, their ratio (the dialog should stay within 10 %),
// the window's longest pause and the process's peak memory.
//
// QUORVEL_CONVERT_INPUT names the input file (convert_bench's, or one made
// here when missing, and kept); QUORVEL_CONVERT_MB sets its size.
#include "datafiles/QzFile.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "datafiles/ui/DataConversionDlg.h"
#include "platform/Prompt.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
namespace kit = datafiles::testkit;
using namespace datafiles;

// The outputs asked of the straight run. They must stay in step with the options set in the dialog
// run, or the two times no longer compare the same work.
constexpr ExportFileTypes kBits = kExportHeader | kExportVelocity | kExportAmplitude | kExportSensors | kExportProfile |
                                  kExportProfileCsv | kExportStateLog;

std::string InputPath()
{
    const char* named = std::getenv("QUORVEL_CONVERT_INPUT");
    if (named)
        return named;
    return (fs::temp_directory_path() / "quorvel-batch-bench" / "input.qvf").string();
}

// A profile a second, 3 beams and 20 cells, up to the size asked for.
void EnsureInput(const std::string& path)
{
    // An existing file is taken as it is, whatever its size, so a new QUORVEL_CONVERT_MB has no
    // effect until the old input is deleted.
    if (fs::exists(path))
        return;
    const char* mb = std::getenv("QUORVEL_CONVERT_MB");
    // An unset, non-numeric, zero or negative size falls back to 1024 MB, since atoll gives 0 for
    // text that isn't a number.
    const int64_t size = (mb && std::atoll(mb) > 0 ? std::atoll(mb) : 1024) * 1024 * 1024;
    fs::create_directories(fs::path(path).parent_path());
    kit::UserSettings user;
    user.beams = 3;
    user.cells = 20;
    std::ofstream out(path, std::ios::binary);
    const kit::Bytes header = kit::ClassicHeader(user);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    int64_t written = static_cast<int64_t>(header.size());
    // The size is tested before each record, so the file ends on a whole record and may exceed the
    // size by part of one.
    for (int64_t n = 0; written < size; ++n) {
        kit::Clock clock;
        // Time starts at 10:00:00 and moves on one second per record; record 50400 gives t =
        // 86400, which is 00:00:00 on day 2. Months are taken as 28 days long, so each date made
        // exists in any month. After 336 days the dates start over.
        const int64_t t = 10 * 3600 + n;
        clock.second = static_cast<int>(t % 60);
        clock.minute = static_cast<int>(t / 60 % 60);
        clock.hour = static_cast<int>(t / 3600 % 24);
        clock.day = 1 + static_cast<int>(t / 86400 % 28);
        clock.month = 1 + static_cast<int>(t / (86400 * 28) % 12);
        // The velocities can be negative, as % keeps the sign: beam 0, cell 19 of the first record
        // gives -209.
        const kit::Bytes r = kit::ProfileRecord(
            0x20, 3, 20, clock, {}, [n](int b, int c) { return static_cast<int>((37 * b - 11 * c + n) % 500); },
            [](int b, int c) { return 60 + b + c; });
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        written += static_cast<int64_t>(r.size());
    }
}

// Empties the folder first, so no run meets the files of an earlier one. The input lies beside
// this folder, not in it, and so survives.
fs::path OutputFolder()
{
    const fs::path folder = fs::temp_directory_path() / "quorvel-batch-bench" / "out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Report(benchmark::State& state, double wall)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux and is the peak of the whole process so far, so the
    // second benchmark's figure can't be lower than the first's.
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StraightThroughTheReader(benchmark::State& state)
{
    const std::string input = InputPath();
    EnsureInput(input);
    platform::ScriptedPrompt prompt;
    double wall = 0;
    for (auto _ : state) {
        // Clearing the old outputs happens before the clock starts and isn't part of the time.
        const fs::path folder = OutputFolder();
        CQzFile file;
        file.SetPrompt(&prompt);
        std::string path = input;
        const auto start = std::chrono::steady_clock::now();
        if (!file.Open(path, true, false))
            state.SkipWithError("open failed");
        std::string output = (folder / "input.hdr").string();
        // Two invalid dates set no limits, so the whole file is converted.
        base::OleDateTime from{0, false}, to{0, false};
        if (!file.Convert(output, &from, &to, kBits, false, true, false, true, true, false, false, ";", {}))
            state.SkipWithError("conversion failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, wall);
}

void BM_ThroughTheDialog(benchmark::State& state)
{
    const std::string input = InputPath();
    EnsureInput(input);
    platform::ScriptedPrompt prompt;
    double wall = 0;
    qint64 longestPause = 0;
    for (auto _ : state) {
        const fs::path folder = OutputFolder();
        CDataConversionDlg dialog;
        dialog.SetPrompt(&prompt);
        dialog.SetChecksumControl(true);
        // These two hooks stand in for the file chooser and the options window, so the run needs
        // nobody to click.
        dialog.m_chooseFiles = [&] { return QStringList{QString::fromStdString(input)}; };
        dialog.m_runOptions = [](CCustomConvertDlg& options) {
            options.m_bDiagnostics = options.m_bRange = options.m_bWave = false;
            options.m_bProfile = options.m_bProfileCsv = true;
            options.m_bIgnoreTimeDiscrepancies = true;
            options.m_from = options.m_to = base::OleDateTime{0, false}; // all data, as the straight run
            return true;
        };
        // Adding the file starts a job of its own. It has to finish before the list's first item
        // can be selected below, and it stays outside the measured time.
        dialog.OnAddFile();
        dialog.WaitForJob(600000);
        dialog.findChild<QLineEdit*>("1020")->setText(QString::fromStdString(folder.string()));
        dialog.findChild<QTreeWidget*>("1008")->topLevelItem(0)->setSelected(true);
        QElapsedTimer pause;
        QTimer ticks;
        // The timer fires from the window's loop, so a blocked loop shows up as a long gap between
        // ticks. restart returns the time since the last tick and begins the next gap. The normal
        // 100 ms interval is included, so a reading near 100 means no noticeable pause.
        QObject::connect(&ticks, &QTimer::timeout, [&] { longestPause = std::max(longestPause, pause.restart()); });
        const auto start = std::chrono::steady_clock::now();
        pause.start();
        ticks.start(100);
        dialog.OnConvert();
        // Keeps the clock running until the worker is done, as OnConvert only starts the job.
        dialog.WaitForJob(3600000);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticks.stop();
    }
    Report(state, wall);
    state.counters["longest_pause_ms"] = static_cast<double>(longestPause);
}

// One iteration each, since a single pass already converts the whole file.
BENCHMARK(BM_StraightThroughTheReader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
