#include "displays/GraphTabbedView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "displays/testkit/FakeChartSource.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace {

constexpr int kRecordsPerSecond = 16;
constexpr int kRefreshesPerSecond = 10;
constexpr int kHour = 3600;

// An instrument sending sensors only (16 points a second), four beams, an hour of span.
void SetUpSource(displays::testkit::CFakeChartSource& source)
{
    source.plan.Set(planning::kBeams, int16_t{4});
    source.plan.Set(planning::kCoordinates, 2);
    source.SetStartCommand(0);
    source.timeSpan = kHour;
}

// The records that arrive in one tenth of a second, 16 in every ten.
int RecordsThisTenth(int tenth)
{
    return kRecordsPerSecond * (tenth + 1) / kRefreshesPerSecond - kRecordsPerSecond * tenth / kRefreshesPerSecond;
}

void Feed(displays::testkit::CFakeChartSource& source, int record)
{
    for (size_t b = 0; b < 4; ++b)
        source.current.m_cells[0].velocity[b] = 0.5 * std::sin(record * 0.01 + static_cast<double>(b));
}

// The velocity sweep on show, full after an hour: records arrive at 16 a
// second and the graph is refreshed ten times a second.
void BM_VelocitySweepOnShow(benchmark::State& state)
{
    displays::testkit::CFakeChartSource source;
    SetUpSource(source);
    displays::CSingleSweepView view(&source);
    view.SetKind(displays::kSweepVelocity, nullptr);
    view.resize(1200, 500);
    view.show();
    int record = 0;
    for (; record < kHour * kRecordsPerSecond; ++record) {
        Feed(source, record);
        view.UpdateData(&view);
    }
    view.Graph()->Rebuild();
    QApplication::processEvents();

    int tenth = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        for (int r = RecordsThisTenth(tenth++); r > 0; --r, ++record) {
            Feed(source, record);
            view.UpdateData(&view);
        }
        view.Graph()->Rebuild();
        QApplication::processEvents();
    }
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["points"] = view.m_points;
    state.counters["core_share"] = seconds / double(state.iterations()) * kRefreshesPerSecond;
}
BENCHMARK(BM_VelocitySweepOnShow)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    QApplication::processEvents();
    int record = 0, tenth = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        for (int r = RecordsThisTenth(tenth++); r > 0; --r, ++record) {
            Feed(source, record);
            holder.UpdateProfileViews();
            holder.UpdateSensorViews();
        }
        QApplication::processEvents();
    }
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_share"] = seconds / double(state.iterations()) * kRefreshesPerSecond;
}
BENCHMARK(BM_HiddenTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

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
