/*
 * Decodes sensor values from several record layouts into one shared set of members and prints that
 * set as text. Decode frames the record, checks it against the length its id needs and hands it to
 * DecodeRecord, which leaves members that a layout does not set at their earlier values. Init
 * clears the owner's settings too, so Configure and the owner's own assignments belong after it
 * and before decoding, because they decide how some words are read. While averaging is on, several
 * of the same members hold running sums until FinishAverage divides them.
 */
#include "records/SensorData.h"

#include "records/AnalogInput.h"
#include "instrument/BcdClock.h"
#include "base/Codecs.h"
#include "instrument/ConfigTypes.h"
#include "instrument/QzConf.h"
#include "base/Seawater.h"
#include "base/TextFormat.h"

#include <cmath>

namespace records {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 1.0 / kDegreesPerRadian;

// Bytes each id's layout reads.
size_t LayoutLength(uint8_t id)
{
    // Each length is the end of the furthest field that DecodeRecord reads: 0x20 ends with the
    // word at 116, so 116 + 2 = 118. A field added beyond that end needs a larger length here, or
    // it would silently read as 0 in a short record.
    switch (id) {
    case 0x01:
    case 0x70:
        return 30;
    case 0x02:
        return 24;
    case 0x11:
        return 26;
    case 0x20:
        return 118;
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29:
        return 30;
    case 0x2A:
        return 34;
    case 0x2B:
        return 34;
    case 0x40:
        return 24;
    case 0x42:
        return 18;
    case 0x50:
        return 24;
    case 0x81:
        return 40;
    default:
        return 0;
    }
}

// Mean angles whose sine and cosine cancel have no direction; rounding
// leaves them a hair off zero, which would make up an arbitrary one.
constexpr double kNoDirection = 1e-9;

// Works on averaged sines and cosines so that the step at north does no harm: for 350 and 10
// degrees the sines cancel and the mean cosine is 0.985, which gives 0, where a plain mean would
// give 180. The result lies between -180 and 180 degrees.
double MeanAngle(double meanSin, double meanCos)
{
    if (std::fabs(meanSin) < kNoDirection && std::fabs(meanCos) < kNoDirection)
        return 0.0;
    return std::atan2(meanSin, meanCos) * kDegreesPerRadian;
}

} // namespace

// Resets the owner's settings along with the decoded values and the averaging state, but leaves
// the base record's name, file and lock alone.
void CSensorData::Init()
{
    static_cast<SensorValues&>(*this) = SensorValues{};
    m_ensembleStatus = 0;
    m_ensembleNumber = 0;
    m_averaging = 0;
    m_averageCount = 0;
    m_largestAverageCount = 0;
    m_sinHeading = m_cosHeading = m_sinPitch = m_cosPitch = m_sinRoll = m_cosRoll = 0.0;
}

// Sound speed mode, salinity and roll wrap are not set here and stay as the owner left them. The
// two kinds matter to DecodeRecord: they decide whether some words hold an analog input or the
// sound speed.
void CSensorData::Configure(const instrument::CQzConf& conf)
{
    m_instrumentType = conf.GetInstrumentType();
    int kind1 = 0, kind2 = 0;
    conf.GetAnalogInputs(kind1, kind2);
    m_analogInput1Kind = kind1;
    m_analogInput2Kind = kind2;
    m_userModeBit0 = conf.GetUserWord(58) & 0x0001;
}

bool CSensorData::Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available)
{
    const RecordView r = RecordView::Framed(record, available, 3);
    if (r.IsEmpty() || !r.Has(LayoutLength(r.Id())))
        return false;
    if (DecodeRecord(overrideTime, r)) {
        // Layouts without a status, such as 0x50, do not touch m_status, so the orientation then
        // still follows the last status decoded.
        m_orientation = m_status & 0x01;
        m_newData = 1;
    }
    return true;
}

