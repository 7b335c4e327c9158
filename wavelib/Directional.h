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

// Methods 1 and 2: coefficients from the heave channel against the two horizontal velocities.
void PuvCoefficients(CWaveBurst& burst, int i);
// Methods 3 and 4: MLM refined by IMLM over the channels before the pressure
// channel, the model cross-spectra of the result, and its moments.
void ArrayDistribution(CWaveBurst& burst);
void DistributionCoefficients(CWaveBurst& burst, int i);
// MLM distribution of a Hermitian matrix (real parts on and below the
// diagonal, imaginary parts above) over the burst's steering responses.
void MlmDistribution(const CWaveBurst& burst, const double (*matrix)[kMaxChannels], double* out);
// Model cross-spectra of a distribution, packed like the measured matrix.
void ModelCrossSpectra(const CWaveBurst& burst, const double* distribution, double (*out)[kMaxChannels]);

void SetFourierCoefficients(CWaveBurst& burst, void* spectrum);
void DirectionalSpectrum(const CWaveBurst& burst, void* spectrum);
void FullWaveDirSpectrum(CWaveBurst& burst, float* table);
void FullDirSpectraWithEnergy(const CWaveBurst& burst, float* table);

} // namespace wave
