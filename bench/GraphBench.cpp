#include "bench/ChartRefresh.h"
#include "displays/graph/QtChartsGraph.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace displays::graphprop;
using bench::kHour;
using bench::kRecordsPerSecond;

constexpr int kSubsets = 4;
constexpr int kPoints = kHour * kRecordsPerSecond;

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
    graph.SetDouble(kXMax, kHour);
    for (int p = 0; p < kPoints; ++p)
        for (int s = 0; s < kSubsets; ++s) {
            graph.SetCell(kXData, s, p, double(p) / kRecordsPerSecond);
            graph.SetCell(kYData, s, p, std::sin(p * 0.001 + s) * 0.5);
        }
    graph.Reinitialize();
    graph.show();

    int next = 0;
    // the records that arrived since the last refresh, written into the ring
    bench::RunRefreshes(
        state,
        [&](int records) {
            for (; records > 0; --records, next = (next + 1) % kPoints)
                for (int s = 0; s < kSubsets; ++s)
                    graph.SetCell(kYData, s, next, std::cos(next * 0.01 + s) * 0.5);
        },
        [&] { graph.Rebuild(); });
}
BENCHMARK(BM_SweepRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
