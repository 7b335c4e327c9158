/*
 * Checks three small record classes through their public fields and text output. The IMU tests
 * build 0x71 records with Imu(), which places a byte sum inside the record before the record
 * checksum is added, and pass them to Decode(). The attitude tests skip decoding: they set the
 * orientation matrix directly and compare with worked values and a general matrix product. The
 * remaining tests write a real file, turn intervals into a profile count and reset a plain data
 * block.
 */
#include "base/Codecs.h"
#include "base/Matrix.h"
#include "records/INSData.h"
#include "records/ScourData.h"
#include "records/ZunData.h"

#include "records/tests/RecordFixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using namespace records;

namespace {

// A 0x71 record of the descriptor's size with its IMU byte sum in place.
RecordFixture Imu(uint8_t descriptor, bool goodSum = true)
{
    // The size covers the whole record. For 0xCC it is 6 bytes up to the descriptor, 36 for three
    // vectors, 36 for the matrix, 4 for the timer and 2 each for the byte sum and the record
    // checksum: 86.
    const size_t size = static_cast<size_t>(ImuDataSize(descriptor));
    RecordFixture f(0x71, size ? size : 20);
    f.U8(4, 17).U8(5, descriptor);
    for (int i = 0; i < 3; ++i) {
        f.F32(6 + 4 * i, 1.0f + i);
        f.F32(18 + 4 * i, 0.5f * (i + 1));
        f.F32(30 + 4 * i, -2.0f - i);
    }
    // For 0xC3 the matrix starts at byte 30 and overwrites the third vector, so this loop has to
    // run after the first one.
    if (descriptor == 0xCC || descriptor == 0xC3)
        for (int i = 0; i < 9; ++i)
            f.F32((descriptor == 0xCC ? 42 : 30) + 4 * i, static_cast<float>(i));
    const size_t timerAt = descriptor == 0xCC ? 78 : descriptor == 0xC3 ? 66 : 42;
    f.U32(timerAt, 123456);
    // The sum is taken last, from a built image, starting at the descriptor in byte 5. It goes
    // behind the timer, at byte 82 for 0xCC and 46 for the others. The caller builds again, so
    // even a wrong sum sits in a record whose own checksum holds.
    if (descriptor == 0xCC || descriptor == 0xD2 || descriptor == 0xD3) {
        const size_t bytes = descriptor == 0xCC ? 76 : 40;
        const auto image = f.Build();
        uint16_t sum = base::ByteSum16(image.data() + 5, bytes);
        f.U16(bytes + 6, static_cast<uint16_t>(sum + (goodSum ? 0 : 1)));
    }
    return f;
}

bool Decode(CINSData& d, const std::vector<uint8_t>& r, const base::SYSTEMTIME* t = nullptr)
{
    return d.Decode(t, r.data(), r.size());
}

} // namespace

