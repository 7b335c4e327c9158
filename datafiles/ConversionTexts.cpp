/*
 * Answers the conversion run's calls for text by sending each one to the code that makes it. Calls
 * with a raw profile record take its length from the record itself and pass it to helper objects
 * that live from record to record, while line calls choose a formatter by RecordLine. FormatLine
 * makes the four wave sentences and leaves other kinds to FormatFamilyLine. AppendLine writes some
 * kinds straight into the caller's buffer and otherwise goes back through FormatLine. The state
 * log is opened first, fed record by record, and closed last, because closing it also closes the
 * file's other outputs.
 */
#include "datafiles/ConversionTexts.h"

#include "datafiles/FamilyLines.h"
#include "datafiles/FileType.h"
#include "datafiles/QzFile.h"
#include "instrument/DataStructure.h"
#include "platform/Prompt.h"

namespace datafiles {
namespace {

// The record holds its length in 16-bit words at bytes 2 and 3, so a stored 21 means 42 bytes. At
// least four bytes must be readable, and the result is what the record claims, not what the buffer
// holds.
size_t FramedSize(const uint8_t* record)
{
    return 2u * instrument::ReadU16(record + 2);
}

} // namespace

bool ConversionTexts::OpenStateLog(CQzFile& file, const std::string& base)
{
    // This type keeps no state log, which counts as success; LogStateEvents then finds the output
    // closed and skips its records.
    if (file.m_nFileType == kTypeLabVelocimeter)
        return true;
    OutputSet& outputs = file.Outputs();
    std::string errorText;
    // An output that is already open ends the call before Open runs, so errorText stays empty and
    // false is returned without a prompt.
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
    // The last two arguments tell the log which of two instrument types it reads; for other types
    // both are false.
    m_stateLog.Log(record, FramedSize(record), windowStart, windowEnd, file.m_nFileType == kTypeVelocimeter,
                   file.m_nFileType == kTypeLongRange);
}

void ConversionTexts::CloseStateLog(CQzFile& file)
{
    // The log is finished while its output is still open. The result is kept in a variable because
    // the prompt has to wait until after CloseAll.
    const bool suspicious = m_stateLog.Finish();
    // what was converted is on the disk while the user reads the warning
    file.Outputs().CloseAll(true);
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
    // The namespace qualifier is essential: the plain name would find this member, which takes the
    // same argument, and recurse without end. RepairHeader and UpdateBoundaryDistances depend on
    // it in the same way.
    datafiles::OfferTruncation(file);
}

bool ConversionTexts::RepairHeader(CQzFile& file, std::string& path)
{
    return datafiles::RepairHeader(file, path);
}

void ConversionTexts::WriteCellFiles(CQzFile& file, const uint8_t* record, ExportFileTypes bits, int burst, int sample)
{
    m_cellFiles.Write(file, record, FramedSize(record), bits, burst, sample);
}

void ConversionTexts::UpdateBoundaryDistances(CQzFile& file)
{
    datafiles::UpdateBoundaryDistances(file);
}

void ConversionTexts::WriteProfileNmea(CQzFile& file, const uint8_t* record, int, int)
{
    // Format returns a view that lasts only until its next call, so it is written at once. The
    // sentences already end in CR LF.
    file.Outputs().WriteAsIs(Output::Nmea, m_profileSentences.Format(file, record, FramedSize(record)));
}

std::string ConversionTexts::FormatLine(CQzFile& file, RecordLine kind, const LineArgs& args)
{
    // A negative size becomes 0; cast directly, -1 would turn into the largest size_t and defeat a
    // formatter's length checks.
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
        // Returns past the flag below, so that only the four sentence kinds can set it.
        return FormatFamilyLine(file, kind, args);
    }
    // Once set, the flag survives later empty sentences, because the result is or-ed in rather
    // than assigned.
    file.m_bNmeaWritten |= !line.empty();
    return line;
}

