/*
 * Feeds built record images to a sensor data object and checks how each record id spreads its
 * words over one set of fields. ProfileHeader() supplies shared leading bytes and ExpectHeader()
 * the values they must give. Settings have to be in place before decoding, because they decide
 * whether a word is a sound speed or an analog input and whether a record is stored or averaged.
 * Later tests cover circular averaging, copying and the text lines written from the fields.
 */
#include "records/SensorData.h"

#include "records/tests/RecordFixture.h"
#include "records/AnalogInput.h"
#include "base/Seawater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace records;

namespace {

// Without a time, the clock comes from the record or, as the 0x02 case shows, from the
// m_recordClock already stored.
bool Decode(CSensorData& d, const std::vector<uint8_t>& r, const base::SYSTEMTIME* t = nullptr)
{
    return d.Decode(t, r.data(), r.size());
}

// The common header of the profile records: error 0x0102, battery 12.3 V,
// word 16 = 15000, heading 123.4, pitch -5.6, roll 7.8, pressure 10.5 dbar,
// temperature 15.25, status 0x81.
RecordFixture ProfileHeader(uint8_t id, size_t total)
{
    // The total must be at least 32 bytes: 30 up to the end of these fields and 2 for the
    // checksum. Setters chained after this call overwrite header words, as the 0x2A and 0x2B cases
    // do.
    RecordFixture f(id, total);
    return f.Clock()
        .U16(10, 0x0102)
        .U16(12, 4000)
        .U16(14, 123)
        .U16(16, 15000)
        .S16(18, 1234)
        .S16(20, -56)
        .S16(22, 78)
        .U8(24, 0)
        .U8(25, 0x81)
        .U16(26, 10500)
        .S16(28, 1525);
}

// Leaves out the sound speed and both analog inputs, which depend on the id and the settings. The
// words have fixed scales, such as 123 / 10 = 12.3 and 10500 / 1000 = 10.5.
void ExpectHeader(const CSensorData& d)
{
    EXPECT_EQ(d.m_time.wYear, 2005);
    EXPECT_EQ(d.m_error, 0x0102);
    EXPECT_EQ(d.m_status & 0xFF, 0x81);
    EXPECT_EQ(d.m_orientation, 1);
    EXPECT_DOUBLE_EQ(d.m_battery, 12.3);
    EXPECT_DOUBLE_EQ(d.m_heading, 123.4);
    EXPECT_DOUBLE_EQ(d.m_pitch, -5.6);
    EXPECT_DOUBLE_EQ(d.m_roll, 7.8);
    EXPECT_DOUBLE_EQ(d.m_pressure, 10.5);
    EXPECT_DOUBLE_EQ(d.m_temperature, 15.25);
}

} // namespace

