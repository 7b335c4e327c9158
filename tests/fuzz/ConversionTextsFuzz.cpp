// Hands arbitrary bytes, as one framed record, to every conversion text
// writer with a layout the input chooses; nothing may read outside them.
#include "datafiles/ConversionTexts.h"
#include "datafiles/QzFile.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static datafiles::CQzFile file;
    file.m_nBeams = 1 + data[0] % 4;
    file.m_nCells = 1 + data[1] % 128;
    file.m_nFileType = data[2] % 7;
    // An exact copy on the heap, so that a read past its end is caught.
    const std::vector<uint8_t> record(data + 3, data + size);
    const uint8_t* r = record.data();
    const size_t n = record.size();
    if (n < 2)
        return 0;

    std::string out;
    datafiles::FormatProfileNmea(file, out, r, n);
    out += datafiles::FormatNmeaWaveParameters(r, n);
    out += datafiles::FormatNmeaWaveBands(r, n);
    out += datafiles::FormatNmeaEnergySpectrum(r, n);
    out += datafiles::FormatNmeaFourierCoefficients(r, n);
    // No output is open: the cell files and the log read the record and write nothing.
    datafiles::WriteCellFiles(file, r, n, 0xFFFF, data[0], data[1]);
    datafiles::StateLog log;
    log.Log(r, n, 0, 0, data[2] & 1, data[2] & 2);
    return 0;
}