TEST(CINSData, CopiesTheImuValuesByDescriptor)
{
    EXPECT_EQ(ImuDataSize(0xC3), 72);
    EXPECT_EQ(ImuDataSize(0xCC), 86);
    EXPECT_EQ(ImuDataSize(0xD2), 50);
    EXPECT_EQ(ImuDataSize(0xD3), 50);
    EXPECT_EQ(ImuDataSize(0x00), 0);

    const base::SYSTEMTIME t{2024, 5, 0, 6, 7, 8, 9, 10};
    CINSData cc;
    ASSERT_TRUE(Decode(cc, Imu(0xCC).Build(), &t));
    EXPECT_EQ(cc.m_counter, 17);
    EXPECT_EQ(cc.m_time.wYear, 2024);
    EXPECT_EQ(cc.m_recordClock.wMilliseconds, 10);
    EXPECT_FLOAT_EQ(cc.m_acceleration[2], 3.0f);
    EXPECT_FLOAT_EQ(cc.m_angularRate[0], 0.5f);
    EXPECT_FLOAT_EQ(cc.m_magnetometer[1], -3.0f);
    EXPECT_FLOAT_EQ(cc.m_orientation[8], 8.0f);
    EXPECT_EQ(cc.m_imuTimer, 123456u);
    EXPECT_EQ(cc.m_newData, 1);

    CINSData c3;
    ASSERT_TRUE(Decode(c3, Imu(0xC3).Build()));
    EXPECT_FLOAT_EQ(c3.m_deltaAngle[0], 1.0f);
    EXPECT_FLOAT_EQ(c3.m_deltaVelocity[1], static_cast<float>(1.0 * 9.80665)); // 1 g
    EXPECT_FLOAT_EQ(c3.m_orientation[4], 4.0f);
    EXPECT_EQ(c3.m_imuTimer, 123456u);

    CINSData d3;
    ASSERT_TRUE(Decode(d3, Imu(0xD3).Build()));
    // Bytes 30 to 41, which fill m_magnetometer for 0xCC, go to m_magnetometer2 for 0xD3; the
    // first field stays zero.
    EXPECT_FLOAT_EQ(d3.m_magnetometer2[0], -2.0f);
    EXPECT_FLOAT_EQ(d3.m_magnetometer[0], 0.0f);

    // The IMU's byte sum guards its data beside the record checksum.
    CINSData refused;
    EXPECT_FALSE(Decode(refused, Imu(0xCC, false).Build()));
    EXPECT_FALSE(Decode(refused, Imu(0xD2, false).Build()));
    EXPECT_FALSE(Decode(refused, RecordFixture(0x71, 40).U8(5, 0xCC).Build())); // too short for 0xCC
    EXPECT_FALSE(Decode(refused, RecordFixture(0x21, 40).Build()));
    // One object took all four refused records, so a flag still at 0 clears each of them.
    EXPECT_EQ(refused.m_newData, 0);

    CINSData unknown;
    // An unlisted descriptor is no error: counter and clock are taken, but the 5.0 at byte 6 is
    // not copied.
    ASSERT_TRUE(Decode(unknown, RecordFixture(0x71, 20).U8(4, 3).U8(5, 0x42).F32(6, 5.0f).Build(), &t));
    EXPECT_EQ(unknown.m_counter, 3);
    EXPECT_EQ(unknown.m_time.wDay, 6);
    EXPECT_FLOAT_EQ(unknown.m_acceleration[0], 0.0f);
    EXPECT_EQ(unknown.m_newData, 1);
}

TEST(CINSData, IdentityOrientationTurnsTheImuFrameIntoTheInstrumentFrame)
{
    CINSData d;
    d.m_orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double in[3] = {1, 2, 3};
    double out[3], heading, pitch, roll;
    ASSERT_TRUE(d.ComputeAttitude(in, out, heading, pitch, roll));
    // R = A x B = [[0, 0, 1], [1, 0, 0], [0, 1, 0]]; transpose(R) x (1, 2, 3).
    EXPECT_DOUBLE_EQ(out[0], 2.0);
    EXPECT_DOUBLE_EQ(out[1], 3.0);
    EXPECT_DOUBLE_EQ(out[2], 1.0);
    // Pitch is asin(R[0][2]) = asin(1) = 90. The pairs behind heading and roll are then both zero
    // and count as angle 0, so heading is 90 - 0.
    EXPECT_DOUBLE_EQ(roll, 0.0);
    EXPECT_DOUBLE_EQ(pitch, 90.0);
    EXPECT_DOUBLE_EQ(heading, 90.0);
    EXPECT_DOUBLE_EQ(d.m_rotatedVelocity[0], 2.0);
    EXPECT_DOUBLE_EQ(d.m_heading, 90.0);
}

