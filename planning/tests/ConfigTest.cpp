/*
 * Pins down the byte image behind a plan and the numbers it starts from. The layout tests write
 * fields into a bare CConfig and rebuild them from the image, so offset, width and byte order are
 * checked apart from the class's own getter. The PinnedPlan tests work on the fixture's plan,
 * which has to be initialised under a fixed local time because one expected value is a date. From
 * there they follow the data through defaults, checksum and copying, where loading an image and
 * assigning a plan treat the tag differently.
 */
#include "planning/Config.h"

#include "instrument/DataStructure.h"
#include "planning/tests/PlanFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace planning;

namespace {

struct PinnedPlan : PlanFixture {};

// Stores the value, rebuilds it from the image with the lowest address as the lowest byte, and
// compares bit patterns; int16_t -2 must show up as 0xFFFE. Going through the image keeps matching
// mistakes in Set and Get from cancelling out. T has to be 2, 4 or 8 bytes wide, since bit_cast
// needs an unsigned type of the same size.
template <class T> void ExpectFieldAt(CConfig& c, Field<T> f, T value)
{
    c.Set(f, value);
    const auto& image = c.GetImage();
    uint64_t raw = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        raw |= static_cast<uint64_t>(image[f.offset + i]) << (8 * i);
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
    // The cast to an unsigned type of equal width comes first, because widening a negative value
    // directly would fill the upper bytes with sign bits that raw does not have.
    EXPECT_EQ(raw, static_cast<uint64_t>(std::bit_cast<U>(value))) << "offset " << f.offset;
    EXPECT_EQ(c.Get(f), value);
}

} // namespace

TEST(ConfigLayoutTest, FieldsSitAtTheirOffsetsLittleEndian)
{
    CConfig c;
    // Misaligned doubles and words at the offsets the converter and displays read.
    ExpectFieldAt(c, kInstrumentType, int32_t{2});
    ExpectFieldAt(c, kFrequency, 1000000.0);
    ExpectFieldAt(c, kProfileInterval, uint16_t{0x1234});
    ExpectFieldAt(c, kSamplingRate, 0.125);
    ExpectFieldAt(c, kCellSize, 1.10338);
    ExpectFieldAt(c, kCells, int16_t{-2});
    ExpectFieldAt(c, kType4Value2, -3.5);
    ExpectFieldAt(c, kBlanking, 44.0);
    ExpectFieldAt(c, kLoad, int16_t{38});
    ExpectFieldAt(c, kSalinity, 35.0);
    ExpectFieldAt(c, kWaveBlanking, 123.25);
    ExpectFieldAt(c, kSamplingVolume, 7.5);
    ExpectFieldAt(c, kAstWindowStart, 9.5);
    ExpectFieldAt(c, kWaveWindowSize, 4.25);
    ExpectFieldAt(c, kT1Dist, 110.0);
    ExpectFieldAt(c, kT4Dist, 3100.0);
    ExpectFieldAt(c, kPings, uint16_t{65535});
    ExpectFieldAt(c, kBeams, int16_t{4});
    ExpectFieldAt(c, kWaveT1Dist, 400.0);
    ExpectFieldAt(c, kLagRange, 1.5);
    ExpectFieldAt(c, kProfileRange, 20.0);
    ExpectFieldAt(c, kScheduleStart, 46000.5);
    ExpectFieldAt(c, kScheduleEnd, 46120.5);
    ExpectFieldAt(c, kZBlanking, 40.0);
    ExpectFieldAt(c, kStartTime, 46094.5);
    ExpectFieldAt(c, kDuration, 30.0);
    ExpectFieldAt(c, kBatteryCapacity, 50.0);
    ExpectFieldAt(c, kVelPrecision1, 100.0);
    ExpectFieldAt(c, kZPrecision, 0.3);
    ExpectFieldAt(c, kLoadCopy, uint16_t{38});
    ExpectFieldAt(c, kChecksum, uint16_t{0xBEEF});
    // The two-byte checksum closes the image, so a field placed behind it would break this
    // equality.
    EXPECT_EQ(kChecksum.offset + 2, kConfigSize);
}

