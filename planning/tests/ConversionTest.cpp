/*
 * Carries plans into the word blocks of a CQzConf and back, and checks single words where the two
 * forms differ in range or precision. ImageOf prepares hardware and head blocks first, ToQzConf
 * then fills the user block, and FromQzConf rebuilds a plan from all of it. A second way in is
 * FromZT4QMHeader, which takes a 66-byte record and fills both the image and the plan. The
 * fixture's plan keeps its state within a test, so later steps often build on earlier ones, and
 * plans read back usually start as copies of it.
 */
#include "planning/Config.h"

#include "instrument/DataStructure.h"
#include "instrument/QzConf.h"
#include "planning/tests/PlanFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace planning;
using instrument::CQzConf;

namespace {

// An image with the hardware and head blocks of an instrument of `type`.
CQzConf ImageOf(int type, int frequencyKHz, int beams = 3)
{
    struct Serials {
        const char* hardware;
        const char* head;
    };
    // The rows are in type order and type is used as the index, so callers must pass 0 to 6.
    static constexpr Serials kSerials[] = {{"QBD1001", "AAK100"}, {"QSV1002", "VEL100"}, {"QZN1003", "PRO100"},
                                           {"QRW1004", "WAV100"}, {"QBD1005", "SBM100"}, {"QKP1006", "LRP100"},
                                           {"QDN1007", "LAB100"}};
    CQzConf q;
    auto& hw = q.Hardware();
    // Block start as in the other records: sync byte, block id 5, then the length in 16-bit words.
    hw[0] = 0xA5;
    hw[1] = 0x05;
    hw[2] = 24;
    std::memcpy(&hw[4], kSerials[type].hardware, 7);
    std::memcpy(&hw[42], "3.50", 4);
    // Sealing follows the last write to the hardware bytes; a later edit of the block needs
    // sealing again.
    q.SealHardwareBlock();
    q.SetInstrumentType(type);
    q.MakeDefaultHeadConfig(kSerials[type].head, frequencyKHz, beams);
    // Detection runs last, once serial numbers and head configuration are in place. The round trip
    // test asserts that it arrives at the type passed in.
    q.DetectInstrumentType();
    return q;
}

struct Conversion : PlanFixture {};

} // namespace

TEST_F(Conversion, RoundTripsForEveryType)
{
    struct Case {
        int type, kHz;
    };
    const Case cases[] = {{0, 2000}, {1, 6000}, {2, 1000}, {2, 400}, {3, 600}, {4, 1000}, {5, 400}, {6, 10000}};
    for (const Case& c : cases) {
        // Type and frequency share one number, so type 2 at 400 kHz is traced as 200400.
        SCOPED_TRACE(c.type * 100000 + c.kHz);
        CConfig sent = plan;
        sent.SetDefaults(c.kHz * 1000.0, 3, c.type, 0);
        CQzConf q = ImageOf(c.type, c.kHz);
        // With the wrong type the conversions below would take other branches, so the test stops
        // here instead of piling up misleading failures.
        ASSERT_EQ(q.GetInstrumentType(), c.type);
        sent.ToQzConf(q);
        EXPECT_TRUE(instrument::IsConfigBlock(q.User().data(), q.User().size(), 0, true));

        // The reading plan starts from the fixture's type 0 defaults and not from sent, so values
        // that match for another type must have come out of the image.
        CConfig read = plan;
        EXPECT_EQ(read.FromQzConf(q, 0), 0);
        EXPECT_EQ(read.Get(kInstrumentType), c.type);
        EXPECT_EQ(read.Get(kFrequency), c.kHz * 1000.0);
        EXPECT_EQ(read.Get(kUseAdvanced), 1);
        // This field follows the second argument of FromQzConf: 0 here, 1 in the edge case test
        // below.
        EXPECT_EQ(read.Get(kUseHardware), 0);
        for (auto f : {kT1, kT2, kT3, kT4, kT5, kPings, kProfileInterval, kAverageInterval, kCompassRate})
            EXPECT_EQ(read.Get(f), sent.Get(f)) << f.offset;
        EXPECT_EQ(read.Get(kBeams), sent.Get(kBeams));
        EXPECT_EQ(read.Get(kDuration), sent.Get(kDuration));
        EXPECT_EQ(read.Get(kCoordinates), sent.Get(kCoordinates));
        EXPECT_EQ(read.Get(kPowerLevel), sent.Get(kPowerLevel));
        // Single beam is left out because its cell count in the plan is not written to the image.
        // Types 0, 1 and 6 read back as one cell.
        if (c.type != kTypeSingleBeam) {
            EXPECT_EQ(read.Get(kCells), c.type == 0 || c.type == 1 || c.type == 6 ? 1 : sent.Get(kCells));
        }
        if (c.type >= 2 && c.type <= 5) {
            EXPECT_NEAR(read.Get(kCellSize), sent.Get(kCellSize), 0.01);
        }

        // The plan read back writes the same user block again, but for the cell size, which the
        // plan keeps to 0.01 m (type 4 takes it from the receive count, floored, so it shrinks a
        // little on every trip).
        CQzConf again = ImageOf(c.type, c.kHz);
        read.ToQzConf(again);
        // The loop leaves out the four header bytes and the closing checksum word, which would
        // differ as soon as the cell size in word 36 does.
        for (size_t at = 4; at < instrument::kUserConfigSize - 2; at += 2) {
            if (at == 36)
                continue;
            EXPECT_EQ(again.GetUserWord(at), q.GetUserWord(at)) << "user word " << at;
        }
        // Word 36 is compared as a distance. One step of 0.01 m may be lost, two for type 4, and
        // the extra 0.0001 keeps floating-point noise from failing an exact step.
        EXPECT_NEAR(read.CellSizeFromCounts(again.GetUserWord(36)), read.CellSizeFromCounts(q.GetUserWord(36)),
                    c.type == kTypeSingleBeam ? 0.0201 : 0.0101);
    }
}

