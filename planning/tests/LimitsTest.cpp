/*
 * Checks the arithmetic that turns distances into timing counts and back, together with the limits
 * and index choices that depend on instrument type and frequency. The plans come from PlanOf and
 * never go through SetDefaults, so a result follows from type, frequency, the arguments and any
 * field a test sets itself. Distances are mostly whole centimetres and cell sizes metres, which
 * matters when comparing the two directions.
 */
#include "planning/Config.h"

#include <gtest/gtest.h>

using namespace planning;

namespace {
CConfig PlanOf(int type, double frequency)
{
    CConfig c;
    c.Set(kInstrumentType, type);
    c.Set(kFrequency, frequency);
    return c;
}
} // namespace

TEST(LimitsTest, DistancesToCounts)
{
    // Distances are in centimetres. At 1 MHz a T1 count is 750 / 62500 = 0.012 m, so 110.338 cm is
    // 91.9 counts and becomes 92; for T2 it is 48.2 counts and becomes 49.
    struct Case {
        int type;
        double f, cm;
        int t1, t2, t3, t4;
    };
    // Worked by hand: one T1 count is 750 / (f x 0.0625) m, one T2/T4 count 0.02288818359375 m.
    const Case cases[] = {
        {2, 2000000, 0.61, 2, 1, 1, 1}, // ceil at and above 410 kHz
        {2, 400000, 0.61, 0, 0, 1, 1},  // round below
        {2, 1000000, 110.338, 92, 49, 24, 49}, {2, 1000000, 0, 0, 0, 0, 0},      {5, 190000, 100, 44, 44, 5, 44},
        {1, 6000000, 1, 5, 1, 7, 1},           {6, 10000000, 1, 34, 14, 14, 14},
    };
    for (const Case& c : cases) {
        // Type and frequency share one number; the frequencies stay below 1e8, so the two parts do
        // not mix.
        SCOPED_TRACE(c.type * 1e8 + c.f);
        const CConfig p = PlanOf(c.type, c.f);
        EXPECT_EQ(p.T1FromDistance(c.cm), c.t1);
        EXPECT_EQ(p.T2FromDistance(c.cm), c.t2);
        EXPECT_EQ(p.T3FromDistance(c.cm), c.t3);
        EXPECT_EQ(p.T4FromDistance(c.cm), c.t4);
    }
    // Negative distances never wrap into huge counts.
    EXPECT_EQ(PlanOf(2, 1e6).T1FromDistance(-50), 0);
}

TEST(LimitsTest, CountsToDistances)
{
    const CConfig p = PlanOf(2, 1000000);
    EXPECT_EQ(p.T1Distance(92), 110);            // floor(92 x 100 x 0.012)
    // The count runs from the start of the pulse, so the pulse length of 110 cm is taken off:
    // 155.6 - 110 = 45.6.
    EXPECT_EQ(p.BlankingFromCounts(92, 68), 45); // floor(6800 x 0.0228881836 - 110)
    EXPECT_EQ(p.RangeFromCounts(24), 114);       // floor(0.0478125 x 2400)
    EXPECT_EQ(p.T4Distance(1355), 3101);
    EXPECT_EQ(p.T1Distance(0), 0);
    EXPECT_DOUBLE_EQ(p.CellSizeFromCounts(5908), 1.1); // 0.0478125 x 5908 / 256 = 1.1034
    // The unrounded size is needed to get 5908 back; the rounded 1.1 gives 5890 by the same
    // formula.
    EXPECT_EQ(p.CellSizeToCounts(1.10338), 5908);
    EXPECT_DOUBLE_EQ(PlanOf(1, 6000000).T1Distance(2), 0.4);
    EXPECT_DOUBLE_EQ(PlanOf(6, 10000000).RangeFromCounts(7), 0.52);
}

