#include "displays/graph/QtChartsGraph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace {

using namespace displays::graphprop;

constexpr int kSubsets = 4;
constexpr int kPointsPerSecond = 16;
constexpr int kPoints = 3600 * kPointsPerSecond; // an hour
constexpr int kRefreshesPerSecond = 10;

// A four-subset velocity sweep over an hour, full, taking 16 records a
// second and refreshed 10 times a second: the cost of one refresh, and
// the share of one core that makes.
void BM_SweepRefresh(benchmark::State& state)
{
    displays::CQtChartsGraph graph(nullptr, 300);
    graph.resize(1200, 500);
    graph.SetInt(kSubsets, kSubsets);
    graph.SetInt(kPoints, kPoints);
    graph.SetInt(kXScale, displays::kScaleManual);
    graph.SetDouble(kXMin, 0);
    graph.SetDouble(kXMax, 3600);
    for (int p = 0; p < kPoints; ++p)
        for (int s = 0; s < kSubsets; ++s) {
            graph.SetCell(kXData, s, p, double(p) / kPointsPerSecond);
            graph.SetCell(kYData, s, p, std::sin(p * 0.001 + s) * 0.5);
        }
    graph.Reinitialize();
    graph.show();
    QApplication::processEvents();

    int next = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        // the records that arrived since the last refresh, written into the ring
        for (int r = 0; r < kPointsPerSecond / kRefreshesPerSecond + 1; ++r, next = (next + 1) % kPoints)
            for (int s = 0; s < kSubsets; ++s)
                graph.SetCell(kYData, s, next, std::cos(next * 0.01 + s) * 0.5);
        graph.Rebuild();
        QApplication::processEvents(); // the paint
    }
    // the process's processor time, painting included, per refresh, ten times a second
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_share_at_10Hz"] = seconds / double(state.iterations()) * kRefreshesPerSecond;
}
BENCHMARK(BM_SweepRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