void CSensorData::TakeClock(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    // The record's own clock is kept even when the caller overrides the time, because a 0x02
    // record has no clock and falls back on this one.
    instrument::BcdClockToSystemTime(0, m_recordClock, r.At(4));
    m_time = overrideTime ? *overrideTime : m_recordClock;
}

void CSensorData::ApplySoundSpeedRule()
{
    // Temperature and pressure must already be those of the current record, so callers decode them
    // first; otherwise the computed speed would mix two records.
    m_soundSpeed = m_soundSpeedMode == 1 ? m_fixedSoundSpeed : base::SoundSpeed(m_salinity, m_temperature, m_pressure);
}

void CSensorData::DecodeProfileHeader(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    TakeClock(overrideTime, r);
    m_error = r.U16(10);
    // The signed read extends bit 7 into the high byte, so 0x81 becomes 0xFF81. Bit 0, which gives
    // the orientation, is not affected.
    m_status = static_cast<uint16_t>(r.S8(25));
    m_battery = r.U16(14) * 0.1;
    m_heading = r.S16(18) * 0.1;
    m_pitch = r.S16(20) * 0.1;
    m_roll = r.S16(22) * 0.1;
    m_temperature = r.S16(28) * 0.01;
    m_pressure = r.Pressure();
}

bool CSensorData::DecodeRecord(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    const auto kindIs1or3 = [](int kind) { return kind == 1 || kind == 3; };
    switch (r.Id()) {
    case 0x01:
    case 0x70:
        DecodeProfileHeader(overrideTime, r);
        m_analogInput1 = m_analogInput1Kind != 0 ? r.U16(12) : 0;
        // Word 16 has two uses: the measured sound speed when input 2 is off, or the count of
        // input 2 when it is on. In the second case the record has no sound speed, so the rule
        // supplies one.
        if (m_analogInput2Kind == 0) {
            m_analogInput2 = 0;
            m_soundSpeed = r.U16(16) * 0.1;
        } else {
            m_analogInput2 = r.U16(16);
            ApplySoundSpeedRule();
        }
        return true;
    case 0x02:
        m_time = overrideTime ? *overrideTime : m_recordClock;
        m_error = 0;
        // This instrument type uses a layout of its own under the same id. Setting the status to 0
        // also makes Decode clear the orientation.
        if (m_instrumentType == instrument::kTypeDorvanel) {
            m_status = 0;
            m_temperature = r.S16(4) * 0.01;
            m_soundSpeed = r.U16(6) * 0.1;
            m_labValue = r.U16(8) * 0.0001;
            m_labWord = r.U16(10);
            return true;
        }
        m_status = static_cast<uint16_t>(r.S8(12));
        m_battery = r.U16(4) * 0.1;
        m_heading = r.S16(6) * 0.1;
        m_pitch = r.S16(8) * 0.1;
        m_roll = r.S16(10) * 0.1;
        m_temperature = r.S16(16) * 0.01;
        m_pressure = (r.U8(12) * 65536.0 + r.U16(14)) * 0.001;
        ApplySoundSpeedRule();
        for (int i = 0; i < 3; ++i)
            m_magnetometer[i] = r.S16(18 + 2 * i);
        return true;
    case 0x11:
        TakeClock(overrideTime, r);
        m_error = static_cast<uint16_t>(r.S8(22));
        m_status = static_cast<uint16_t>(r.S8(23));
        m_battery = r.U16(10) * 0.1;
        m_soundSpeed = r.U16(12) * 0.1;
        m_heading = r.S16(14) * 0.1;
        m_pitch = r.S16(16) * 0.1;
        m_roll = r.S16(18) * 0.1;
        m_temperature = r.S16(20) * 0.01;
        // The layout has a single analog word, which goes to whichever input is of kind 1, or to
        // both if both are.
        m_analogInput1 = m_analogInput1Kind == 1 ? r.U16(24) : 0;
        m_analogInput2 = m_analogInput2Kind == 1 ? r.U16(24) : 0;
        return true;
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29:
        DecodeProfileHeader(overrideTime, r);
        m_analogInput1 = kindIs1or3(m_analogInput1Kind) ? r.U16(12) : 0;
        // Here only kinds 1 and 3 put an input's count into the record, so with kind 2 word 16 is
        // still the sound speed, unlike in 0x01 and 0x70.
        if (kindIs1or3(m_analogInput2Kind)) {
            m_analogInput2 = r.U16(16);
            ApplySoundSpeedRule();
        } else {
            m_analogInput2 = 0;
            m_soundSpeed = r.U16(16) * 0.1;
        }
        if (r.Id() == 0x20) {
            m_bridgeOutput = r.U16(110);
            m_bridgeReference = r.U16(112);
            m_rawPressure = r.U16(114);
            m_pressureTemperature = r.S16(116) * 0.01;
            // The extension values are refreshed only when word 30 is 1; otherwise the old ones
            // stay, and m_extensionPresent tells a reader to ignore them.
            m_extensionPresent = r.U16(30) == 1;
            if (m_extensionPresent) {
                m_extensionValues[0] = r.U32(32);
                m_extensionValues[1] = r.U32(36);
                m_extensionValues[2] = r.S16(40);
                for (int i = 0; i < 4; ++i)
                    m_extensionValues[3 + i] = r.S16(42 + 2 * i) * 0.1;
                m_extensionValues[7] = r.S16(50) * 0.01;
            }
        }
        return true;
    case 0x2A:
        TakeClock(overrideTime, r);
        m_ensembleStatus = r.U16(10);
        m_error = r.U16(12);
        m_status = r.U8(25);
        m_battery = r.U16(14) * 0.1;
        m_soundSpeed = r.U16(16) * 0.1;
        m_heading = r.U16(18) * 0.1;
        m_pitch = r.S16(20) * 0.1;
        m_roll = r.S16(22) * 0.1;
        m_temperature = r.S16(28) * 0.01;
        m_pressure = r.Pressure();
        // An input of another kind keeps its earlier count here, whereas the 0x20 group sets it to
        // 0.
        if (kindIs1or3(m_analogInput1Kind))
            m_analogInput1 = r.U16(30);
        if (kindIs1or3(m_analogInput2Kind))
            m_analogInput2 = r.U16(32);
        return true;
    case 0x2B:
        DecodeEnsemble(overrideTime, r);
        return true;
    case 0x40:
        TakeClock(overrideTime, r);
        m_error = r.U16(10);
        m_status = r.U8(19);
        m_battery = r.U16(14) * 0.1;
        m_soundSpeed = r.U16(16) * 0.1;
        m_temperature = r.S16(12) * 0.01;
        if (m_analogInput1Kind != 0)
            m_analogInput1 = r.U16(20);
        if (m_analogInput2Kind != 0)
            m_analogInput2 = r.U16(22);
        return true;
    case 0x42:
        // The record is accepted but changes no values for this type; Decode still marks new data.
        if (m_instrumentType == instrument::kTypeRavk)
            return true;
        m_heading = 0.0;
        m_pitch = r.S16(6) * 0.1;
        m_roll = r.S16(8) * 0.1;
        m_soundSpeed = r.U16(16) * 0.1;
        return true;
    case 0x50:
        // No clock is read from this layout, so without an override m_time stays that of an
        // earlier record.
        if (overrideTime)
            m_time = *overrideTime;
        m_soundSpeed = r.U16(22) * 0.1;
        m_temperature = r.S16(20) * 0.01;
        m_labValue = r.U16(4) * 0.0001;
        m_labWord = r.U16(6);
        return true;
    case 0x81:
        DecodeProfileHeader(overrideTime, r);
        // Replaces the sign-extended status from DecodeProfileHeader with the plain byte. Words 12
        // and 16 always hold the analog inputs in this layout, whatever their kinds, so the sound
        // speed has its own word at 30.
        m_status = r.U8(25);
        m_analogInput1 = r.U16(12);
        m_analogInput2 = r.U16(16);
        m_soundSpeed = r.U16(30) * 0.1;
        for (int i = 0; i < 3; ++i)
            m_magnetometer[i] = r.S16(34 + 2 * i);
        return true;
    default:
        return true;
    }
}

