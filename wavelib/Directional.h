#pragma once

#include "wavelib/WaveBurst.h"

// Directions and spreads from Fourier coefficients, and the directional
// distributions built from them.
namespace wave {

struct DirSpread {
    float direction;
    float spread;
};

// Direction (nautical degrees, the burst's convention applied) and spread of (a1, b1).
DirSpread DirectionAndSpread(double a1, double b1, uint8_t convention);

void SetFourierCoefficients(CWaveBurst& burst, void* spectrum);
void DirectionalSpectrum(const CWaveBurst& burst, void* spectrum);
void FullWaveDirSpectrum(CWaveBurst& burst, float* table);
void FullDirSpectraWithEnergy(const CWaveBurst& burst, float* table);

} // namespace wave
