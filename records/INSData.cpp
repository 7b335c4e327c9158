#include "records/INSData.h"

#include "base/Codecs.h"
#include "records/RecordView.h"

#include <algorithm>
#include <cmath>

namespace records {

namespace {

constexpr double kStandardGravity = 9.80665;
constexpr double kDegreesPerRadian = 57.29577951308232;

void ReadFloats(const RecordView& r, size_t at, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = r.F32(at + 4 * static_cast<size_t>(i));
}

// The IMU's own 16-bit byte sum over its data from the descriptor on.
bool ByteSumMatches(const RecordView& r, size_t bytes, size_t sumAt)
{
    return base::ByteSum16(r.At(5), bytes) == r.U16(sumAt);
}

double Degrees(double y, double x)
{
    return y == 0.0 && x == 0.0 ? 0.0 : std::atan2(y, x) * kDegreesPerRadian;
}

// left x right of 3 x 3 matrices held row by row. Every term stays, summed
// from 0 in the order of k, so that signed zeros, infinities and NaNs come
// out as a general product gives them.
void Multiply3(const double left[9], const double right[9], double product[9])
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (size_t k = 0; k < 3; ++k)
                sum += left[3 * r + k] * right[3 * k + c];
            product[3 * r + c] = sum;
        }
}

} // namespace

int ImuDataSize(uint8_t descriptor)
{
    switch (descriptor) {
    case 0xC3:
        return 72;
    case 0xCC:
        return 86;
    case 0xD2:
    case 0xD3:
        return 50;
    default:
        return 0;
    }
}

void CINSData::Reset()
{
    m_time = m_recordClock = base::SYSTEMTIME{};
    m_counter = 0;
    m_imuTimer = 0;
    m_acceleration = m_angularRate = m_magnetometer = m_deltaAngle = m_deltaVelocity = m_magnetometer2 = {};
    m_orientation = {};
    m_rotatedVelocity = {};
    m_heading = m_pitch = m_roll = 0.0;
    m_newData = 0;
}

bool CINSData::Decode(const base::SYSTEMTIME* time, const uint8_t* record, size_t available)
{
    const RecordView r = RecordView::Framed(record, available, 3);
    if (r.IsEmpty() || r.Id() != instrument::kIdInertial || !r.Has(6))
        return false;
    const uint8_t descriptor = r.U8(5);
    const int size = ImuDataSize(descriptor);
    // The descriptor's values and sum lie inside the record, before its checksum.
    if (size > 0 && !r.Has(static_cast<size_t>(size) - 2))
        return false;
    if ((descriptor == 0xCC && !ByteSumMatches(r, 76, 82)) ||
        ((descriptor == 0xD2 || descriptor == 0xD3) && !ByteSumMatches(r, 40, 46)))
        return false;

    if (time)
        m_time = m_recordClock = *time;
    m_counter = r.U8(4);
    switch (descriptor) {
    case 0xCC:
        ReadFloats(r, 42, m_orientation.data(), 9);
        m_imuTimer = r.U32(78);
        [[fallthrough]];
    case 0xD2:
        ReadFloats(r, 6, m_acceleration.data(), 3);
        ReadFloats(r, 18, m_angularRate.data(), 3);
        ReadFloats(r, 30, m_magnetometer.data(), 3);
        if (descriptor == 0xD2)
            m_imuTimer = r.U32(42);
        break;
    case 0xC3:
    case 0xD3:
        ReadFloats(r, 6, m_deltaAngle.data(), 3);
        ReadFloats(r, 18, m_deltaVelocity.data(), 3);
        for (float& v : m_deltaVelocity)
            v = static_cast<float>(v * kStandardGravity);
        if (descriptor == 0xC3) {
            ReadFloats(r, 30, m_orientation.data(), 9);
            m_imuTimer = r.U32(66);
        } else {
            ReadFloats(r, 30, m_magnetometer2.data(), 3);
            m_imuTimer = r.U32(42);
        }
        break;
    default:
        break;
    }
    m_newData = 1;
    return true;
}

bool CINSData::ComputeAttitude(const double velocityIn[3], double velocityOut[3], double& heading, double& pitch,
                               double& roll)
{
    // The IMU's frame turned into the instrument's: R = A x S x B.
    static constexpr double a[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    static constexpr double b[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    double s[9];
    std::copy(m_orientation.begin(), m_orientation.end(), s);
    double as[9], r[9];
    Multiply3(a, s, as);
    Multiply3(as, b, r);
    // transpose(R) x velocity.
    for (size_t i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < 3; ++k)
            sum += r[3 * k + i] * velocityIn[k];
        m_rotatedVelocity[i] = velocityOut[i] = sum;
    }

    m_roll = Degrees(r[5], r[8]);
    // Rounding may push the sine a hair beyond 1.
    m_pitch = std::asin(std::clamp(r[2], -1.0, 1.0)) * kDegreesPerRadian;
    m_heading = 90.0 - Degrees(r[1], r[0]);
    if (m_heading < 0.0)
        m_heading += 360.0;
    else if (m_heading > 360.0)
        m_heading -= 360.0;
    heading = m_heading;
    pitch = m_pitch;
    roll = m_roll;
    return true;
}

} // namespace records
