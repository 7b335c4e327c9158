#pragma once

#include "wavelib/WaveBurst.h"

// Band-averaged periodogram estimates on the frequency grids.
namespace wave {

struct ArrayPair {
    const float* re;
    const float* im;
};

struct BandSums {
    double co;
    double quad;
};

// Estimate at frequency f of series s against t, n values sampled at rate r,
// b bins per band; every band position lies inside 2..n/2-1.
BandSums BandEstimate(double f, int n, float r, int b, ArrayPair s, ArrayPair t);

// Bins per band of a band width.
int BinsPerBand(int bandWidth);

void CrossSpectra(CWaveBurst& burst, int i);
void PressureAuto(CWaveBurst& burst);
void SurfaceAuto(CWaveBurst& burst);
double ChannelLag(const CWaveBurst& burst, int channel);
void LagCorrection(CWaveBurst& burst);
float NoiseLevelOf(const CWaveBurst& burst);

} // namespace wave
