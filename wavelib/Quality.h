#pragma once

#include "wavelib/WaveBurst.h"

// The quality checks of a processing run; each sets its bit of the flag word
// and may replace parameters it judges invalid by the missing value.
namespace wave {

void CheckDepth(CWaveBurst& burst);
void CheckFlatSpectrum(CWaveBurst& burst);
void CheckParameterRanges(CWaveBurst& burst);
void CheckTilt(CWaveBurst& burst);
void CheckSurfaceParameters(CWaveBurst& burst);
void CheckRangeLimit(CWaveBurst& burst);
void CheckAliasing(CWaveBurst& burst);
void CheckNeverDecreasing(CWaveBurst& burst);
void CheckLowSignal(CWaveBurst& burst);

// Smallest horizontal distance between neighbouring channels of the array.
double ChannelSeparation(const CWaveBurst& burst);
// Sets the directional cut-off index (kMaxGrid1 when none) and frequency (missing when none).
void DirectionalCutOff(CWaveBurst& burst);

} // namespace wave
