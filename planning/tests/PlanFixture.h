#pragma once

#include "planning/Config.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

// A fixed pseudo-random sequence for damaged-input tests.
class Scrambler {
public:
    explicit Scrambler(uint32_t seed) : m_seed(seed) {}
    uint16_t Next()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return static_cast<uint16_t>(m_seed >> 16);
    }

private:
    uint32_t m_seed;
};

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
