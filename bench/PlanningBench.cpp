#include "planning/Config.h"
#include "planning/ui/QuorvelAdvancedPpg.h"
#include "planning/ui/QuorvelPpg.h"
#include "platform/Prompt.h"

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

// What a planning page does for a typed value: the edit into its page value,
// controls to plan, recalculation, Load and the values back into the
// controls. It must stay well below a screen frame so typing never lags.
template <class Page> void BM_PageApply(benchmark::State& state)
{
    planning::CConfig plan;
    plan.Init();
    plan.SetDefaults(1000000, 3, planning::kTypeProfiler, 0);
    plan.Set(planning::kUseAdvanced, 1);
    platform::ScriptedPrompt prompt;
    const planning::PlanningOptions options;
    Page page(plan, prompt, options);
    page.OnInitDialog();
    page.OnSetActive();
    for (auto _ : state) {
        page.TakeControls(true);
        benchmark::DoNotOptimize(page.Apply());
        page.PutValues();
    }
}
BENCHMARK(BM_PageApply<planning::CQuorvelPpg>);
BENCHMARK(BM_PageApply<planning::CQuorvelAdvancedPpg>);

} // namespace

BENCHMARK_MAIN();
