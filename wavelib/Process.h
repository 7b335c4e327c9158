#pragma once

#include "wavelib/WaveBurst.h"

// The processing run and the wave parameters it derives.
namespace wave {

void IntegratedParameters(CWaveBurst& burst);
void CutOffAndTails(CWaveBurst& burst);
void PeakParameters(CWaveBurst& burst);
void SurfacePeakPeriod(CWaveBurst& burst);
// Zero-crossing statistics of the M values of x sampled at the surface-track rate.
void ZeroCrossing(CWaveBurst& burst, const float* x, int m);
// Vertex of the parabola through points p - 1, p, p + 1 of a spectrum.
double ParabolaVertex(const float* f, const float* s, int p);
// Index of spectrumUsed at the frequency of grid-1 index j; -1 when off the axis.
int AxisIndexOfGrid1(const CWaveBurst& burst, int j);
// Grid-1 index nearest to frequency f, within the grid.
int Grid1IndexOf(const CWaveBurst& burst, double f);

} // namespace wave