void CSensorData::DecodeEnsemble(const base::SYSTEMTIME* overrideTime, const RecordView& r)
{
    // These three follow each record even during averaging, so error and status are those of the
    // latest record and not a mean.
    m_error = r.U16(12);
    m_status = r.U8(25);
    m_ensembleNumber = static_cast<int32_t>(r.U32(30));
    if (!m_averaging) {
        TakeClock(overrideTime, r);
        m_ensembleStatus = r.U16(10);
        m_battery = r.U16(14) * 0.1;
        m_heading = r.U16(18) * 0.01;
        m_pitch = r.S16(20) * 0.01;
        m_roll = r.S16(22) * 0.01;
        m_soundSpeed = r.U16(16) * 0.1;
        m_temperature = r.S16(28) * 0.01;
        m_pressure = r.Pressure();
        return;
    }
    // Number 1 marks the start of a new ensemble and closes the running average. This record is
    // not added to any sum; the next average begins with the record after it.
    if (m_ensembleNumber == 1 && m_averageCount > 0) {
        FinishAverage();
        return;
    }
    if (m_averageCount == 0) {
        // Every average starts from empty sums, also when its first record
        // is not number 1, so that a closed average never leaks into the next.
        m_pressure = 0.0;
        // From here until FinishAverage, battery, sound speed, temperature and pressure hold sums
        // rather than readings, and the three angles stay 0. The time is that of the first record
        // in the average.
        m_battery = m_soundSpeed = m_heading = m_pitch = m_roll = m_temperature = 0.0;
        m_sinHeading = m_cosHeading = m_sinPitch = m_cosPitch = m_sinRoll = m_cosRoll = 0.0;
        TakeClock(overrideTime, r);
        m_ensembleStatus = r.U16(10);
    }
    // Angles are summed as sine and cosine, never as degrees. This layout counts in 0.01 degree,
    // so a raw 9000 is 90 degrees, where 0x2A counts in 0.1 degree.
    const double heading = r.U16(18) * 0.01 * kRadiansPerDegree;
    const double pitch = r.S16(20) * 0.01 * kRadiansPerDegree;
    const double roll = r.S16(22) * 0.01 * kRadiansPerDegree;
    m_battery += r.U16(14) * 0.1;
    m_sinHeading += std::sin(heading);
    m_cosHeading += std::cos(heading);
    m_sinPitch += std::sin(pitch);
    m_cosPitch += std::cos(pitch);
    m_sinRoll += std::sin(roll);
    m_cosRoll += std::cos(roll);
    m_soundSpeed += r.U16(16) * 0.1;
    m_temperature += r.S16(28) * 0.01;
    m_pressure += r.Pressure();
    ++m_averageCount;
}