TEST(LimitsTest, LimitsAndChoices)
{
    EXPECT_EQ(PlanOf(3, 400000).MaxAverageInterval(120), 90);
    // The argument limits the result too: 45 lies below the 90 allowed for this head and is
    // returned as it is.
    EXPECT_EQ(PlanOf(3, 400000).MaxAverageInterval(45), 45);
    EXPECT_EQ(PlanOf(5, 190000).MaxAverageInterval(600), 100);
    EXPECT_EQ(PlanOf(2, 1e6).MaxAverageInterval(600), 60);
    EXPECT_DOUBLE_EQ(PlanOf(2, 1e6).MinBlanking(), 44);
    EXPECT_DOUBLE_EQ(PlanOf(2, 2e6).MinBlanking(), 22);
    EXPECT_DOUBLE_EQ(PlanOf(0, 2e6).MinBlanking(), 35);
    EXPECT_NEAR(PlanOf(2, 1e6).DefaultCellSize(), 1.10338, 1e-9);
    EXPECT_EQ(PlanOf(2, 1e6).CompassRate(0, 600), 1);
    EXPECT_EQ(PlanOf(3, 1e6).CompassRate(0, 600), 600);
    EXPECT_EQ(PlanOf(2, 1e6).CompassRate(1, 600), 2);
    EXPECT_EQ(PlanOf(2, 1e6).DefaultSalinity(1, 0), 0);
    EXPECT_EQ(PlanOf(2, 1e6).DefaultSalinity(0, 0), 35);
    EXPECT_STREQ(CConfig::PowerLevelName(7), "LOW");
    EXPECT_STREQ(CConfig::PowerLevelName(1), "HIGH -");

    CConfig p = PlanOf(3, 1e6);
    // Choice 5 is the custom one. It gives 512 until a custom count is set, and that count
    // afterwards.
    EXPECT_EQ(p.WaveSamplesByChoice(5), 512);
    p.Set(kCustomWaveSamples, 1500);
    EXPECT_EQ(p.WaveSamplesByChoice(5), 1500);
    EXPECT_EQ(CConfig::ChoiceOfWaveSamples(2400), 4);
    // 1500 matches no fixed choice and maps to the custom index, whereas 0 maps to index 0.
    EXPECT_EQ(CConfig::ChoiceOfWaveSamples(1500), 5);
    EXPECT_EQ(CConfig::ChoiceOfWaveSamples(0), 0);
    EXPECT_EQ(CConfig::GetRateDivisor(6), 64);
    // The divisor drops back to 1 here instead of going on to 128.
    EXPECT_EQ(CConfig::GetRateDivisor(7), 1);
    EXPECT_EQ(PlanOf(1, 6e6).RangeIndexFromLag(130), 4);
    EXPECT_EQ(PlanOf(6, 1e7).RangeIndexFromLag(140), 3);
    EXPECT_EQ(PlanOf(1, 6e6).AnalogScaleWord(0, 0), 4793); // 33554432 / 7000
    // The scale word was cut to a whole number, so going back gives about 7000.7 and not 7000; the
    // lookup has to tolerate that.
    EXPECT_EQ(PlanOf(1, 6e6).AnalogRangeFromScale(4793, 0), 0);
    EXPECT_EQ(CConfig::VelocimeterLoad(0, 0), 100); // no division by a zero count
}

TEST(LimitsTest, HeadVariantCellSizes)
{
    // All cases use the same 5908 counts, which the plain 1 MHz form turns into 1.1 m.
    struct Case {
        int type;
        double f;
        double metres;
    };
    // 5908 / 256 = 23.078125 counts; the head variant keeps 0.1 mm.
    const Case cases[] = {
        {2, 1000000, 0.3116}, // 5908 / 6.144e9 x 324000 = 0.31155
        {2, 2000000, 0.1558}, // x 162000
        {5, 400000, 2.0943},  // the long-range form: 23.078125 x 0.09075 = 2.09434
        {5, 190000, 5.1248},  // 23.078125 x 0.2220625
        {4, 1000000, 1.1},    // the single-beam form has no head variant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1e8 + c.f);
        CConfig p = PlanOf(c.type, c.f);
        // The flag is set directly and nothing is recalculated afterwards, because a recalculation
        // would clear it.
        p.Set(kHeadVariant, 1);
        // The tight tolerance also checks the rounding: an unrounded 0.31155 would miss 0.3116.
        EXPECT_NEAR(p.CellSizeFromCounts(5908), c.metres, 1e-9);
    }
}