TEST(ConfigLayoutTest, SaturatingConversionAndRounding)
{
    // Halves go away from zero on both sides, where rounding to even would give 2 and -2.
    EXPECT_EQ(Round(2.5), 3);
    EXPECT_EQ(Round(-2.5), -3);
    EXPECT_EQ(Round(2.4999), 2);
    // Halves of a step stay halves: 0.235 / 0.01 is 23.4999...
    EXPECT_DOUBLE_EQ(RoundTo(0.235, 0.01), 0.24);
    EXPECT_DOUBLE_EQ(RoundTo(0.15, 0.1), 0.2);
    EXPECT_DOUBLE_EQ(RoundTo(-0.235, 0.01), -0.24);
    EXPECT_EQ(Saturate<uint16_t>(-5.0), 0);
    EXPECT_EQ(Saturate<uint16_t>(70000.0), 65535);
    // NaN compares false with both limits, so clamping by comparison does not settle it, and
    // converting it to an integer is undefined in C++.
    EXPECT_EQ(Saturate<int16_t>(NAN), 0);
    EXPECT_EQ(Saturate<int32_t>(INFINITY), INT32_MAX);
    CConfig c;
    c[kT1] = 1e9; // a double into a count saturates
    EXPECT_EQ(c.Get(kT1), 65535);
}

TEST_F(PinnedPlan, InitLeavesTypeZeroDefaults)
{
    EXPECT_EQ(plan.Get(kInstrumentType), 0);
    EXPECT_EQ(plan.Get(kFrequency), 2000000.0);
    EXPECT_EQ(plan.Get(kProfileInterval), 600);
    EXPECT_EQ(plan.Get(kDuration), 30.0);
    EXPECT_EQ(plan.Get(kBatteryCapacity), 50.0);
    EXPECT_EQ(plan.Get(kVersion), 122);
    EXPECT_EQ(plan.Get(kUseAdvanced), 0);
    EXPECT_EQ(plan.Get(kUseHardware), 0);
    EXPECT_EQ(plan.GetName(), "");
    EXPECT_EQ(plan.GetComment(), "");
    // 2026-03-14 12:00 local as an OLE date
    EXPECT_DOUBLE_EQ(plan.Get(kStartTime), 46095.5);
    // Type 0 counts at 2 MHz: 75 cm pulses, 35 cm blanking, 10 m ping interval.
    EXPECT_EQ(plan.Get(kT1), 125);
    // This count spans pulse and blanking together: (75 + 35) cm / 2.2888 cm = 48.06, rounded up
    // to 49.
    EXPECT_EQ(plan.Get(kT2), 49);
    EXPECT_EQ(plan.Get(kT3), 32);
    // 10 m / 0.0228881836 m = 436.9, rounded up to 437.
    EXPECT_EQ(plan.Get(kT4), 437);
    EXPECT_EQ(plan.Get(kT5), 512);
    EXPECT_EQ(plan.Get(kPings), 1);
    EXPECT_EQ(plan.Get(kLoad), 4);
}