void CSensorData::FinishAverage()
{
    // Without a summed record there is nothing to divide by, so the last finished average stands
    // and a repeated call does no harm.
    if (m_averageCount == 0)
        return;
    const double n = m_averageCount;
    for (double* sum : {&m_sinHeading, &m_cosHeading, &m_sinPitch, &m_cosPitch, &m_sinRoll, &m_cosRoll, &m_battery,
                        &m_soundSpeed, &m_temperature, &m_pressure})
        *sum /= n;
    m_heading = MeanAngle(m_sinHeading, m_cosHeading);
    // MeanAngle may return a negative angle, while a heading runs from 0 up to but not including
    // 360: -90 becomes 270.
    if (m_heading < 0.0)
        m_heading += 360.0;
    // Just west of north rounds up to 360, which is north.
    if (m_heading >= 360.0)
        m_heading -= 360.0;
    m_pitch = MeanAngle(m_sinPitch, m_cosPitch);
    m_roll = MeanAngle(m_sinRoll, m_cosRoll);
    // Keeps the roll of an instrument hanging near 180 from jumping in sign: 175 and -165 average
    // to -175, shown as 185.
    if (m_rollWrap && m_roll < -90.0)
        m_roll += 360.0;
    m_largestAverageCount = std::max(m_largestAverageCount, m_averageCount);
    // A count of 0 makes the next record clear the sums first; until then the finished means stay
    // readable.
    m_averageCount = 0;
}