TEST_F(Conversion, EdgeCasesOfTheWords)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    CQzConf q = ImageOf(2, 200);
    plan.ToQzConf(q);
    plan.FromQzConf(q, 1);
    EXPECT_EQ(plan.Get(kFrequency), 190000.0);
    // The 200 kHz head comes out as 190 in the image too, so the conversions do not treat the
    // image as read-only.
    EXPECT_EQ(q.GetHeadWord(6), 190);
    EXPECT_EQ(plan.Get(kUseHardware), 1);

    // A zero duration word is not taken literally; the plan gets the default of 30 instead.
    q.SetUserWord(374, 0);
    plan.FromQzConf(q, 0);
    EXPECT_EQ(plan.Get(kDuration), 30.0);
    plan.Set(kDuration, 2.9);
    plan.ToQzConf(q);
    // The fraction is cut off, since rounding would turn 2.9 into 3.
    EXPECT_EQ(q.GetUserWord(374), 2);

    struct Level {
        int level, bits, readBack;
    };
    // The level goes out unchanged in the top two bits of word 20, but the way back keeps only 1.
    // Level 3 is written as binary 11 and reads back as 0.
    const Level levels[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 0}, {3, 3, 0}};
    for (const Level& l : levels) {
        SCOPED_TRACE(l.level);
        plan.SetDefaults(1e6, 3, kTypeProfiler, 1);
        plan.Set(kZCellPower, l.level);
        CQzConf z = ImageOf(2, 1000);
        plan.ToQzConf(z);
        EXPECT_EQ(z.GetUserWord(20) >> 14, l.bits);
        // The copy still holds the level just written, so a 0 read back for level 2 or 3 proves
        // that FromQzConf replaced it.
        CConfig read = plan;
        read.FromQzConf(z, 1);
        EXPECT_EQ(read.Get(kZCellPower), l.readBack);
    }
}

