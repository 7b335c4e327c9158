/*
 * Holds one conductivity and temperature sample with its time and validity, and copies these
 * values from one sample to another.
 */
#pragma once

#include "records/DataRecord.h"
#include "base/SystemTime.h"

#include <cstdint>

namespace records {

// One sample of the serial conductivity-temperature sensor.
class CCTDData : public CDataRecord {
public:
    // Copies only the fields declared in this class; the CDataRecord part of the target stays as
    // it is. A field added below has to be added here too.
    void CopyFrom(const CCTDData& other)
    {
        m_time = other.m_time;
        m_conductivity = other.m_conductivity;
        m_temperature = other.m_temperature;
        m_thirdValue = other.m_thirdValue;
        m_valid = other.m_valid;
    }

    base::SYSTEMTIME m_time{};
    // S/m.
    double m_conductivity = 0.0;
    // Degrees Celsius.
    double m_temperature = 0.0;
    double m_thirdValue = 0.0;
    int32_t m_valid = 0;
};

} // namespace records
