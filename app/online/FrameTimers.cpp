#include "app/online/FrameTimers.h"

#include <cmath>

namespace app {

namespace {

constexpr int kLeadSeconds = 5;
constexpr double kClockTolerance = 10.0; // seconds

} // namespace

int AutoStartDelaySeconds(int minute, int second, int n)
{
    n = n < 1 ? 1 : n;
    int delay = ((minute + (n - minute % n)) * 60 - (minute * 60 + second)) - kLeadSeconds;
    // a moment inside the last 5 s before a multiple aims at the next one
    if (delay < 0)
        delay += n * 60;
    return delay;
}

int AutoStartPeriodSeconds(int delaySeconds, int n)
{
    return delaySeconds > 0 ? delaySeconds : (n < 1 ? 1 : n) * 60;
}

ClockCorrection WholeHourClockCorrection(double differenceSeconds)
{
    ClockCorrection c;
    c.wholeHours = static_cast<int>(std::lround(differenceSeconds / 3600.0));
    c.residualSeconds = differenceSeconds - c.wholeHours * 3600.0;
    c.needed = std::fabs(c.residualSeconds) > kClockTolerance;
    return c;
}

} // namespace app
