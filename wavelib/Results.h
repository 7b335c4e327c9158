#pragma once

#include "wavelib/WaveBurst.h"

// The processing run's entry and the getters that report its results.
namespace wave {

// Runs the analysis of an accepted burst; 1 when processed, 0 when the burst
// was rejected and every result set to missing.
int Process(CWaveBurst& burst);
// Sets every result to what a rejected burst reports.
void RejectResults(CWaveBurst& burst);
// First frequency index whose directional results are not reported.
int DirectionalLimit(const CWaveBurst& burst);

void GetWavePar(const CWaveBurst& burst, void* par);
void GetWaveSpectrum(CWaveBurst& burst, void* spectrum);
int GetBandEst(CWaveBurst& burst, void* band);
void GetMeanBurstCurrent(const CWaveBurst& burst, void* current);

} // namespace wave
