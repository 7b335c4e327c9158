#pragma once

#include "wavelib/WaveBurst.h"

#include <cstdint>

// Configuration, processing parameters, burst start, version and the 16-bit
// scaled spectra.
namespace wave {

void SetInstrumentConfig(CWaveBurst& burst, const void* config);
void SetProcPar(CWaveBurst& burst, void* par);
void SetWaveHeader(CWaveBurst& burst, void* header);
void CopyVersion(char* buffer, int32_t lengthSlot);
void SetSpectraUsed(CWaveBurst& burst, const void* spectra);
void GetScaledSpectrum(CWaveBurst& burst, void* out);
void GetScaledSpectraAll(const CWaveBurst& burst, void* out);

} // namespace wave
