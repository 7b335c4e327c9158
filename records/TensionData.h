#pragma once

#include "records/DataRecord.h"
#include "base/SystemTime.h"

#include <cstdint>

namespace records {

// The latest values of an auxiliary load-cell device.
class CTensionData : public CDataRecord {
public:
    void CopyFrom(const CTensionData& other)
    {
        m_time = other.m_time;
        m_tension = other.m_tension;
        m_newData = other.m_newData;
    }

    base::SYSTEMTIME m_time{};
    double m_tension = 0.0;
    int32_t m_newData = 0;
};

} // namespace records