// Checks the advanced words of a velocimeter, then the inverted bit of the lab type. The default
// range index 4 uses the wide constant, so word 436 is 1.44e13 / (130 x 24000000) = 4615.4, cut to
// 4615.
TEST_F(Conversion, VelocimeterWords)
{
    plan.SetDefaults(6e6, 3, kTypeVelocimeter, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kUseHardware, 1);
    // A zero second lag has no usable ratio, and the three words derived from it must then be 0.
    plan.Set(kLag2, uint16_t{0});
    plan.Set(kVelOption1162, 0);
    plan.Set(kVelOption1166, 1);
    CQzConf q = ImageOf(1, 6000);
    plan.ToQzConf(q);
    for (size_t offset : {442, 444, 446})
        EXPECT_EQ(q.GetUserWord(offset), 0) << offset;
    EXPECT_FALSE(q.GetUserBit(20, 8));
    EXPECT_FALSE(q.GetUserBit(20, 9));
    EXPECT_TRUE(q.GetUserBit(20, 7));
    EXPECT_EQ(q.GetUserDword(438), 0x40008000u);
    // 436 = round(1.44e12 / (130 x 24000000)) for the default range index 4 (wide: 1.44e13)
    EXPECT_EQ(q.GetUserWord(436), 4615);
    CConfig read = plan;
    read.FromQzConf(q, 0);
    // The copy went in with 1, so the read actively resets this option; it does not survive the
    // round trip.
    EXPECT_EQ(read.Get(kVelOption1166), 0);
    EXPECT_EQ(read.Get(kVelocityRange), 4);

    plan.SetDefaults(1e7, 3, kTypeLabVelocimeter, 0);
    plan.Set(kLab1950, 0);
    CQzConf lab = ImageOf(6, 10000);
    plan.ToQzConf(lab);
    // The bit has the opposite sense of the field: a 0 in the plan sets it.
    EXPECT_TRUE(lab.GetUserBit(58, 12));
    read.FromQzConf(lab, 0);
    EXPECT_EQ(read.Get(kLab1950), 0);
}

TEST_F(Conversion, DistanceMeasurementAndSingleBeamCells)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    plan.Set(kDistanceMeasurement, 1);
    // Set stores just the one field, so figures that depend on it are brought up to date before
    // the conversion.
    plan.Recalculate();
    CQzConf q = ImageOf(2, 1000);
    plan.ToQzConf(q);
    // The plan asked for 3 beams; distance measurement makes the beam word 4.
    EXPECT_EQ(q.GetUserWord(18), 4);
    EXPECT_EQ(q.GetUserWord(448), 50); // quality threshold below 1010 kHz
    EXPECT_EQ(q.GetUserWord(450), 1);
    // The coefficients are signed and need GetUserShort; as a plain word -92 would read 65444.
    const int16_t filter[12] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(q.GetUserShort(486 + 2 * i), filter[i]) << i;
    EXPECT_TRUE(q.GetUserBit(68, 8));

    plan.SetDefaults(1e6, 3, kTypeSingleBeam, 0);
    plan.Set(kCells, int16_t{9});
    CQzConf single = ImageOf(4, 1000);
    // The reference comes from an identical image that has seen nothing but SetDefaults(4), so the
    // test needs no fixed number and shows that the 9 cells set above are ignored.
    const uint16_t defaultCells = [] {
        CQzConf d = ImageOf(4, 1000);
        d.SetDefaults(4);
        return d.GetUserWord(34);
    }();
    plan.ToQzConf(single);
    EXPECT_EQ(single.GetUserWord(34), defaultCells);
}