// The turned velocity and the attitude bit for bit as the general matrix
// product gives them: signed zeros steer atan2, so every zero term counts.
TEST(CINSData, AttitudeEqualsTheGeneralMatrixProductBitForBit)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The set mixes axis turns, negative zeros, rounded entries and non-finite values. Infinity or
    // NaN times zero is NaN, so a shortcut that drops zero terms would differ on the last two.
    const std::array<float, 9> orientations[] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},
        {-1, 0, 0, 0, -1, 0, 0, 0, 1},
        {0, -1, 0, 1, 0, 0, 0, 0, -1},
        {-0.0f, 0, -1, 0, -0.0f, 0, 1, 0, -0.0f},
        {0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f},
        {0.9999999f, 1e-7f, -3e-4f, -2e-7f, 1.0000001f, 5e-8f, 3e-4f, -1e-7f, 0.99999994f},
        {kInf, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 0, 0, 0, kNaN, 0, 0, 0, 1},
    };
    const double velocities[][3] = {{1, 2, 3}, {-0.25, 0.0, -1.5}, {-0.0, -0.0, -0.0}};
    // Plain == would call 0.0 and -0.0 equal and would not match NaN with NaN; comparing bits
    // settles both.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    for (const auto& orientation : orientations) {
        for (const auto& in : velocities) {
            const double a[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
            const double b[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
            double s[9];
            std::copy(orientation.begin(), orientation.end(), s);
            const math::matrix r = math::matrix(3, 3, a) * math::matrix(3, 3, s) * math::matrix(3, 3, b);
            const math::matrix v = r.Transpose() * math::matrix(3, 1, in);
            // atan2(0.0, -0.0) gives pi, so a pair of zeros is set to 0 before the signs matter.
            const auto degrees = [](double y, double x) {
                return y == 0.0 && x == 0.0 ? 0.0 : std::atan2(y, x) * 57.29577951308232;
            };
            double heading = 90.0 - degrees(r(0, 1), r(0, 0));
            // 90 minus an angle of -180 to 180 can be negative: 135 gives -45, which becomes 315.
            // NaN fails both comparisons and passes through.
            if (heading < 0.0)
                heading += 360.0;
            else if (heading > 360.0)
                heading -= 360.0;
            const double pitch = std::asin(std::clamp(r(0, 2), -1.0, 1.0)) * 57.29577951308232;
            const double roll = degrees(r(1, 2), r(2, 2));

            CINSData d;
            d.m_orientation = orientation;
            double out[3], h, p, q;
            ASSERT_TRUE(d.ComputeAttitude(in, out, h, p, q));
            for (size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(same(out[i], v(i, 0))) << out[i] << " vs " << v(i, 0) << " at " << i;
            EXPECT_TRUE(same(h, heading)) << h << " vs " << heading;
            EXPECT_TRUE(same(p, pitch)) << p << " vs " << pitch;
            EXPECT_TRUE(same(q, roll)) << q << " vs " << roll;
        }
    }
}

TEST(CZunData, WritesItsHeaderOnceAndAsManyColumnsAsValues)
{
    PinnedLocale locale;
    char dir[] = "/tmp/zunXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/zun.txt";

    CZunData z;
    z.m_time = base::SYSTEMTIME{2024, 5, 0, 6, 7, 8, 9, 123};
    for (int i = 0; i < CZunData::kValueCount; ++i)
        z.m_values[i] = i + 1;
    // This replaces the 8 at that index. It prints as 1.94 and the 9 after it as 17.49, so both
    // columns are multiplied by about 1.944.
    z.m_values[CZunData::kDragSpeed] = 1.0;
    EXPECT_EQ(z.WriteLine(), 0u); // no file open
    ASSERT_TRUE(z.OpenFile(path));
    const std::string line = "06.05.2024 07:08:09.12,   1.00,   2.00,   3.00,  4.00,   5.00,   6.00,  7.00,  1.94, "
                             "17.49,  10.0,  11.0,  12.0\r\n";
    EXPECT_EQ(z.FormatLine(), line);
    EXPECT_EQ(z.WriteLine(), line.size());
    EXPECT_EQ(z.WriteLine(), line.size());
    z.CloseFile();

    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, CZunData::FormatHeader() + line + line);
    const auto columns = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
    EXPECT_EQ(columns(CZunData::FormatHeader()), columns(line));
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(CZunData, AveragesTheProfilesOfOneIntervalAndAtLeastOne)
{
    struct Case {
        int32_t averageInterval;
        uint32_t profileInterval, count;
    };
    // The division truncates and has a floor of 1: 90 / 60 is 1, and 30 / 60 is 0 but becomes 1. A
    // negative interval must be caught before it meets the unsigned one, where -5 would turn into
    // 4294967291 and give 71582788.
    const Case cases[] = {{600, 60, 10}, {90, 60, 1}, {30, 60, 1}, {0, 60, 1}, {-5, 60, 1}, {600, 0, 1}};
    for (const Case& c : cases) {
        CZunData z;
        records::ZunProcessing p;
        p.averageInterval = c.averageInterval;
        p.cell = 7;
        z.SetProcessing(p, c.profileInterval);
        EXPECT_EQ(z.m_averageCount, c.count) << c.averageInterval << " / " << c.profileInterval;
        EXPECT_EQ(z.m_processing.cell, 7);
    }
}

TEST(CScourData, IsAPlainBlockWithItsDefaults)
{
    CScourData s;
    // kSize must stay the sum of the array, two doubles and two 32-bit integers, with no padding
    // counted.
    EXPECT_EQ(sizeof(s.m_data) + 2 * sizeof(double) + 2 * sizeof(int32_t), CScourData::kSize);
    s.m_cells = 3;
    s.m_data[10] = 1;
    s.Clear();
    EXPECT_DOUBLE_EQ(s.m_value1, 0.1);
    EXPECT_DOUBLE_EQ(s.m_value2, 0.15);
    EXPECT_EQ(s.m_beams, 4);
    EXPECT_EQ(s.m_cells, 10);
    EXPECT_EQ(s.m_data[10], 0);
}