TEST_F(PinnedPlan, DefaultsOfEveryType)
{
    // Here frequency is what the caller asks for and expectFrequency is what the plan keeps. Types
    // 0, 1 and 6 replace the requested 1 MHz with 2, 6 and 10 MHz. For type 3 the frequency also
    // selects the cells: 40 at 400 kHz, 20 at 1 MHz.
    struct Case {
        int type;
        double frequency;
        double expectFrequency, duration, capacity;
        int cells, interval, beams;
    };
    const Case cases[] = {
        {0, 1e6, 2000000, 30, 50, 1, 600, 3},     {1, 1e6, 6000000, 1, 50, 1, 600, 3},
        {2, 1e6, 1000000, 30, 50, 20, 600, 3},    {3, 400000, 400000, 30, 540, 40, 900, 3},
        {3, 1e6, 1000000, 30, 540, 20, 600, 3},   {4, 1e6, 1000000, 30, 50, 3, 300, 3},
        {5, 190000, 190000, 30, 540, 30, 600, 3}, {5, 400000, 400000, 30, 540, 40, 600, 3},
        {6, 1e6, 10000000, 1, 50, 1, 600, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // One plan runs through all cases without a reset, so SetDefaults has to overwrite
        // whatever the previous type left behind.
        plan.SetDefaults(c.frequency, 3, c.type, 0);
        EXPECT_EQ(plan.Get(kInstrumentType), c.type);
        EXPECT_EQ(plan.Get(kFrequency), c.expectFrequency);
        EXPECT_EQ(plan.Get(kDuration), c.duration);
        EXPECT_EQ(plan.Get(kBatteryCapacity), c.capacity);
        EXPECT_EQ(plan.Get(kCells), c.cells);
        EXPECT_EQ(plan.Get(kProfileInterval), c.interval);
        EXPECT_EQ(plan.Get(kBeams), c.beams);
        EXPECT_EQ(plan.Get(kVersion), 122);
        // A zero count or interval used as a divisor would surface in these derived figures as an
        // infinity or NaN.
        for (auto f : {kUtilization, kMemory, kPrecisionH, kPrecisionV, kEnergy, kPower})
            EXPECT_TRUE(std::isfinite(plan.Get(f))) << f.offset;
    }
}

TEST_F(PinnedPlan, BeamCountHasAFloor)
{
    plan.SetDefaults(1e6, 2, kTypeProfiler, 0);
    // Two beams are raised to 3, while the number asked for stays readable in its own field.
    EXPECT_EQ(plan.Get(kBeams), 3);
    EXPECT_EQ(plan.Get(kRequestedBeams), 2);
    // The flag goes in before SetDefaults, which settles the beam count; with it set, 2 beams stay
    // 2.
    plan.Set(kSecondGenFormat, 1);
    plan.SetDefaults(1e6, 2, kTypeProfiler, 0);
    EXPECT_EQ(plan.Get(kBeams), 2);
}

TEST_F(PinnedPlan, ChecksumCoversTheFirst1727Words)
{
    plan.UpdateChecksum();
    const auto& image = plan.GetImage();
    // The sum starts from this constant and adds 3454 / 2 = 1727 little-endian words. It cannot
    // overflow 32 bits, and the cast below drops the carries.
    uint32_t sum = 0xB58C;
    for (size_t i = 0; i < 3454; i += 2)
        sum += image[i] | (image[i + 1] << 8);
    EXPECT_EQ(plan.Get(kChecksum), static_cast<uint16_t>(sum));
    EXPECT_TRUE(plan.IsChecksumValid());

    CConfig::Image changed = image;
    changed[3460] ^= 0xFF; // outside the sum
    CConfig copy;
    // SetImage has to take the stored checksum as it is; recomputing it here would hide the damage
    // made below.
    copy.SetImage(changed);
    EXPECT_TRUE(copy.IsChecksumValid());
    // Byte 100 lies inside the sum and is the low half of its word, so this flip shifts the sum by
    // exactly 1.
    changed[100] ^= 0x01;
    copy.SetImage(changed);
    EXPECT_FALSE(copy.IsChecksumValid());
}

TEST_F(PinnedPlan, SavedImageReadsBackByteForByte)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 1);
    plan.SetName("MOOR12345");
    plan.SetComment("north mooring");
    plan.Set(kTag, kRecordTag);
    plan.UpdateChecksum();
    const CConfig::Image saved = plan.GetImage();
    CConfig loaded;
    loaded.SetImage(saved);
    EXPECT_EQ(loaded.GetImage(), saved);
    // Nine characters went in and six are kept.
    EXPECT_EQ(loaded.GetName(), "MOOR12");
    EXPECT_EQ(loaded.GetComment(), "north mooring");
    // A copy leaves its own tag alone.
    CConfig other;
    other = loaded;
    EXPECT_EQ(other.Get(kTag), 0u);
    // The comparison starts behind the four tag bytes, the part that assignment leaves out but
    // SetImage copies.
    EXPECT_TRUE(std::equal(saved.begin() + 4, saved.end(), other.GetImage().begin() + 4));
}