TEST_F(Conversion, SecondGenerationHeader)
{
    // The length byte counts words: 33 x 2 = 66 bytes, the last word being a checksum over the 32
    // before it.
    uint8_t r[66] = {0xA5, 0xB0, 33, 0};
    instrument::WriteU16(r + 4, 1000);
    std::memcpy(r + 6, "HQA123456789", 12);
    // Sixteen distinct values make it visible which matrix element lands in which head word.
    for (int i = 0; i < 16; ++i)
        instrument::WriteU16(r + 18 + 2 * i, static_cast<uint16_t>(100 + i));
    const uint16_t words[] = {0, 600, 60, 3, 20, 400, 1000}; // coordinates .. cell size (mm, vertical)
    for (size_t i = 0; i < 7; ++i)
        instrument::WriteU16(r + 50 + 2 * i, words[i]);
    instrument::WriteU16(r + 64, instrument::CalcChecksum(r, 32));

    struct Case {
        int beams;
        int headBeams;
        bool sixteenWords;
    };
    // One and two beams still get a three-beam head but keep all sixteen matrix words. Just the
    // true three-beam record is packed down to nine.
    const Case cases[] = {{1, 3, true}, {2, 3, true}, {3, 3, false}, {4, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beams);
        instrument::WriteU16(r + 56, static_cast<uint16_t>(c.beams));
        // The beam count at byte 56 is part of the sum, so the record is summed again after each
        // change.
        instrument::WriteU16(r + 64, instrument::CalcChecksum(r, 32));
        CQzConf q;
        ASSERT_EQ(plan.FromZT4QMHeader(r, q, 1), 1);
        EXPECT_EQ(q.GetInstrumentType(), kTypeProfiler);
        EXPECT_EQ(q.GetHardwareSerial().substr(0, 5), "ZT4QP");
        EXPECT_EQ(q.GetNumberOfBeams(), c.headBeams);
        EXPECT_TRUE(instrument::IsConfigBlock(q.Head().data(), q.Head().size(), 4, true));
        EXPECT_TRUE(instrument::IsConfigBlock(q.Hardware().data(), q.Hardware().size(), 5, true));
        if (c.sixteenWords) {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(q.GetHeadWord(30 + 2 * i), 100 + i);
        } else {
            // The 3 x 3 part of a 4 x 4 matrix stored in rows: the fourth value of each row (103,
            // 107, 111) and the whole last row are dropped.
            const int expected[] = {100, 101, 102, 104, 105, 106, 108, 109, 110};
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(q.GetHeadWord(30 + 2 * i), expected[i]);
        }
        EXPECT_EQ(plan.Get(kFrequency), 1e6);
        EXPECT_EQ(plan.Get(kProfileInterval), 600);
        EXPECT_EQ(plan.Get(kCells), 20);
        // The record holds vertical millimetres and the plan holds lengths along a beam tilted by
        // 25 degrees: 1 m / cos 25 = 1.1034 m. Likewise the blanking of 400 mm becomes 40 / 0.9063
        // = 44.14 cm.
        EXPECT_NEAR(plan.Get(kCellSize), 1.0 / std::cos(25 / 57.29577951308232), 0.0001);
        EXPECT_NEAR(plan.Get(kBlanking), 40.0 / std::cos(25 / 57.29577951308232), 0.01);
        EXPECT_EQ(q.GetUserWord(38), 600);
        EXPECT_EQ(q.GetUserWord(34), 20);
    }

    // Refusals leave everything as it was.
    const CConfig::Image before = plan.GetImage();
    const CQzConf untouched = ImageOf(2, 1000);
    uint8_t bad[66];
    std::memcpy(bad, r, 66);
    bad[64] ^= 1;
    CQzConf q = untouched;
    EXPECT_EQ(plan.FromZT4QMHeader(bad, q, 1), 0);
    EXPECT_EQ(q.User(), untouched.User());
    EXPECT_EQ(plan.GetImage(), before);
    EXPECT_EQ(plan.FromZT4QMHeader(bad, q, 0), 1); // checksum not asked for
    // Sync byte, block id and length are checked even when the checksum is not.
    for (size_t at : {0, 1, 2}) {
        std::memcpy(bad, r, 66);
        bad[at] ^= 0x10;
        // The accepted call above has already rewritten q, so each refusal is tried on a new copy.
        CQzConf other = untouched;
        EXPECT_EQ(plan.FromZT4QMHeader(bad, other, 0), 0) << at;
        EXPECT_EQ(other.Hardware(), untouched.Hardware());
    }
}

TEST_F(Conversion, GarbageImagesGiveFinitePlans)
{
    // Whatever an instrument or a damaged file holds, reading it must not overflow a count or
    // leave an infinity in the figures (the sanitizer build checks the conversions too).
    Scrambler scrambler(12345);
    // The fixed seed makes a failing round repeatable.
    const auto next = [&] { return scrambler.Next(); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        CQzConf q = ImageOf(round % 7, 1000);
        for (size_t at = 4; at < instrument::kUserConfigSize - 2; at += 2)
            q.SetUserWord(at, next());
        // Zero is forced in about a quarter of the rounds, since chance alone would seldom produce
        // it and the count formulas divide by the frequency.
        q.SetHeadWord(6, next() % 4 == 0 ? 0 : next() % 3000);
        q.SetHeadWord(220, next() % 6);
        CConfig read = plan;
        read.FromQzConf(q, round % 2);
        for (auto f : {kUtilization, kEnergy, kPower, kMemory, kPrecisionH, kPrecisionV, kZPrecision})
            EXPECT_TRUE(std::isfinite(read.Get(f))) << f.offset;
        // The plan made from garbage is written to a clean image, which must still end up as a
        // well-formed user block.
        CQzConf back = ImageOf(round % 7, 1000);
        read.ToQzConf(back);
        EXPECT_TRUE(instrument::IsConfigBlock(back.User().data(), back.User().size(), 0, true));
    }
}

