// Hands arbitrary bytes, as one record, to the line of every record kind
// with a layout the input chooses; nothing may read outside them.
#include "datafiles/ConversionTexts.h"
#include "datafiles/QzFile.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static datafiles::CQzFile file;
    file.m_nBeams = 1 + data[0] % 4;
    file.m_nCells = 1 + data[1] % 128;
    file.m_nFileType = data[2] % 7;
    file.m_bEnuOutput = data[3] & 1;
    file.m_bSinglePointVariant = data[3] & 2;
    file.m_bIncludeVelocityTime = data[3] & 4;
    file.m_nExportFileTypes = (data[3] & 8) ? 0x8000 : 0;
    file.plan[planning::kBeams] = static_cast<int16_t>(data[0] % 5);
    file.plan[planning::kRateSetting] = static_cast<int8_t>(data[1]);
    // An exact copy on the heap, so that a read past its end is caught.
    const std::vector<uint8_t> record(data + 4, data + size);
    datafiles::LineArgs args;
    args.record = record.empty() ? nullptr : record.data();
    args.size = static_cast<int>(record.size());
    args.cells = data[1] % 64;
    args.beam = data[0] % 4;
    for (int kind = 0; kind <= static_cast<int>(datafiles::RecordLine::NmeaWaveFourier); ++kind)
        datafiles::FormatFamilyLine(file, static_cast<datafiles::RecordLine>(kind), args);
    return 0;
}
