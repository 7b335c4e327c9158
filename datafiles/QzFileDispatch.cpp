// The conversion run's dispatch of every record id but the current profiles.
#include "datafiles/QzFile.h"

#include "base/Seawater.h"
#include "datafiles/FileType.h"
#include "datafiles/LineFields.h"
#include "datafiles/TextFormat.h"
#include "instrument/BcdClock.h"
#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using instrument::ReadU16;

namespace datafiles {
namespace {

using lines::Date;

// Reads a little field as signed by reinterpreting the 16 bits, so 0xFFFF gives -1. The record
// must reach at least offset + 1, because nothing is checked here.
int16_t S16(const uint8_t* r, int offset)
{
    return static_cast<int16_t>(ReadU16(r + offset));
}

// A velocity in counts, truncated, within the record's word; a unit that
// gave no number gives 0.
int16_t Counts(double value)
{
    // Infinity and NaN must be caught before the cast below, since converting them to an integer
    // is undefined. A division by a zero scale ends here.
    if (!std::isfinite(value))
        return 0;
    // Clamping comes before the cast because a double outside the int16_t range has no defined
    // conversion. Thus -2.9 becomes -2 and 40000.7 becomes 32767.
    return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// Takes the start of the record, not of its clock: the four bytes before the clock are skipped
// here.
base::SYSTEMTIME ClockOf(const uint8_t* r)
{
    base::SYSTEMTIME t{};
    instrument::BcdClockToSystemTime(0, t, r + 4);
    return t;
}

} // namespace

void CQzFile::WriteLine(Output output, RecordLine kind, const LineArgs& args)
{
    // A closed output skips the formatting as well as the write, so callers can name an output
    // without first asking whether the chosen export types opened it.
    if (!m_outputs.IsOpen(output))
        return;
    m_line.clear();
    WriteText(output, m_line, m_pWriters->AppendLine(*this, kind, args, m_line));
}

// The flag belongs to the text it was returned with. Text joined from two formatter calls may need
// two different flags, which is why ConvertImu writes its line in two pieces.
void CQzFile::WriteText(Output output, std::string_view text, bool asIs)
{
    if (asIs)
        m_outputs.WriteAsIs(output, text);
    else
        m_outputs.Write(output, text);
}

const uint8_t* CQzFile::Substitute(int id)
{
    if (id == 17) {
        if (!m_bHaveLastSystem)
            return nullptr;
        std::copy(m_lastSystem.begin(), m_lastSystem.end(), m_substitute.begin());
        // Dates count in days, so 1/86400 moves the copied clock on by one second: 12:00:59
        // becomes 12:01:00.
        const double next = instrument::BcdClockToDate(&m_substitute[4]) + 1.0 / 86400.0;
        instrument::DateToBcdClock(&m_substitute[4], next, false);
        return m_substitute.data();
    }
    if (!m_bHaveLastVelocity)
        return nullptr;
    std::copy(m_lastVelocity.begin(), m_lastVelocity.end(), m_substitute.begin());
    // Byte 3 is the sample count. It rolls from 255 to 0, which the velocity case in ConvertRecord
    // takes as an ordinary wrap.
    ++m_substitute[3];
    return m_substitute.data();
}

// Velocity and inertial records are placed in time by the last system or burst header record,
// m_dLastSystemTime. The early returns leave status as it was, so only CheckRecordDate can report
// a record as outside the window.
bool CQzFile::VelocimeterWindow(const base::OleDateTime* from, const base::OleDateTime* to, int* status)
{
    // A window that starts inside the file drops the samples before the
    // first system record.
    if (!from || !from->valid || from->date <= m_dFirstRecordTime)
        return true;
    // Zero means that no clock has been read yet, so the sample cannot be placed and is dropped.
    if (m_dLastSystemTime == 0)
        return false;
    base::SYSTEMTIME t{};
    base::OleDateToSystemTime(m_dLastSystemTime, t);
    CheckRecordDate(t, from, to, status);
    return *status == 0;
}

// Without east-north-up output the unit's raw columns go straight to the data file. Otherwise the
// last velocity is brought to instrument axes, turned with the unit's attitude, and written to a
// second file beside the normal one. False is returned only when the beam transform fails; a
// record that is not exported or lies outside the window still returns true.
bool CQzFile::ConvertImu(LineArgs& args, const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                         std::string& errorText)
{
    const ExportFileTypes bits = m_nExportFileTypes;
    if (!m_bEnuOutput) {
        if ((bits & kExportVelocity) && VelocimeterWindow(from, to, status))
            WriteLine(Output::Data, RecordLine::ImuRaw, args);
        return true;
    }
    m_insData.Decode(nullptr, args.record, static_cast<size_t>(args.size));
    // The last velocity sample in the instrument's axes.
    double xyz[3] = {0, 0, 0};
    // The three velocity words sit at bytes 10, 12 and 14. Until a velocity record has come, the
    // zeros stand and the attitude is still computed.
    if (m_bHaveLastVelocity)
        for (int i = 0; i < 3; ++i)
            xyz[i] = S16(m_lastVelocity.data(), 10 + 2 * i) * m_dVelocityScale;
    // Velocities recorded along the beams must be turned into instrument axes before the attitude
    // can be applied to them. The head matrix depends on which way the instrument faces, hence
    // m_nOrientation.
    if (plan[planning::kCoordinates] == instrument::kCoordBEAM) {
        instrument::CCoordTrans beamToXyz;
        if (!beamToXyz.SetHeadTransform(instrument::kCoordBEAM, instrument::kCoordXYZ,
                                        m_currentData.m_headMatrix.data(), m_nOrientation != 0) ||
            !beamToXyz.Transform(xyz, xyz)) {
            errorText = beamToXyz.GetErrorText();
            return false;
        }
    }
    double enu[3] = {0, 0, 0};
    // This has to come before the lines are formatted: it supplies the heading, pitch and roll in
    // args as well as the turned velocity in enu.
    m_insData.ComputeAttitude(xyz, enu, args.heading, args.pitch, args.roll);
    if (!(bits & kExportVelocity) || !VelocimeterWindow(from, to, status))
        return true;
    // The unit's columns and the attitude end the line of both files alike.
    m_imuLine.clear();
    // Both parts share one buffer but may differ in how they must be written, so columnsEnd keeps
    // the place where the second part starts.
    const bool columnsAsIs = m_pWriters->AppendLine(*this, RecordLine::ImuColumns, args, m_imuLine);
    const size_t columnsEnd = m_imuLine.size();
    const bool attitudeAsIs = m_pWriters->AppendLine(*this, RecordLine::ImuAttitude, args, m_imuLine);
    // The view is taken inside the lambda, after both appends, because an append may move the
    // string's storage.
    const auto writeImuLine = [&](Output o) {
        const std::string_view line = m_imuLine;
        WriteText(o, line.substr(0, columnsEnd), columnsAsIs);
        WriteText(o, line.substr(columnsEnd), attitudeAsIs);
    };
    writeImuLine(Output::Data);
    if (!m_outputs.IsOpen(Output::EnuData))
        return true;
    // The velocity line once more, east-north-up, with the unit's columns.
    std::array<uint8_t, 64> turned = m_lastVelocity;
    // The turned velocity goes back into a copy of the record as counts, so that the usual
    // velocity formatter can print it. With a scale of 0.001, 0.2567 is stored as 256.
    // m_lastVelocity itself keeps the instrument's own values.
    for (int i = 0; i < 3; ++i)
        instrument::WriteU16(&turned[10 + 2 * static_cast<size_t>(i)],
                             static_cast<uint16_t>(Counts(enu[i] / m_dVelocityScale)));
    LineArgs velocity;
    velocity.record = turned.data();
    velocity.size = m_nLastVelocitySize;
    velocity.valid = m_bLastVelocityValid;
    velocity.burst = m_nBurstCounter;
    velocity.sample = m_nSampleCounter;
    // Word 20 of the system record is in hundredths: 1534 gives 15.34. Before the first system
    // record the column shows 0.
    velocity.temperature = m_bHaveLastSystem ? S16(m_lastSystem.data(), 20) * 0.01 : 0;
    velocity.xyz = false;
    WriteLine(Output::EnuData, RecordLine::VelocimeterVelocity, velocity);
    writeImuLine(Output::EnuData);
    // Taken after both writes, so the length covers the velocity and the unit's columns that
    // follow it.
    m_nEnuLength = m_outputs[Output::EnuData].Length();
    return true;
}

// Most cases go through the same steps: check the export bits, settle the file type, open the
// outputs, test the time window, write. False means failure, while true also covers records that
// were skipped; a nonzero status marks one outside the window. State that later records depend on
// is updated before the early returns, so moving those returns up would change later lines.
bool CQzFile::ConvertRecord(const uint8_t* r, int size, bool valid, const std::string& base, std::string& prefix,
                            bool burstFiles, const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                            std::string& errorText)
{
    const ExportFileTypes bits = m_nExportFileTypes;
    const int id = r[1];
    const std::string& sep = m_strBlank;
    *status = 0;
    LineArgs args;
    args.record = r;
    args.size = size;
    args.valid = valid;
    // Wave samples carry no clock: a sample time counts on from its burst's.
    if (id != 48 && id != 54)
        args.time = ClockOf(r);
    // forId can differ from the record's own id: ids 8 and 9 open as 16, and a short 66 record
    // opens as 2, so that each shares the other's files.
    const auto open = [&](int forId, const std::string& with, int beams) {
        return m_outputs.OpenFor(forId, bits, beams, with, m_bEnuOutput, errorText);
    };
    // Expects the record's start, since ClockOf skips to the clock itself. The time is remembered
    // even when the record falls outside the window, and short 66 records later print it as their
    // date.
    const auto window = [&](const uint8_t* clock) {
        m_lastTimed = ClockOf(clock);
        CheckRecordDate(m_lastTimed, from, to, status);
        return *status == 0;
    };
    const auto numbered = [&](int counter) { return burstFiles ? NumberedPrefix(base, counter) : prefix; };
    const auto velocimeterWindow = [&] { return VelocimeterWindow(from, to, status); };

    switch (id) {
    case 1:
    case 112:
    case 129:
        if (!(bits & kExportVelocity))
            return true;
        // Word 32 counts from 0 and the printed sample from 1, so 7 gives sample 8, and 0 gives
        // sample 1 of a new burst. This happens ahead of the window test, so dropped records still
        // advance the numbering.
        if (id == 129) {
            const int number = ReadU16(r + 32);
            m_nSampleCounter = number + 1;
            if (number == 0)
                ++m_nBurstCounter;
        }
        m_nFileType = kTypeSinglePoint;
        if (!open(id, prefix, m_nBeams))
            return false;
        if (!window(r))
            return true;
        args.burst = m_nBurstCounter;
        args.sample = m_nSampleCounter;
        WriteLine(Output::Data, id == 129 ? RecordLine::SinglePointBurst : RecordLine::SinglePointVelocity, args);
        ++m_nMeasurements;
        m_bVelocityWritten = true;
        // Kept for the head transforms that later inertial and wave records set up.
        m_nOrientation = r[25] & 1;
        return true;
    case 128:
        if (!(bits & kExportDiagnostics))
            return true;
        m_nFileType = kTypeSinglePoint;
        if (!open(id, numbered(m_nBurstFileCounter), m_nBeams))
            return false;
        if (!window(r))
            return true;
        WriteLine(Output::Diagnostics, RecordLine::SinglePointDiagnostics, args);
        m_bDiagnosticsWritten = true;
        m_nOrientation = r[25] & 1;
        return true;
    case 6:
        if (!(bits & kExportDiagnostics))
            return true;
        // The id 6 record writes nothing; it ends a burst's diagnostics file. The number moves on
        // only if a file was open, so a repeated end record leaves no gap, and the next 128 record
        // opens the following number.
        if (burstFiles && m_outputs.IsOpen(Output::Diagnostics)) {
            m_outputs[Output::Diagnostics].Close();
            ++m_nBurstFileCounter;
        }
        return true;
    case 17:
        m_nFileType = kTypeVelocimeter;
        m_dVelocimeterSoundSpeed = ReadU16(r + 12) * 0.1;
        // The sample counter is 0 after a burst header has reset it and until a sample raises it,
        // so the distances are not redone by system records later in the burst.
        if (m_nSampleCounter == 0)
            m_pWriters->UpdateBoundaryDistances(*this);
        // At most 28 bytes are kept. A shorter record replaces only the front and leaves the
        // earlier tail in place.
        std::copy(r, r + std::min<int>(size, 28), m_lastSystem.begin());
        m_bHaveLastSystem = true;
        m_dLastSystemTime = instrument::BcdClockToDate(r + 4);
        // The system record is stored above even when sensors are not exported: velocity lines
        // take their temperature from it, the window test its time, and Substitute its bytes.
        if (!(bits & kExportSensors))
            return true;
        if (!open(id, prefix, m_nBeams))
            return false;
        if (!window(r))
            return true;
        WriteLine(Output::Sensors, RecordLine::VelocimeterSensor, args);
        m_bSensorWritten = true;
        m_nOrientation = r[23] & 1;
        return true;
    case 18: {
        if (!(bits & kExportVelocity))
            return true;
        m_nFileType = kTypeVelocimeter;
        // The counters still describe the previous burst here. The first header has no burst
        // before it and is passed over.
        if (m_nBurstCounter > 0)
            m_pWriters->UpdateBoundaryDistances(*this);
        if (!open(id, base, m_nBeams))
            return false;
        // Closing the data files makes the next sample open new ones. Samples use
        // m_nBurstFileCounter + 1: they start in number 1, the next header raises the counter to
        // 1, and its samples go to number 2. A burst that opened no data file uses up no number.
        if (burstFiles) {
            const bool datOpen = m_outputs.IsOpen(Output::Data);
            m_outputs[Output::Data].Close();
            m_outputs[Output::EnuData].Close();
            if (datOpen)
                ++m_nBurstFileCounter;
        }
        for (int i = 0; i < 4; ++i)
            m_nNoise[i] = r[12 + i];
        const int records = ReadU16(r + 10);
        // The header names a record count, while the last sample number counts from 0. With 1200
        // named, a last number of 1199 is complete and 1150 is a gap. This must run before the
        // counters are reset below.
        if (m_nBurstCounter > 0 && records != 0 && records > m_nSampleCounter + 1)
            ++m_nDataGaps;
        m_dLastSystemTime = instrument::BcdClockToDate(r + 4);
        ++m_nBurstCounter;
        m_nSampleCounter = m_nSampleWrap = 0;
        m_nImuCounter = m_nImuWrap = 0;
        // The burst is already counted, so bursts ahead of the window keep their place in the
        // numbering.
        if (!window(r))
            return true;
        // The header line written below stays open, without a line end, and is completed when the
        // next header arrives.
        if (m_bHeaderPending)
            WriteLine(Output::VelocimeterHeader, RecordLine::VelocimeterHeaderEnd, args);
        std::string line;
        Date(line, args.time, sep);
        for (int v :
             {m_nBurstCounter, records, int(r[12]), int(r[13]), int(r[14]), int(r[16]), int(r[17]), int(r[18])}) {
            line += sep;
            text::Int(line, v, 5);
        }
        line += sep;
        m_outputs.Write(Output::VelocimeterHeader, line);
        m_bQshWritten = true;
        m_bHeaderPending = true;
        m_bFirstProbeCheck = true;
        m_pWriters->StartVelocimeterBurst(*this);
        // A default that holds until a system or sensor record brings a sound speed for this
        // burst.
        m_dVelocimeterSoundSpeed = 1500;
        return true;
    }
    case 8:
    case 9:
    case 16: {
        m_nFileType = kTypeVelocimeter;
        // A stand-in becomes the last record too, so that the next one counts on.
        std::copy(r, r + std::min<int>(size, 64), m_lastVelocity.begin());
        m_bHaveLastVelocity = true;
        m_bLastVelocityValid = valid;
        // Cut to the buffer's 64 bytes. These fields are set before the export check because
        // Substitute and ConvertImu work from them.
        m_nLastVelocitySize = std::min<int>(size, 64);
        if (!(bits & kExportVelocity))
            return true;
        // Every sample comes here: the prefix is not copied when it is the run's own.
        if (!(burstFiles ? open(16, NumberedPrefix(base, m_nBurstFileCounter + 1), m_nBeams)
                         : open(16, prefix, m_nBeams)))
            return false;
        const int count = r[3];
        // The record counts in one byte, so a count below the last low byte means a wrap: after
        // 250, a count of 3 gives 1 * 256 + 3 = 259. An equal count is not a wrap. After 255 wraps
        // the number starts again from 0, keeping it within 65535.
        if (count < (m_nSampleCounter & 0xFF))
            m_nSampleWrap = m_nSampleWrap >= 255 ? 0 : m_nSampleWrap + 1;
        m_nSampleCounter = m_nSampleWrap * 256 + count;
        // Tested after counting, so samples dropped ahead of the window still move the sample
        // number.
        if (!velocimeterWindow())
            return true;
        ++m_nMeasurements;
        args.temperature = m_bHaveLastSystem ? S16(m_lastSystem.data(), 20) * 0.01 : 0;
        args.burst = m_nBurstCounter;
        args.sample = m_nSampleCounter;
        args.xyz = !InertialUnitOn();
        // Must be read before the write below, as it marks where this sample's line begins.
        m_nDatLengthBeforeVelocity = m_outputs[Output::Data].Length();
        WriteLine(Output::Data, RecordLine::VelocimeterVelocity, args);
        m_bVelocityWritten = true;
        return true;
    }
    case 113:
        // This case opens nothing itself; it relies on an earlier record having opened the data
        // file.
        if (!m_outputs.IsOpen(Output::Data))
            return true;
        return ConvertImu(args, from, to, status, errorText);
    case 80:
        m_nFileType = kTypeLabVelocimeter;
        if (!open(id, prefix, m_nBeams))
            return false;
        for (int i = 0; i < 4; ++i)
            m_nNoise[i] = r[12 + i];
        m_nSampleCounter = m_nSampleWrap = 0;
        // The velocity header is only formatted and kept in m_strLabHeader, whereas the other
        // format's header is written at once.
        if (bits & kExportVelocity)
            m_strLabHeader = m_pWriters->FormatLine(*this, RecordLine::LabVelocimeterHeader, args);
        if (bits & kExportAdv)
            WriteLine(Output::Adv, RecordLine::AdvHeader, args);
        m_bHeaderPending = true;
        return true;
    case 81: {
        m_nCells = 1;
        if (!open(id, prefix, m_nBeams))
            return false;
        ++m_nMeasurements;
        const int count = r[3];
        // The same byte wrap as for the velocimeter: with 255 wraps, 255 * 256 + 256 passes 65535
        // and the wrap count returns to 0.
        if (count < (m_nSampleCounter & 0xFF))
            m_nSampleWrap = m_nSampleWrap * 256 + 256 > 65535 ? 0 : m_nSampleWrap + 1;
        m_nSampleCounter = m_nSampleWrap * 256 + count;
        args.sample = m_nSampleCounter;
        // The burst column carries the file mark here, not the burst counter. These records are
        // not held against the time window.
        args.burst = m_nFileMark;
        if (bits & kExportVelocity)
            WriteLine(Output::Data, RecordLine::LabVelocimeter, args);
        if (bits & kExportAdv)
            WriteLine(Output::Adv, RecordLine::AdvRecord, args);
        m_bVelocityWritten = true;
        return true;
    }
    case 2: {
        // Only the 32-byte form carries what the sound speed needs. It is worked out before the
        // sensor check, so it is current even when no sensor file is written. A fixed speed in the
        // plan takes precedence.
        if (size == 32) {
            if (plan[planning::kSoundSpeedFixed] == 1)
                m_dVelocimeterSoundSpeed = plan[planning::kSoundSpeed];
            else
                m_dVelocimeterSoundSpeed = base::SoundSpeed(plan[planning::kSalinity], S16(r, 16) * 0.01,
                                                            (r[12] * 65536.0 + ReadU16(r + 14)) * 0.001);
        }
        if (!(bits & kExportSensors))
            return true;
        if (!open(id, prefix, m_nBeams))
            return false;
        std::string line;
        if (size == 32) {
            text::Scaled(line, ReadU16(r + 4), 1, 5, 1);
            for (int off : {6, 8, 10}) {
                line += sep;
                text::Scaled(line, S16(r, off), 1, 5, 1);
            }
            line += sep;
            text::Int(line, static_cast<int8_t>(r[12]), 5);
            line += sep;
            // Byte 12 is the high part and word 14 the low part of one number in thousandths: 1
            // and 1000 make 66536, printed as 66.536.
            text::Scaled(line, r[12] * 65536LL + ReadU16(r + 14), 3, 7, 3);
            line += sep;
            text::Scaled(line, S16(r, 16), 2, 6, 2);
            for (int off : {18, 20, 22}) {
                line += sep;
                text::Int(line, S16(r, off), 5);
            }
        } else {
            // Any other size marks the file as a laboratory one, which admits later id 7 records
            // and selects their layout in FormatProbeCheckLines.
            m_nFileType = kTypeLabVelocimeter;
            text::Scaled(line, S16(r, 4), 2, 6, 2);
            line += sep;
            text::Scaled(line, ReadU16(r + 6), 1, 5, 1);
            line += sep;
            text::Scaled(line, ReadU16(r + 8), 4, 9, 4);
            line += sep;
            text::Int(line, S16(r, 10), 5);
        }
        line += '\n';
        m_outputs.Write(Output::Sensors, line);
        m_bSensorWritten = true;
        return true;
    }
    case 7: {
        // The layout is known only after another record has settled the file type, so earlier
        // probe checks are passed over.
        if ((m_nFileType != kTypeVelocimeter && m_nFileType != kTypeLabVelocimeter) || size < 10)
            return true;
        // The samples must lie inside the record, whatever its word 4 says.
        const int beams = std::clamp(m_nBeams, 1, 3);
        const int room = std::max(size - 10, 0);
        // With 610 bytes and 3 beams there is room for 200 samples each, so a named count of 256
        // is cut to 200. The peaks are updated even if no probe check file is open.
        const int perBeam = std::min<int>(ReadU16(r + 4), room / beams);
        m_fEchoPeak = instrument::CombineEchoPeaks(r + 8, beams, perBeam, m_fBeamPeaks);
        if (!open(id, prefix, m_nBeams))
            return false;
        if (m_outputs.IsOpen(Output::ProbeCheck)) {
            WriteLine(Output::ProbeCheck, RecordLine::ProbeCheck, args);
            m_bProbeCheckWritten = true;
        }
        return true;
    }
    case 64:
        if (!(bits & kExportVelocity))
            return true;
        m_nFileType = kTypeMirlo;
        // The cell count comes from the record's size and is at least 1. It is set before
        // formatting because FormatMirloVelocityLine lays out its columns by m_nCells.
        m_nCells = std::max(1, instrument::CellsFromRecordSize(64, size, std::max(m_nBeams, 1)));
        if (!open(id, prefix, m_nBeams))
            return false;
        if (!window(r))
            return true;
        ++m_nMeasurements;
        WriteLine(Output::Data, RecordLine::MirloVelocity, args);
        m_bVelocityWritten = true;
        m_nOrientation = r[19] & 1;
        return true;
    case 65: {
        if (!(bits & kExportRange) || size < 12)
            return true;
        m_nFileType = kTypeMirlo;
        // A record that names no beams has no cells either.
        const int beams = ReadU16(r + 10);
        if (beams <= 0)
            return true;
        // The cells are shared among all beams the record names, even if more than four; only the
        // writing below stops at four.
        args.cells = instrument::CellsFromRecordSize(65, size, beams);
        if (!open(id, prefix, beams))
            return false;
        if (!window(r))
            return true;
        ++m_nMeasurements;
        // Each beam has its own file. The same record is formatted once per beam, with args.beam
        // choosing the cells.
        for (int i = 0; i < std::min(beams, 4); ++i) {
            args.beam = i;
            WriteLine(BeamOutput(Output::Range1, i), RecordLine::Range, args);
        }
        m_bRangeWritten = true;
        return true;
    }
    case 66:
        // Word 2 gives the record's size in words. Above 17 it is the long form with cell
        // amplitudes, for the stage file; otherwise it is the short form, written as a sensor
        // line.
        if (ReadU16(r + 2) > 17) {
            // With no stage file, only a left error text makes this a failure. Stage output that
            // is merely not selected counts as success.
            if (!open(id, prefix, m_nBeams) || !m_outputs.IsOpen(Output::Stage))
                return m_outputs.IsOpen(Output::Stage) || errorText.empty();
            // Stage records also occur in profiler and wave files, so they settle the type only
            // when nothing has marked the file as one of those.
            if (!m_bWaveHeaderSeen && m_nFileType != kTypeProfiler && m_nFileType != kTypeWaveProfiler)
                m_nFileType = kTypeMirlo;
            ++m_nMeasurements;
            args.burst = m_nBurstCounter;
            args.sample = m_nSampleCounter;
            WriteLine(Output::Stage, m_nFileType == kTypeWaveProfiler ? RecordLine::StageBurst : RecordLine::Stage,
                      args);
            m_bStageWritten = true;
        } else {
            if (!open(2, prefix, m_nBeams))
                return false;
            // A velocity line must have been written first. The date printed below is that of the
            // last record put through the window test, not one read from this record.
            if (!m_bVelocityWritten || !m_outputs.IsOpen(Output::Sensors))
                return true;
            // Short records: the fields they lack read as 0.
            uint8_t padded[64] = {};
            std::memcpy(padded, r, static_cast<size_t>(std::min(size, 64)));
            // The record's last two bytes are cleared along with the padding so that they are not
            // printed as a field. With 30 bytes, bytes 0 to 27 remain and the words at 28 and 30
            // print 0.
            std::fill(padded + std::max(size - 2, 0), padded + 64, 0);
            const uint8_t* q = padded;
            std::string line;
            Date(line, m_lastTimed, sep);
            const auto field = [&](long long count, int decimals, int width) {
                line += sep;
                if (decimals)
                    text::Scaled(line, count, decimals, width, decimals);
                else
                    text::Int(line, count, width);
            };
            field(ReadU16(q + 4), 3, 7);
            field(S16(q, 6), 1, 5);
            field(S16(q, 8), 1, 5);
            field(ReadU16(q + 10), 3, 7);
            field(S16(q, 12), 3, 7);
            field(ReadU16(q + 14), 0, 5);
            field(S16(q, 18), 3, 7);
            field(ReadU16(q + 20), 0, 5);
            // The columns do not follow byte order: word 16 comes after word 20, as in
            // FormatStageLine.
            field(ReadU16(q + 16), 1, 6);
            field(S16(q, 28), 0, 5);
            field(S16(q, 30), 0, 5);
            // The short form has no values for these three columns, so zeros hold their places.
            for (int i = 0; i < 3; ++i)
                field(0, 0, 5);
            line += '\n';
            m_outputs.Write(Output::Sensors, line);
            m_bSensorWritten = true;
        }
        return true;
    case 49: {
        if (!(bits & (kExportWave | kExportWaveProcessing | kExportWaveSpectrum)))
            return true;
        if (!open(id, prefix, m_nBeams))
            return false;
        // A new wave header ends the previous burst's sample file; its own samples then open the
        // next number.
        if (burstFiles && m_outputs.IsOpen(Output::WaveSamples)) {
            m_outputs[Output::WaveSamples].Close();
            ++m_nBurstFileCounter;
        }
        if (!window(r))
            return true;
        m_waveData.Decode(nullptr, r, static_cast<size_t>(size), true);
        ++m_nBurstCounter;
        m_nSampleCounter = m_nWaveSampleIndex = 0;
        // The burst's clock is the time of its first sample, and later samples count on from it.
        m_waveSampleTime = base::CSystemTime(args.time);
        args.burst = m_nBurstCounter;
        // The transform is set up once here and serves the samples that follow in the burst. Words
        // 18, 20 and 22 hold the attitude in tenths.
        if (m_nFileType == kTypeProfiler &&
            (!m_waveTransform.SetHeadTransform(instrument::kCoordBEAM, plan[planning::kCoordinates],
                                               m_currentData.m_headMatrix.data(), m_nOrientation != 0) ||
             !m_waveTransform.SetAttitude(ReadU16(r + 18) * 0.1, S16(r, 20) * 0.1, S16(r, 22) * 0.1))) {
            errorText = m_waveTransform.GetErrorText();
            return false;
        }
        if (bits & kExportWave) {
            if (plan[planning::kSecondGenFormat] != 0) {
                std::string line;
                Date(line, args.time, sep);
                line += ".000";
                line += sep;
                text::Int(line, m_nBurstCounter, 5);
                line += sep;
                text::Int(line, ReadU16(r + 10), 5);
                struct Field {
                    int offset;
                    bool isSigned;
                    int decimals, width, precision;
                };
                // Decimals says how the count is scaled and precision how many digits are shown:
                // 1234 with 2 and 1 is 12.34, shown as 12.3.
                const Field fields[] = {{14, false, 1, 5, 1}, {16, false, 1, 6, 1}, {18, false, 2, 5, 1},
                                        {20, true, 2, 5, 1},  {22, true, 2, 5, 1},  {28, true, 2, 6, 2}};
                for (const Field& f : fields) {
                    line += sep;
                    text::Scaled(line, f.isSigned ? S16(r, f.offset) : ReadU16(r + f.offset), f.decimals, f.width,
                                 f.precision);
                }
                line += '\n';
                m_outputs.Write(Output::WaveHeader, line);
            } else {
                WriteLine(Output::WaveHeader, RecordLine::WaveHeader, args);
            }
            m_bWaveHeaderWritten = m_outputs.IsOpen(Output::WaveHeader);
        }
        if (m_outputs.IsOpen(Output::WaveLevels)) {
            char line[96];
            std::snprintf(line, sizeof line, "%s%6d    %4.4d/%2.2d/%2.2d.%2.2d:%2.2d Ravk pressure data     %4.4d\n",
                          m_nMeasurements > 1 ? "\n" : "", m_nMeasurements, args.time.wYear, args.time.wMonth,
                          args.time.wDay, args.time.wHour, args.time.wMinute, ReadU16(r + 10));
            m_outputs.Write(Output::WaveLevels, line);
            // Restarts the rows of ten values for the new burst.
            m_nLevelCount = 0;
        }
        // Wave samples are dropped until this is set, and that takes one header inside the window.
        m_bWaveHeaderSeen = true;
        return true;
    }
    case 48:
    case 54:
    case 57: {
        if (!(bits & (kExportWave | kExportWaveProcessing)) || !m_bWaveHeaderSeen)
            return true;
        // Every sample comes here: the prefix is not copied when it is the run's own.
        if (!(burstFiles ? open(id, NumberedPrefix(base, m_nBurstFileCounter), m_nBeams) : open(id, prefix, m_nBeams)))
            return false;
        // All four words need 18 bytes. A shorter record leaves the velocities in args at their
        // initial values.
        for (int i = 0; i < 4 && 18 <= size; ++i)
            args.velocities[i] = S16(r, 10 + 2 * i) * 0.001;
        // Uses the transform prepared by the wave header. Beam coordinates are written as
        // recorded.
        if (m_nFileType == kTypeProfiler && plan[planning::kCoordinates] != instrument::kCoordBEAM &&
            !m_waveTransform.Transform(args.velocities, args.velocities)) {
            errorText = m_waveTransform.GetErrorText();
            return false;
        }
        const bool timed = m_bIncludeVelocityTime && !m_waveSampleTime.IsEmpty();
        // The first sample keeps the header's time and each later one adds a step. Bit 0x40 is
        // tested first and gives 1333 ms; otherwise bit 0 chooses 500 over 1000. With 500, the
        // third sample lies one second after the header. Id 57 records take the current time
        // without moving it on.
        if (timed && id != 57 && m_nWaveSampleIndex > 0) {
            const uint16_t mode = conf.GetUserWord(436);
            m_waveSampleTime.AddMilliseconds((mode & 0x40) ? 1333 : ((mode & 1) ? 500 : 1000));
        }
        if (timed && id != 57)
            ++m_nWaveSampleIndex;
        // Counts from 1, unlike the velocimeter's samples, and starts again at 1 after 65536.
        m_nSampleCounter = m_nSampleCounter >= 65536 ? 1 : m_nSampleCounter + 1;
        args.burst = m_nBurstCounter;
        args.sample = m_nSampleCounter;
        if (timed)
            args.time = m_waveSampleTime.GetSystemTime();
        if (bits & kExportWave)
            WriteLine(Output::WaveSamples,
                      id == 57 ? RecordLine::WaveSampleCells
                               : (timed ? RecordLine::WaveSampleTimed : RecordLine::WaveSampleCounted),
                      args);
        m_bWaveDataWritten = true;
        // Also needed when only wave processing is selected and no sample line is written.
        m_waveData.Decode(nullptr, r, static_cast<size_t>(size), valid);
        if (m_outputs.IsOpen(Output::WaveLevels)) {
            char value[text::kFieldRoom + 2];
            char* end = text::FixedTo<2, 7>(value, ReadU16(r + 4) * text::kScale[3]);
            // Every tenth value ends a row. The text goes out as is, so the line end is spelled
            // out in full, and the buffer has two extra places for it.
            if (++m_nLevelCount % 10 == 0)
                end = text::SeparatorTo(end, "\r\n");
            m_outputs.WriteAsIs(Output::WaveLevels, std::string_view(value, static_cast<size_t>(end - value)));
        }
        return true;
    }
    case 96:
    case 97:
    case 98:
    case 99: {
        if (!open(id, prefix, m_nBeams))
            return false;
        // The id less 96 indexes all three tables, so their entries must stay in id order: 97
        // picks the second of each. The text lines and the NMEA sentences are chosen
        // independently, and both can be written.
        const Output outputs[] = {Output::WaveParameters, Output::WaveBands, Output::WaveSpectra, Output::WaveFourier};
        const RecordLine lines[] = {RecordLine::WaveParameters, RecordLine::WaveBands, RecordLine::WaveSpectrum,
                                    RecordLine::WaveFourier};
        const RecordLine sentences[] = {RecordLine::NmeaWaveParameters, RecordLine::NmeaWaveBands,
                                        RecordLine::NmeaWaveSpectrum, RecordLine::NmeaWaveFourier};
        if (bits & kExportWave)
            WriteLine(outputs[id - 96], lines[id - 96], args);
        if (bits & kExportNmea)
            WriteLine(Output::Nmea, sentences[id - 96], args);
        return true;
    }
    default:
        // An id without a case is skipped and does not stop the run.
        return true;
    }
}

} // namespace datafiles