TEST(CSensorData, DecodesEachRecordIdIntoItsFields)
{
    // One row of the table: setup runs on a new object before decoding, check runs after it, and
    // name marks a failure.
    struct Case {
        const char* name;
        std::function<void(CSensorData&)> setup;
        std::vector<uint8_t> record;
        std::function<void(const CSensorData&)> check;
    };
    const auto none = [](CSensorData&) {};
    const Case cases[] = {
        {"0x21, analog input 2 not wired: word 16 is the sound speed", none, ProfileHeader(0x21, 50).Build(),
         [](const CSensorData& d) {
             ExpectHeader(d);
             // This is 15000 / 10. Word 12 holds 4000, yet m_analogInput1 stays 0 because its kind
             // is left at the default.
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1500.0);
             EXPECT_EQ(d.m_analogInput2, 0);
             EXPECT_EQ(d.m_analogInput1, 0);
         }},
        {"0x21, analog input 2 wired: the sound speed is computed",
         [](CSensorData& d) {
             d.m_analogInput1Kind = 3;
             d.m_analogInput2Kind = 1;
         },
         ProfileHeader(0x21, 50).Build(),
         [](const CSensorData& d) {
             EXPECT_EQ(d.m_analogInput1, 4000);
             EXPECT_EQ(d.m_analogInput2, 15000);
             // Word 16 is now the analog value, so the speed comes from the default salinity 35,
             // the decoded temperature and the pressure.
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, base::SoundSpeed(35.0, 15.25, 10.5));
         }},
        {"0x01 with the fixed sound speed",
         [](CSensorData& d) {
             d.m_analogInput2Kind = 2;
             d.m_soundSpeedMode = 1;
             d.m_fixedSoundSpeed = 1480.0;
         },
         ProfileHeader(0x01, 42).Build(),
         [](const CSensorData& d) {
             ExpectHeader(d);
             // Mode 1 uses the fixed value, while word 16 still goes to analog input 2.
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1480.0);
             EXPECT_EQ(d.m_analogInput2, 15000);
         }},
        {"0x20 with raw pressure values and extension", none,
         ProfileHeader(0x20, 130)
             .U16(30, 1)
             .U32(32, 70000)
             .S16(40, -3)
             .S16(42, 15)
             .S16(50, 250)
             .U16(110, 11)
             .U16(112, 22)
             .U16(114, 33)
             .S16(116, -125)
             .Build(),
         [](const CSensorData& d) {
             ExpectHeader(d);
             EXPECT_EQ(d.m_bridgeOutput, 11);
             EXPECT_EQ(d.m_bridgeReference, 22);
             EXPECT_EQ(d.m_rawPressure, 33);
             EXPECT_DOUBLE_EQ(d.m_pressureTemperature, -1.25);
             EXPECT_EQ(d.m_extensionPresent, 1);
             // 70000 does not fit 16 bits, so byte 32 has to start a 32-bit value. The extension
             // values differ in scale: -3 is kept, 15 becomes 1.5 and 250 becomes 2.5.
             EXPECT_DOUBLE_EQ(d.m_extensionValues[0], 70000);
             EXPECT_DOUBLE_EQ(d.m_extensionValues[2], -3);
             EXPECT_DOUBLE_EQ(d.m_extensionValues[3], 1.5);
             EXPECT_DOUBLE_EQ(d.m_extensionValues[7], 2.5);
         }},
        {"0x70 as 0x01", [](CSensorData& d) { d.m_analogInput1Kind = 1; }, ProfileHeader(0x70, 78).Build(),
         [](const CSensorData& d) {
             ExpectHeader(d);
             EXPECT_EQ(d.m_analogInput1, 4000);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1500.0);
         }},
        {"0x24 as 0x21", none, ProfileHeader(0x24, 138).Build(), ExpectHeader},
        {"0x28", none, ProfileHeader(0x28, 50).Build(), ExpectHeader},
        {"0x29", none, ProfileHeader(0x29, 126).Build(), ExpectHeader},
        {"0x50 of the laboratory velocimeter", none,
         RecordFixture(0x50, 42).U16(4, 2500).U16(6, 17).S16(20, 1999).U16(22, 14810).Build(),
         [](const CSensorData& d) {
             EXPECT_DOUBLE_EQ(d.m_labValue, 0.25);
             EXPECT_EQ(d.m_labWord, 17);
             EXPECT_DOUBLE_EQ(d.m_temperature, 19.99);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1481.0);
         }},
        {"0x02 keeps the previous record clock",
         [](CSensorData& d) { d.m_recordClock = base::SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 0}; },
         RecordFixture(0x02, 32)
             .U16(4, 120)
             .S16(6, 900)
             .S16(8, -10)
             .S16(10, 20)
             .U8(12, 1)
             .U16(14, 2000)
             .S16(16, 500)
             .S16(18, -100)
             .S16(20, 200)
             .S16(22, 300)
             .Build(),
         [](const CSensorData& d) {
             // The record has no clock, its word 4 being the battery, and no time is passed, so
             // the stored record clock is used.
             EXPECT_EQ(d.m_time.wYear, 2001);
             EXPECT_DOUBLE_EQ(d.m_battery, 12.0);
             EXPECT_DOUBLE_EQ(d.m_heading, 90.0);
             // Byte 12 holds the bits above the word at 14: (1 x 65536 + 2000) / 1000 = 67.536.
             EXPECT_DOUBLE_EQ(d.m_pressure, 67.536);
             EXPECT_EQ(d.m_status, 1);
             EXPECT_EQ(d.m_magnetometer[0], -100);
             EXPECT_EQ(d.m_magnetometer[2], 300);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, base::SoundSpeed(35.0, 5.0, 67.536));
         }},
        {"0x02 of the laboratory velocimeter", [](CSensorData& d) { d.m_instrumentType = 6; },
         RecordFixture(0x02, 32).S16(4, 2012).U16(6, 14850).U16(8, 5000).U16(10, 42).Build(),
         [](const CSensorData& d) {
             // Type 6 changes the layout of the same id: word 4, the battery in the case above, is
             // the temperature here.
             EXPECT_DOUBLE_EQ(d.m_temperature, 20.12);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1485.0);
             EXPECT_DOUBLE_EQ(d.m_labValue, 0.5);
             EXPECT_EQ(d.m_labWord, 42);
         }},
        {"0x11", [](CSensorData& d) { d.m_analogInput2Kind = 1; },
         RecordFixture(0x11, 28)
             .Clock()
             .U16(10, 99)
             .U16(12, 14900)
             .S16(14, 10)
             .S16(20, -150)
             .U8(22, 0xFF)
             .U8(23, 3)
             .U16(24, 777)
             .Build(),
         [](const CSensorData& d) {
             EXPECT_EQ(d.m_error, 0xFFFF); // signed byte
             EXPECT_EQ(d.m_status, 3);
             EXPECT_DOUBLE_EQ(d.m_battery, 9.9);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1490.0);
             EXPECT_DOUBLE_EQ(d.m_temperature, -1.5);
             EXPECT_EQ(d.m_analogInput1, 0);
             EXPECT_EQ(d.m_analogInput2, 777);
         }},
        {"0x2A", [](CSensorData& d) { d.m_analogInput1Kind = 1; },
         ProfileHeader(0x2A, 80).U16(10, 5).U16(12, 6).U16(18, 3599).U16(30, 1234).U16(32, 4321).Build(),
         [](const CSensorData& d) {
             // This id has the ensemble status in word 10 and the error in word 12, and takes
             // analog input 1 from word 30.
             EXPECT_EQ(d.m_ensembleStatus, 5);
             EXPECT_EQ(d.m_error, 6);
             EXPECT_DOUBLE_EQ(d.m_heading, 359.9);
             EXPECT_EQ(d.m_analogInput1, 1234);
             EXPECT_EQ(d.m_analogInput2, 0);
         }},
        {"0x2B without averaging", none,
         ProfileHeader(0x2B, 80).U16(12, 7).U16(18, 35999).S16(20, -150).U32(30, 9).Build(),
         [](const CSensorData& d) {
             EXPECT_EQ(d.m_error, 7);
             // Heading is in hundredths here. 35999 is above 32767 and has to be read unsigned; as
             // a signed word it would be -29537.
             EXPECT_DOUBLE_EQ(d.m_heading, 359.99);
             EXPECT_DOUBLE_EQ(d.m_pitch, -1.5);
             EXPECT_EQ(d.m_ensembleNumber, 9);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1500.0);
         }},
        {"0x40", [](CSensorData& d) { d.m_analogInput2Kind = 2; },
         RecordFixture(0x40, 36)
             .Clock()
             .U16(10, 3)
             .S16(12, 2100)
             .U16(14, 111)
             .U16(16, 15100)
             .U8(19, 1)
             .U16(22, 55)
             .Build(),
         [](const CSensorData& d) {
             EXPECT_DOUBLE_EQ(d.m_temperature, 21.0);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1510.0);
             EXPECT_EQ(d.m_status, 1);
             EXPECT_EQ(d.m_analogInput2, 55);
         }},
        {"0x42 on a type-3 instrument changes nothing",
         [](CSensorData& d) {
             d.m_instrumentType = 3;
             d.m_heading = 45.0;
         },
         RecordFixture(0x42, 36).S16(6, 100).Build(),
         [](const CSensorData& d) {
             EXPECT_DOUBLE_EQ(d.m_heading, 45.0);
             EXPECT_EQ(d.m_newData, 1);
         }},
        {"0x42", [](CSensorData& d) { d.m_heading = 45.0; },
         RecordFixture(0x42, 36).S16(6, 100).S16(8, -200).U16(16, 14700).Build(),
         [](const CSensorData& d) {
             EXPECT_DOUBLE_EQ(d.m_heading, 0.0);
             EXPECT_DOUBLE_EQ(d.m_pitch, 10.0);
             EXPECT_DOUBLE_EQ(d.m_roll, -20.0);
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1470.0);
         }},
        {"0x81", none, ProfileHeader(0x81, 52).U16(30, 15200).S16(34, 1).S16(36, -2).S16(38, 3).Build(),
         [](const CSensorData& d) {
             ExpectHeader(d);
             EXPECT_EQ(d.m_analogInput1, 4000);
             EXPECT_EQ(d.m_analogInput2, 15000);
             // The speed has its own word at 30, so words 12 and 16 fill the analog inputs even
             // with no kind set.
             EXPECT_DOUBLE_EQ(d.m_soundSpeed, 1520.0);
             EXPECT_EQ(d.m_magnetometer[1], -2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSensorData d;
        c.setup(d);
        ASSERT_TRUE(Decode(d, c.record));
        EXPECT_EQ(d.m_newData, 1);
        c.check(d);
    }
    CSensorData d;
    EXPECT_FALSE(Decode(d, RecordFixture(0x21, 20).Build())); // shorter than its header
    // 50 bytes is a length accepted for this id above, so the refusal rests on the checksum.
    EXPECT_FALSE(Decode(d, testkit::RecordBuilder(0x21).TotalSize(50).BadChecksum().Build()));
    EXPECT_EQ(d.m_newData, 0);
}

TEST(CSensorData, AveragesAttitudeOnTheCircle)
{
    struct Case {
        std::vector<int> headings; // 0.01 degree
        std::vector<int> rolls;
        bool rollWrap;
        double heading, roll;
    };
    // A plain mean of 350 and 10 degrees would be 180, not 0, and one of -170 and 170 would be 0,
    // not 180. With rollWrap set, a mean of -165 is given as 195, which is 360 more.
    const Case cases[] = {
        {{35000, 1000}, {0, 0}, false, 0.0, 0.0}, // across north
        {{0, 18000}, {0, 0}, false, 0.0, 0.0},    // opposite: both means 0
        {{35000, 33000}, {-17000, 17000}, false, 340.0, 180.0},
        {{9000, 9000}, {-17000, -16000}, false, 90.0, -165.0},
        {{9000, 9000}, {-17000, -16000}, true, 90.0, 195.0},
    };
    for (const auto& c : cases) {
        CSensorData d;
        d.m_averaging = 1;
        d.m_rollWrap = c.rollWrap;
        for (size_t i = 0; i < c.headings.size(); ++i)
            ASSERT_TRUE(Decode(d, ProfileHeader(0x2B, 80)
                                      .U16(18, static_cast<uint16_t>(c.headings[i]))
                                      .S16(22, static_cast<int16_t>(c.rolls[i]))
                                      .U32(30, static_cast<uint32_t>(i + 1))
                                      .Build()));
        EXPECT_EQ(d.m_averageCount, static_cast<int>(c.headings.size()));
        // A record numbered 1 ends the open average and is itself left out: its heading word 1234
        // would pull the mean away, and the largest count does not include it.
        ASSERT_TRUE(Decode(d, ProfileHeader(0x2B, 80).U32(30, 1).Build())); // closes the average
        EXPECT_EQ(d.m_averageCount, 0);
        EXPECT_EQ(d.m_largestAverageCount, static_cast<int>(c.headings.size()));
        EXPECT_NEAR(d.m_heading, c.heading, 1e-9) << c.headings[0];
        // Half a turn can come out as 180 or -180 depending on rounding, so the magnitudes are
        // compared; 195 and -165 still differ in magnitude.
        EXPECT_NEAR(std::fabs(d.m_roll), std::fabs(c.roll), 1e-9) << c.rolls[0];
        EXPECT_DOUBLE_EQ(d.m_battery, 12.3);
        EXPECT_DOUBLE_EQ(d.m_pressure, 10.5);
    }
    // A later record opens the next average from empty sums.
    CSensorData d;
    d.m_averaging = 1;
    ASSERT_TRUE(Decode(d, ProfileHeader(0x2B, 80).U32(30, 1).Build()));
    ASSERT_TRUE(Decode(d, ProfileHeader(0x2B, 80).U32(30, 1).Build()));
    ASSERT_TRUE(Decode(d, ProfileHeader(0x2B, 80).U16(14, 100).U32(30, 2).Build()));
    // Closes the average without waiting for another record. Were the 12.3 of the earlier records
    // still in the sums, the mean would not be 10.0.
    d.FinishAverage();
    EXPECT_DOUBLE_EQ(d.m_battery, 10.0);
}

TEST(CSensorData, CopyFromLeavesTheAveragingState)
{
    CSensorData a;
    a.m_heading = 12.0;
    a.m_averageCount = 4;
    a.m_ensembleNumber = 8;
    CSensorData b;
    b.CopyFrom(a);
    EXPECT_DOUBLE_EQ(b.m_heading, 12.0);
    // The averaging fields keep the target's own 0 instead of taking the source's 4 and 8.
    EXPECT_EQ(b.m_averageCount, 0);
    EXPECT_EQ(b.m_ensembleNumber, 0);
    EXPECT_DOUBLE_EQ(b.m_fixedSoundSpeed, 1500.0);
    EXPECT_DOUBLE_EQ(b.m_salinity, 35.0);
}

TEST(CSensorDataText, WritesTheSensorCsvAndSentenceLines)
{
    PinnedLocale locale;
    CSensorData d;
    ASSERT_TRUE(Decode(d, ProfileHeader(0x21, 50).U16(12, 0x8000).Build()));
    d.m_analogInput1 = 32767;
    d.m_analogInput2 = 65535;
    d.m_time.wMilliseconds = 42;
    CAnalogInput scaler; // 0-5 V to 0-100
    // The error prints only its low byte in binary, 0x02 of 0x0102. This call leaves out the
    // milliseconds and the two number columns and prints the inputs raw.
    EXPECT_EQ(d.FormatSensorLine(&scaler, &scaler, false, -1, 0),
              "07 24 2005 13 30 15 00000010 10000001  12.3 1500.0 123.4  -5.6   7.8   10.500  15.25 32767 65535\n");
    // Here 2 is printed as 3, 7 is printed as it is, and the inputs are scaled: 32767 / 65535 x
    // 100 rounds to 50.0.
    EXPECT_EQ(d.FormatSensorLine(&scaler, &scaler, true, 2, 7),
              "07 24 2005 13 30 15.042     3     7 00000010 10000001  12.3 1500.0 123.4  -5.6   7.8   10.500  15.25"
              "  50.0 100.0\n");
    EXPECT_EQ(d.FormatCsvFields(";", &scaler, &scaler),
              "24.07.2005 13:30:15; 12.3;123.4; -5.6;  7.8; 10.500; 15.25; 50.0;100.0;\n");
    // With a null scaler the second input is printed unscaled, as 65535.0.
    const std::string nmea = d.FormatNmeaSensors(&scaler, nullptr);
    EXPECT_EQ(nmea.substr(0, nmea.find('*')),
              "$PVLMS,24.07.2005 13:30:15,00000010,10000001,12.3,1500.0,123.4,-5.6,7.8,10.500,15.25, 50.0,65535.0");
    // The comparison above stops at the star; this one covers the two hex digits and the line end
    // after it.
    EXPECT_TRUE(NmeaChecksumHolds(nmea));
}
