#pragma once

#include "records/DataRecord.h"
#include "base/SystemTime.h"

#include <array>
#include <cstdint>

namespace records {

// Length of a 0x71 record by its IMU data descriptor; 0 for an unknown one.
int ImuDataSize(uint8_t descriptor);

// The inertial-sensor record (id 0x71): the IMU's values by descriptor, and
// the attitude derived from its orientation matrix.
class CINSData : public CDataRecord {
public:
    CINSData() { Reset(); }

    void Reset();
    // False when the record is no valid 0x71 record, is too short for its
    // descriptor or fails the IMU's byte sum.
    bool Decode(const base::SYSTEMTIME* time, const uint8_t* record, size_t available);
    // Turns a velocity from the instrument frame by the orientation matrix and
    // derives heading, pitch and roll (degrees).
    bool ComputeAttitude(const double velocityIn[3], double velocityOut[3], double& heading, double& pitch,
                         double& roll);

    base::SYSTEMTIME m_time{};
    base::SYSTEMTIME m_recordClock{};
    int32_t m_counter = 0;
    uint32_t m_imuTimer = 0;
    std::array<float, 3> m_acceleration{};
    std::array<float, 3> m_angularRate{};
    std::array<float, 3> m_magnetometer{};
    std::array<float, 9> m_orientation{};
    std::array<float, 3> m_deltaAngle{};
    std::array<float, 3> m_deltaVelocity{};
    std::array<float, 3> m_magnetometer2{};
    std::array<double, 3> m_rotatedVelocity{};
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    uint8_t m_newData = 0;
};

} // namespace records
