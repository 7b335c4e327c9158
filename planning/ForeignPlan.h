#pragma once

#include "instrument/ForeignPlan.h"

namespace platform {
class Clock;
}

namespace instrument {
class CQzConf;
}

namespace planning {

// Builds the plan of another instrument's recording from its head values
// and converts it into the user block of `conf`, whose hardware and head
// blocks are already in place. The plan starts at `clock`'s present time.
void ForeignPlanToQzConf(const instrument::ForeignPlan& values, instrument::CQzConf& conf,
                         platform::Clock* clock = nullptr);

} // namespace planning
