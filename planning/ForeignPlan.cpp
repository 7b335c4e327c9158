/*
 * Turns another instrument's settings into a full plan and writes it to a configuration, by
 * filling a temporary CConfig with defaults, overriding them with the given values, recalculating
 * and converting.
 */
#include "planning/ForeignPlan.h"

#include "planning/Config.h"

namespace planning {

void ForeignPlanToQzConf(const instrument::ForeignPlan& values, instrument::CQzConf& conf, platform::Clock* clock)
{
    CConfig plan;
    plan.SetClock(clock);
    plan.Init();
    // Defaults come first because the assignments below must win over them.
    plan.SetDefaults(values.frequencyHz, values.beams, values.type, 0);
    plan[kCells] = values.cells;
    plan[kProfileInterval] = values.profileInterval;
    plan[kCellSize] = values.cellSize;
    plan[kAverageInterval] = values.averageInterval;
    plan[kBlanking] = values.blanking;
    plan[kCompassRate] = values.compassRate;
    plan[kCoordinates] = values.coordinates;
    plan[kSoundSpeedFixed] = values.fixedSoundSpeed ? 1 : 0;
    plan[kSoundSpeed] = values.soundSpeed;
    plan[kSalinity] = values.salinity;
    plan[kProgramVersion] = values.programVersion;
    if (values.longRangeVariant)
        plan[kLrVariantOn] = 1;
    plan[kUseAdvanced] = 1;
    plan[kWrapMode] = 1;
    plan[kLoad] = 100;
    plan[kLoadAuto] = 0;
    // a replay has no hardware, waves, diagnostics or analog inputs to plan
    for (const auto field : {kUseHardware, kWaveBursts, kPowerLevel, kAnalogIn1, kAnalogIn2, kAnalogPower})
        plan[field] = 0;
    plan[kDiagnostics] = 0;
    plan.SetName("NONAME");
    plan.SetComment("N/A");
    // ToQzConf copies the timing counts as they stand, so the plan has to be recalculated after
    // the last setting changes.
    plan.Recalculate();
    plan.ToQzConf(conf);
}

} // namespace planning
