#include "planning/Config.h"

#include <benchmark/benchmark.h>

namespace {

// The planning sheet recalculates, validates and budgets the plan on every
// keystroke; one call must stay far below a millisecond.
void BM_RecalculateProfiler(benchmark::State& state)
{
    planning::CConfig plan;
    plan.Init();
    plan.SetDefaults(1000000, 3, planning::kTypeProfiler, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.Recalculate());
}
BENCHMARK(BM_RecalculateProfiler)->Arg(0)->Arg(1);

void BM_RecalculateWaveProfilerWithLogger(benchmark::State& state)
{
    planning::CConfig plan;
    plan.Init();
    plan.SetDefaults(600000, 3, planning::kTypeWaveProfiler, 0);
    plan.Set(planning::kHasLogger, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.Recalculate());
}
BENCHMARK(BM_RecalculateWaveProfilerWithLogger);

} // namespace

BENCHMARK_MAIN();