TEST_F(Conversion, LongRangeScheduleDates)
{
    plan.SetDefaults(400000, 3, kTypeLongRange, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kScheduleStart, 46207.0); // 2026-07-04
    // A NaN date stands for no usable end; it is written as 0x99 bytes, which no day or month can
    // be.
    plan.Set(kScheduleEnd, std::nan(""));
    CQzConf q = ImageOf(5, 400);
    plan.ToQzConf(q);
    EXPECT_EQ(q.User()[426], 0x04);
    EXPECT_EQ(q.User()[427], 0x07);
    EXPECT_EQ(q.User()[430], 0x99);
    EXPECT_EQ(q.User()[431], 0x99);

    CConfig read = plan;
    // A recognisable value replaces the NaN, which would never compare equal, and shows that an
    // unreadable date leaves the field alone.
    read.Set(kScheduleEnd, 100.0);
    read.FromQzConf(q, 0);
    EXPECT_EQ(read.Get(kScheduleStart), 46207.0); // this year's 4 July
    EXPECT_EQ(read.Get(kScheduleEnd), 100.0);     // 0x99 forms no date
}

TEST_F(Conversion, HeadVariantImageReadsAsPlainProfiler)
{
    plan.SetDefaults(1e6, 3, kTypeProfiler, 0);
    CQzConf q = ImageOf(2, 1000);
    plan.ToQzConf(q);
    // These two hardware bytes mark the head variant, and the block is sealed again after the
    // change.
    q.Hardware()[30] = 0x67;
    q.Hardware()[31] = 0x67;
    q.SealHardwareBlock();
    // 6144 makes the variant formula come out even, 0.000001 x 324000 = 0.324. The plain formula
    // would give 0.0478125 x 6144 / 256 = 1.1475, so the size must be worked out before the
    // variant flag is cleared.
    q.SetUserWord(36, 6144);
    q.SetUserWord(480, 77);
    q.SetUserWord(482, 99);
    // The word holds hundredths, so 250 reads back as 2.5.
    q.SetUserWord(484, 250);
    CConfig read = plan;
    read.FromQzConf(q, 0);
    EXPECT_EQ(read.Get(kHeadVariant), 0);         // cleared by the closing recalculation
    EXPECT_DOUBLE_EQ(read.Get(kCellSize), 0.324); // 6144 / 6.144e9 x 324000 below 1010 kHz
    EXPECT_EQ(read.Get(kExtendedVelRange), 1);
    EXPECT_DOUBLE_EQ(read.Get(kVel2016), 2.5);
    EXPECT_EQ(read.Get(kLag1), 77);
}

TEST_F(Conversion, LagWordsSaturateInsteadOfWrapping)
{
    // Equal lags give a ratio of 1 (65536 does not fit a word), a first lag of 1 gives
    // 1.44e13 / 24000000 = 600000 for the wide range.
    plan.SetDefaults(6e6, 3, kTypeVelocimeter, 0);
    plan.Set(kUseAdvanced, 1);
    plan.Set(kUseHardware, 1);
    plan.Set(kVelocityRange, 5);
    plan.Set(kLag1, uint16_t{1});
    plan.Set(kLag2, uint16_t{1});
    CQzConf q = ImageOf(1, 6000);
    plan.ToQzConf(q);
    // Wrapping would leave 600000 - 9 x 65536 = 10176, a plausible but wrong word.
    EXPECT_EQ(q.GetUserWord(436), 65535);
    EXPECT_EQ(q.GetUserWord(442), 65535);
    // This word and the next are 65536 / 2 and 65536 / 4, which fit without saturating.
    EXPECT_EQ(q.GetUserWord(444), 32768);
    EXPECT_EQ(q.GetUserWord(446), 16384);
}
