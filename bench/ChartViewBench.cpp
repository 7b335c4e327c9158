#include "bench/ChartRefresh.h"
#include "displays/GraphTabbedView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "displays/testkit/FakeChartSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using bench::kHour;
using bench::kRecordsPerSecond;

// An instrument sending sensors only (16 points a second), four beams, an hour of span.
void SetUpSource(displays::testkit::CFakeChartSource& source)
{
    source.plan.Set(planning::kBeams, int16_t{4});
    source.plan.Set(planning::kCoordinates, 2);
    source.SetStartCommand(0);
    source.timeSpan = kHour;
}

void Feed(displays::testkit::CFakeChartSource& source, int record)
{
    for (size_t b = 0; b < 4; ++b)
        source.current.m_cells[0].velocity[b] = 0.5 * std::sin(record * 0.01 + static_cast<double>(b));
}

// Sensors that drift and sway, with noise, so that every column has points to cut.
void FeedSensors(displays::testkit::CFakeChartSource& source, int record)
{
    const double noise = std::sin(record * 12.9898) * 43758.5453;
    const double jitter = noise - std::floor(noise) - 0.5;
    source.sensor.m_temperature = 12 + 2 * std::sin(record * 0.0002) + 0.05 * jitter;
    source.sensor.m_pressure = 40 + 3 * std::sin(record * 0.001) + 0.2 * jitter;
    source.sensor.m_pitch = 5 * std::sin(record * 0.05) + jitter;
    source.sensor.m_roll = 5 * std::cos(record * 0.03) + jitter;
}

// Sweeps on show, full after an hour: records arrive at 16 a second and
// the graphs are refreshed ten times a second, as the program's refresh does.
void RunSweeps(benchmark::State& state, displays::testkit::CFakeChartSource& source,
               const std::vector<displays::CSingleSweepView*>& views,
               void (*feed)(displays::testkit::CFakeChartSource&, int))
{
    auto oneRecord = [&](int record) {
        feed(source, record);
        for (displays::CSingleSweepView* view : views)
            view->UpdateData(view);
    };
    auto rebuild = [&] {
        for (displays::CSingleSweepView* view : views)
            view->Graph()->Rebuild();
    };
    int record = 0;
    for (; record < kHour * kRecordsPerSecond; ++record)
        oneRecord(record);
    rebuild();
    bench::RunRefreshes(
        state,
        [&](int records) {
            for (; records > 0; --records)
                oneRecord(record++);
        },
        rebuild);
    state.counters["points"] = views.front()->m_points;
}

// The velocity sweep of four beams.
void BM_VelocitySweepOnShow(benchmark::State& state)
{
    displays::testkit::CFakeChartSource source;
    SetUpSource(source);
    displays::CSingleSweepView view(&source);
    view.SetKind(displays::kSweepVelocity, nullptr);
    view.resize(1200, 500);
    view.show();
    RunSweeps(state, source, {&view}, Feed);
}
BENCHMARK(BM_VelocitySweepOnShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four sensor sweeps of one series each, all four on show at once.
void BM_SensorSweepsOnShow(benchmark::State& state)
{
    displays::testkit::CFakeChartSource source;
    SetUpSource(source);
    std::vector<std::unique_ptr<displays::CSingleSweepView>> views;
    std::vector<displays::CSingleSweepView*> shown;
    for (int kind :
         {displays::kSweepTemperature, displays::kSweepPressure, displays::kSweepPitch, displays::kSweepRoll}) {
        views.push_back(std::make_unique<displays::CSingleSweepView>(&source));
        views.back()->SetKind(kind, nullptr);
        views.back()->resize(1200, 500);
        views.back()->show();
        shown.push_back(views.back().get());
    }
    RunSweeps(state, source, shown, FeedSensors);
}
BENCHMARK(BM_SensorSweepsOnShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole chart holder with a table tab in front: the sweeps behind it
// only keep their cells.
void BM_HiddenTabs(benchmark::State& state)
{
    displays::testkit::CFakeChartSource source;
    SetUpSource(source);
    displays::CGraphTabbedView holder(&source);
    holder.resize(1200, 500);
    holder.setCurrentIndex(0);
    holder.show();
    int record = 0;
    bench::RunRefreshes(
        state,
        [&](int records) {
            for (; records > 0; --records, ++record) {
                Feed(source, record);
                holder.UpdateProfileViews();
                holder.UpdateSensorViews();
            }
        },
        [] {});
}
BENCHMARK(BM_HiddenTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
