#pragma once

#include "records/DataRecord.h"
#include "records/RecordView.h"
#include "base/SystemTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace instrument {
class CQzConf;
}

namespace records {

class CAnalogInput;

// What CSensorData::CopyFrom carries.
struct SensorValues {
    // Set by the owner.
    int32_t m_instrumentType = 0;
    int32_t m_analogInput1Kind = 0;
    int32_t m_analogInput2Kind = 0;
    // 1: the fixed sound speed; otherwise computed from salinity, temperature and pressure.
    int32_t m_soundSpeedMode = 0;
    double m_fixedSoundSpeed = 1500.0;
    double m_salinity = 35.0;
    // Bit 0 of the user block's mode word, for the data-file reader.
    uint8_t m_userModeBit0 = 0;

    base::SYSTEMTIME m_time{};
    base::SYSTEMTIME m_recordClock{};
    uint16_t m_error = 0;
    uint16_t m_status = 0;
    uint16_t m_analogInput1 = 0;
    uint16_t m_analogInput2 = 0;
    double m_battery = 0.0;
    double m_soundSpeed = 0.0;
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    double m_temperature = 0.0;
    double m_pressure = 0.0;
    double m_labValue = 0.0;
    uint16_t m_labWord = 0;
    std::array<int16_t, 3> m_magnetometer{};
    // Raw pressure-sensor values of 0x20: bridge output and reference, raw
    // pressure (counts) and the sensor's temperature (degC).
    uint16_t m_bridgeOutput = 0;
    uint16_t m_bridgeReference = 0;
    uint16_t m_rawPressure = 0;
    double m_pressureTemperature = 0.0;
    // Extension values of 0x20 records that carry them (word 30 is 1).
    uint8_t m_extensionPresent = 0;
    std::array<double, 8> m_extensionValues{};
    // Bit 0 of the status: the Z axis points down.
    uint8_t m_orientation = 0;
    // Averaged roll below -90 degrees is shown + 360.
    uint8_t m_rollWrap = 0;
    int32_t m_newData = 0;
};

// The latest sensor values of an instrument, decoded from the headers of
// the velocity, profile and sensor records, optionally averaged over an
// ensemble.
class CSensorData : public CDataRecord, public SensorValues {
public:
    CSensorData() { Init(); }

    void Init();
    // The owner's members that an instrument's configuration image gives.
    void Configure(const instrument::CQzConf& conf);
    void CopyFrom(const CSensorData& other) { static_cast<SensorValues&>(*this) = other; }

    // Decodes one framed record of `available` bytes; false when it is no
    // valid record or too short for its layout.
    bool Decode(const base::SYSTEMTIME* overrideTime, const uint8_t* record, size_t available);
    void FinishAverage();

    // Text output; every line ends with "\n". A null scaler prints the raw count.
    std::string FormatSensorLine(const CAnalogInput* scaler1, const CAnalogInput* scaler2, bool scaled,
                                 int burstCounter, int ensembleCounter) const;
    std::string FormatCsvFields(const std::string& delimiter, const CAnalogInput* scaler1,
                                const CAnalogInput* scaler2) const;
    std::string FormatNmeaSensors(const CAnalogInput* scaler1, const CAnalogInput* scaler2) const;

    // Not copied.
    uint16_t m_ensembleStatus = 0;
    int32_t m_ensembleNumber = 0;
    uint8_t m_averaging = 0;
    int32_t m_averageCount = 0;
    int32_t m_largestAverageCount = 0;
    double m_sinHeading = 0.0, m_cosHeading = 0.0;
    double m_sinPitch = 0.0, m_cosPitch = 0.0;
    double m_sinRoll = 0.0, m_cosRoll = 0.0;

private:
    bool DecodeRecord(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void TakeClock(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void ApplySoundSpeedRule();
    void DecodeProfileHeader(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    void DecodeEnsemble(const base::SYSTEMTIME* overrideTime, const RecordView& r);
    double Scaled(const CAnalogInput* scaler, uint16_t count) const;
};

} // namespace records
