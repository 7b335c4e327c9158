#include "datafiles/ConversionTexts.h"

#include "datafiles/FileType.h"
#include "datafiles/QzFile.h"
#include "instrument/DataStructure.h"
#include "platform/Prompt.h"

namespace datafiles {
namespace {

size_t FramedSize(const uint8_t* record)
{
    return 2u * instrument::ReadU16(record + 2);
}

} // namespace

bool ConversionTexts::OpenStateLog(CQzFile& file, const std::string& base)
{
    if (file.m_nFileType == kTypeLabVelocimeter)
        return true;
    OutputSet& outputs = file.Outputs();
    std::string errorText;
    if (outputs.IsOpen(Output::StateLog) || !outputs.Open(Output::StateLog, base, errorText)) {
        if (platform::Prompt* prompt = file.GetPrompt(); prompt && !errorText.empty())
            prompt->Ask(errorText);
        return false;
    }
    m_stateLog.Start(outputs[Output::StateLog], platform::SystemClock::Instance());
    return true;
}

void ConversionTexts::LogStateEvents(CQzFile& file, const uint8_t* record, double windowStart, double windowEnd)
{
    if (!file.Outputs().IsOpen(Output::StateLog))
        return;
    m_stateLog.Log(record, FramedSize(record), windowStart, windowEnd, file.m_nFileType == kTypeVelocimeter,
                   file.m_nFileType == kTypeLongRange);
}

void ConversionTexts::CloseStateLog(CQzFile& file)
{
    const bool suspicious = m_stateLog.Finish();
    if (platform::Prompt* prompt = file.GetPrompt(); prompt && suspicious)
        prompt->Ask("Errors or suspicious events found.\rPlease check the system state (.ssl) file.");
}

void ConversionTexts::WriteSummaryHeader(CQzFile& file, const std::string& base, ExportFileTypes bits)
{
    if (file.Outputs().IsOpen(Output::Header))
        datafiles::WriteSummaryHeader(file, file.Outputs()[Output::Header], base, bits);
}

void ConversionTexts::OfferTruncation(CQzFile& file)
{
    datafiles::OfferTruncation(file);
}

bool ConversionTexts::RepairHeader(CQzFile& file, std::string& path)
{
    return datafiles::RepairHeader(file, path);
}

void ConversionTexts::WriteCellFiles(CQzFile& file, const uint8_t* record, ExportFileTypes bits, int burst, int sample)
{
    datafiles::WriteCellFiles(file, record, FramedSize(record), bits, burst, sample);
}

void ConversionTexts::UpdateBoundaryDistances(CQzFile& file)
{
    datafiles::UpdateBoundaryDistances(file);
}

void ConversionTexts::FormatProfileNmea(CQzFile& file, std::string& out, const uint8_t* record, int, int)
{
    datafiles::FormatProfileNmea(file, out, record, FramedSize(record));
}

std::string ConversionTexts::FormatLine(CQzFile& file, RecordLine kind, const LineArgs& args)
{
    const auto size = static_cast<size_t>(args.size > 0 ? args.size : 0);
    std::string line;
    switch (kind) {
    case RecordLine::NmeaWaveParameters:
        line = FormatNmeaWaveParameters(args.record, size);
        break;
    case RecordLine::NmeaWaveBands:
        line = FormatNmeaWaveBands(args.record, size);
        break;
    case RecordLine::NmeaWaveSpectrum:
        line = FormatNmeaEnergySpectrum(args.record, size);
        break;
    case RecordLine::NmeaWaveFourier:
        line = FormatNmeaFourierCoefficients(args.record, size);
        break;
    default:
        return ConversionWriters::FormatLine(file, kind, args);
    }
    file.m_bNmeaWritten |= !line.empty();
    return line;
}

} // namespace datafiles
