#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace bench {

constexpr int kRecordsPerSecond = 16;
constexpr int kRefreshesPerSecond = 10;
constexpr int kHour = 3600;

// The records that arrive in one tenth of a second, 16 in every ten.
inline int RecordsThisTenth(int tenth)
{
    return kRecordsPerSecond * (tenth + 1) / kRefreshesPerSecond - kRecordsPerSecond * tenth / kRefreshesPerSecond;
}

// Charts on show, refreshed ten times a second as the program's refresh does:
// each refresh takes the records that arrived since the last one (`take`),
// redraws (`redraw`) and paints. Counts the process's processor time, the
// paint included, as the share of one core the refreshes take.
inline void RunRefreshes(benchmark::State& state, const std::function<void(int records)>& take,
                         const std::function<void()>& redraw)
{
    QApplication::processEvents(); // the first paint
    int tenth = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        take(RecordsThisTenth(tenth++));
        redraw();
        QApplication::processEvents(); // the paint
    }
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_share"] = seconds / double(state.iterations()) * kRefreshesPerSecond;
}

} // namespace bench
