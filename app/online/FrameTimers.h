#pragma once

#include <cstdint>

namespace app {

// The first tick of the automatic start: 5 s before the next whole multiple
// of n minutes of the local clock, from its minute and second.
int AutoStartDelaySeconds(int minute, int second, int n);
// The period the automatic-start timer keeps after that tick: the delay,
// or n minutes when the delay is 0 (a zero-period timer would never rest).
int AutoStartPeriodSeconds(int delaySeconds, int n);

// The clock difference (PC minus instrument, seconds) taken to the nearest
// whole hour: the hours (a time-zone offset, kept) and whether what is
// left is large enough to set the clock.
struct ClockCorrection {
    int wholeHours = 0;
    double residualSeconds = 0.0;
    bool needed = false;
};
ClockCorrection WholeHourClockCorrection(double differenceSeconds);

} // namespace app
