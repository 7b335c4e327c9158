#pragma once

#include "wavelib/WaveBurst.h"

// Sample intake, completeness, despiking and detrending of a burst.
namespace wave {

// An ascending list of flagged sample indexes; a screening stops at its end.
struct FlagList {
    int index[kMaxFlags];
    int count = 0;
    bool Add(int i)
    {
        if (count == kMaxFlags)
            return false;
        index[count++] = i;
        return true;
    }
};

float Mean(const float* x, int n);
// Sample standard deviation (n - 1).
float StdDev(const float* x, int n);
// Removes the least-squares line in place and returns the series' mean.
float Detrend(float* x, int n);
// Fills each run of flagged samples from its unflagged neighbours.
void FillGaps(float* x, int n, const FlagList& flags);

void AddSample(CWaveBurst& burst, void* sample);
void AddSampleSuv(CWaveBurst& burst, void* sample);
// The samples the analysis can transform: a power of two from 512 on.
bool IsAnalysableCount(int n);
void PreProcess(CWaveBurst& burst, void* data, bool suv);

} // namespace wave