bool ConversionTexts::AppendLine(CQzFile& file, RecordLine kind, const LineArgs& args, std::string& out)
{
    switch (kind) {
    case RecordLine::WaveSampleTimed:
    case RecordLine::WaveSampleCounted:
        // The explicit CR LF passed here is what justifies returning true. A kind added to this
        // switch has to end its lines the same way, or the caller is misinformed about them.
        AppendWaveSampleLine(file, args, kind == RecordLine::WaveSampleTimed, out, "\r\n");
        return true;
    case RecordLine::VelocimeterVelocity:
        AppendVelocimeterLine(file, args, out, "\r\n");
        return true;
    case RecordLine::ImuRaw:
    case RecordLine::ImuColumns:
        AppendImuColumns(file, args, kind == RecordLine::ImuRaw, out, "\r\n");
        return true;
    case RecordLine::ImuAttitude:
        AppendAttitudeLine(file, args.heading, args.pitch, args.roll, out, "\r\n");
        return true;
    default:
        // The base version calls the virtual FormatLine, which lands in this class again, and
        // returns false since those line ends are not promised to be CR LF.
        return ConversionWriters::AppendLine(file, kind, args, out);
    }
}

void ConversionTexts::StartVelocimeterBurst(CQzFile& file)
{
    file.m_bFirstProbeCheck = true;
}

namespace {

// The first line of a spectrum file holds the frequencies.
std::string WithFrequencies(CQzFile& file, Output output, const LineArgs& args, std::string values)
{
    // The length is read at the time of the call, so the returned text has to be written before
    // the next record is formatted, or the frequencies would come twice. With empty values, a new
    // file still gets its frequency line.
    if (file.Outputs()[output].Length() == 0)
        return FormatFrequencyLine(file, args) + values;
    return values;
}

} // namespace

std::string FormatFamilyLine(CQzFile& file, RecordLine kind, const LineArgs& args)
{
    switch (kind) {
    case RecordLine::SinglePointVelocity:
    case RecordLine::SinglePointDiagnostics:
        // Both kinds share a formatter that is not told which one was asked for.
        return FormatPointLine(file, args);
    case RecordLine::SinglePointBurst:
        return FormatBurstPointLine(file, args);
    case RecordLine::VelocimeterSensor:
        return FormatVelocimeterSensorLine(file, args);
    case RecordLine::VelocimeterHeaderEnd:
        return FormatVelocimeterHeaderTail(file);
    case RecordLine::VelocimeterVelocity:
        return FormatVelocimeterLine(file, args);
    case RecordLine::LabVelocimeterHeader:
        return FormatLabHeaderText(args);
    case RecordLine::AdvHeader:
        return WriteAdvHeader(file, args);
    case RecordLine::LabVelocimeter:
        return FormatLabVelocityLine(file, args);
    case RecordLine::AdvRecord:
        return WriteAdvRecord(file, args);
    case RecordLine::ImuRaw:
        return FormatImuColumns(file, args, true);
    case RecordLine::ImuColumns:
        return FormatImuColumns(file, args, false);
    case RecordLine::ImuAttitude:
        return FormatAttitudeLine(file, args.heading, args.pitch, args.roll);
    case RecordLine::ProbeCheck:
        return FormatProbeCheckLines(file, args);
    case RecordLine::MirloVelocity:
        return FormatMirloVelocityLine(file, args);
    case RecordLine::Range:
        return FormatRangeLine(file, args);
    case RecordLine::Stage:
        return FormatStageLine(file, args);
    case RecordLine::StageBurst:
        return FormatBurstStageLine(file, args);
    case RecordLine::WaveHeader:
        return FormatWaveHeaderLine(file, args);
    case RecordLine::WaveSampleCells:
        return FormatProfileSampleBlock(file, args);
    case RecordLine::WaveSampleTimed:
        return FormatWaveSampleLine(file, args, true);
    case RecordLine::WaveSampleCounted:
        return FormatWaveSampleLine(file, args, false);
    case RecordLine::WaveParameters:
        // The choice comes from a flag on the file, not from the record, so the same record can
        // give either form.
        return file.m_bWaveParameterFormat ? FormatWaveParametersShortLine(file, args)
                                           : FormatWaveParametersLine(file, args);
    case RecordLine::WaveBands:
        return FormatWaveBandLine(file, args);
    case RecordLine::WaveSpectrum:
        return WithFrequencies(file, Output::WaveSpectra, args, FormatEnergySpectrumLines(file, args));
    case RecordLine::WaveFourier:
        return WithFrequencies(file, Output::WaveFourier, args, FormatFourierCoefficientLines(file, args));
    // Only the four sentence kinds get here, when this function is called directly; FormatLine
    // handles them before it would call it.
    default:
        return {};
    }
}

} // namespace datafiles
