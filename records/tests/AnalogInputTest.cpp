#include "records/AnalogInput.h"

#include <gtest/gtest.h>

using namespace records;

TEST(CAnalogInput, ScalesCountsBetweenTheTwoSensorVoltages)
{
    struct Case {
        double sensorMin, sensorMax, engMin, engMax, offset, count, expected;
    };
    const Case cases[] = {
        {0, 5, 0, 100, 0, 32767, 49.99924},
        {0, 5, 0, 100, 0, 65535, 100.0},
        {0, 5, 0, 100, 0, 0, 0.0},
        {0, 5, 0, 100, 2.5, 65535, 102.5},
        {1, 4, -10, 20, 0, 65535 / 5.0 * 2.5, 5.0}, // halfway between 1 V and 4 V
        {2, 2, 0, 100, 7, 1234, 1234.0},            // coinciding voltages: the count, no offset
    };
    for (const auto& c : cases) {
        CAnalogInput in;
        in.m_sensorMin = c.sensorMin;
        in.m_sensorMax = c.sensorMax;
        in.m_engineeringMin = c.engMin;
        in.m_engineeringMax = c.engMax;
        in.m_offset = c.offset;
        EXPECT_NEAR(in.Convert(c.count, 10.0, 35.0), c.expected, 1e-5) << c.count;
    }
}

TEST(CAnalogInput, ConvertsOxygenSaturationToMilligramsPerLitre)
{
    // Weiss' solubility at 20 degC in fresh water is close to 6.35 ml/l.
    const double c = OxygenSolubility(20.0, 0.0);
    EXPECT_NEAR(c, 6.350, 0.005);
    // Sea water holds less oxygen than fresh water.
    EXPECT_LT(OxygenSolubility(20.0, 35.0), c);

    CAnalogInput in;
    in.m_conversion = CAnalogInput::kOxygenSaturationToMgPerL;
    in.m_offset = 0.5;
    EXPECT_NEAR(in.Convert(65535, 20.0, 0.0), c * 1.4276 + 0.5, 1e-9);
    EXPECT_NEAR(in.Convert(65535, 20.0, 0.0) - 0.5, 9.066, 0.01);
    // Below absolute zero the value is 0 before the offset.
    EXPECT_DOUBLE_EQ(in.Convert(65535, -300.0, 0.0), 0.5);
}
