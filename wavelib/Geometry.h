#pragma once

#include "wavelib/WaveBurst.h"

// The channel array of a burst, wave numbers with current and the linear-wave
// transfer functions of every channel.
namespace wave {

using Matrix3 = double[3][3];

void TiltMatrix(double pitchDeg, double rollDeg, Matrix3 out);
void HeadingMatrix(double headingDeg, Matrix3 out);
void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out);
// Gauss-Jordan with full pivoting; false for a singular matrix.
bool Invert(const Matrix3 a, Matrix3 out);

// Builds the channels of the burst and their transforms.
void BuildArray(CWaveBurst& burst);
void SolveWaveNumbers(CWaveBurst& burst);
void TransferFunctions(CWaveBurst& burst, int i);
void SteeringResponses(CWaveBurst& burst, int i);
void ElevationSpectraPuv(CWaveBurst& burst, int i);
void ElevationSpectraArray(CWaveBurst& burst, int i);
void CheckRatioAt(CWaveBurst& burst, int i);
// The mean current's speed along a wave direction (radians, toward).
float CurrentAlong(const CWaveBurst& burst, double towardRad);
void CurrentCorrection(CWaveBurst& burst);

} // namespace wave
