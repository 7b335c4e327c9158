#pragma once

#include "planning/Config.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

// A plan after Init on a pinned clock (2026-03-14 12:00 local).
struct PlanFixture : ::testing::Test {
    platform::ManualClock clock{{2026, 3, 0, 14, 12, 0, 0, 0}};
    planning::CConfig plan;
    void SetUp() override
    {
        plan.SetClock(&clock);
        plan.Init();
    }
};
