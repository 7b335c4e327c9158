#pragma once

#include <cstdint>

namespace datafiles {

// The bit set that selects the outputs of a conversion run.
using ExportFileTypes = uint32_t;

enum : ExportFileTypes {
    kExportHeader = 0x1,
    kExportVelocity = 0x2,
    kExportAmplitude = 0x4,
    kExportSensors = 0x8,
    kExportDiagnostics = 0x10,
    kExportRange = 0x20,
    kExportWave = 0x40,
    kExportWaveProcessing = 0x80, // no output of its own
    kExportQhrm = 0x100,
    kExportAdv = 0x200,
    kExportWaveSpectrum = 0x400, // no output of its own
    kExportCorrelation = 0x800,
    kExportProfile = 0x1000,
    kExportProfileCsv = 0x2000,
    kExportStateLog = 0x4000,
    kExportOption = 0x8000, // a command-line option bit, no output
    kExportNmea = 0x10000,
};

// Only the summary header is asked for: no record needs to be read.
constexpr bool IsHeaderOnly(ExportFileTypes bits)
{
    return (bits & ~ExportFileTypes{kExportOption}) == kExportHeader;
}

} // namespace datafiles