double CSensorData::Scaled(const CAnalogInput* scaler, uint16_t count) const
{
    // Temperature and salinity are the current members, so during averaging the conversion would
    // get a temperature sum.
    return scaler ? scaler->Convert(count, m_temperature, m_salinity) : count;
}

std::string CSensorData::FormatSensorLine(const CAnalogInput* scaler1, const CAnalogInput* scaler2, bool scaled,
                                          int burstCounter, int ensembleCounter) const
{
    const base::SYSTEMTIME& t = m_time;
    std::string line = base::FormatText("%2.2d %2.2d %4.4d %2.2d %2.2d ", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute);
    // The burst counter starts at 0 and is printed one higher, while the ensemble counter already
    // starts at 1. If either is below its start, both are left out together with the milliseconds.
    if (burstCounter >= 0 && ensembleCounter >= 1)
        line += base::FormatText("%2.2d.%3.3d %5d %5d", t.wSecond, t.wMilliseconds, burstCounter + 1, ensembleCounter);
    else
        line += base::FormatText("%2.2d", t.wSecond);
    line += " " + base::ByteToBinaryText(m_error) + " " + base::ByteToBinaryText(m_status);
    line += base::FormatText(" %5.1f %6.1f %5.1f %5.1f %5.1f %8.3f %6.2f", m_battery, m_soundSpeed, m_heading, m_pitch,
                       m_roll, m_pressure, m_temperature);
    if (scaled)
        line += base::FormatText(" %5.1lf %5.1lf", Scaled(scaler1, m_analogInput1), Scaled(scaler2, m_analogInput2));
    else
        line += base::FormatText(" %5d %5d", m_analogInput1, m_analogInput2);
    return line + "\n";
}

std::string CSensorData::FormatCsvFields(const std::string& delimiter, const CAnalogInput* scaler1,
                                         const CAnalogInput* scaler2) const
{
    // The delimiter is passed as an argument and not built into the format, so a percent sign in
    // it prints as it is. One also follows the last field, so a row ends with delimiter and line
    // end.
    const char* d = delimiter.c_str();
    return base::FormatLocaleDateTime(m_time) + delimiter +
           base::FormatText("%5.1f%s%5.1f%s%5.1f%s%5.1f%s%7.3f%s%6.2f%s%5.1lf%s%5.1lf%s\n", m_battery, d, m_heading, d,
                      m_pitch, d, m_roll, d, m_pressure, d, m_temperature, d, Scaled(scaler1, m_analogInput1), d,
                      Scaled(scaler2, m_analogInput2), d);
}

std::string CSensorData::FormatNmeaSensors(const CAnalogInput* scaler1, const CAnalogInput* scaler2) const
{
    const std::string analog1 = base::FormatText("%5.1lf", Scaled(scaler1, m_analogInput1));
    const std::string analog2 = base::FormatText("%5.1lf", Scaled(scaler2, m_analogInput2));
    // The temporary strings behind the c_str() calls live until the whole expression ends, which
    // is after FormatText has used them.
    return base::AppendNmeaChecksum(base::FormatText("$PVLMS,%s,%s,%s,%.1f,%.1f,%.1f,%.1f,%.1f,%.3f,%.2f,%s,%s",
                                         base::FormatLocaleDateTime(m_time).c_str(), base::ByteToBinaryText(m_error).c_str(),
                                         base::ByteToBinaryText(m_status).c_str(), m_battery, m_soundSpeed, m_heading,
                                         m_pitch, m_roll, m_pressure, m_temperature, analog1.c_str(), analog2.c_str()));
}

} // namespace records
