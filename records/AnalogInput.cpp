/*
 * Scales a raw count to engineering units along a line through two sensor points and, if selected,
 * turns oxygen saturation into a concentration by way of the solubility.
 */
#include "records/AnalogInput.h"

#include <cmath>

namespace records {

namespace {
constexpr double kCountsPerVolt = 65535.0 / 5.0;
constexpr double kKelvin = 273.16;
constexpr double kMgPerMlOxygen = 1.4276;
} // namespace

double OxygenSolubility(double temperature, double salinity)
{
    const double t = temperature + kKelvin;
    const double h = t / 100.0;
    return std::exp(-173.4292 + 24963.39 / t + 143.3483 * std::log(h) - 21.8492 * h +
                    salinity * (-0.033096 + 0.014259 * h - 0.0017 * h * h));
}

double CAnalogInput::Convert(double count, double temperature, double salinity) const
{
    const double d1 = m_sensorMin * kCountsPerVolt;
    const double d2 = m_sensorMax * kCountsPerVolt;
    // Equal sensor voltages would divide by zero, so the count goes back as it is, without the
    // offset.
    if (std::fabs(d2 - d1) < 1e-10)
        return count;
    // With 0 to 5 V mapped to 0 to 100, the count 32767.5 gives 50.
    double value = (m_engineeringMax - m_engineeringMin) / (d2 - d1) * (count - d1) + m_engineeringMin;
    if (m_conversion == kOxygenSaturationToMgPerL) {
        // At or below this limit the solubility formula would take the logarithm of zero or a
        // negative number.
        if (temperature + kKelvin <= 0.0)
            value = 0.0;
        else
            value = value / 100.0 * OxygenSolubility(temperature, salinity) * kMgPerMlOxygen;
    }
    // The offset is added after the oxygen conversion, so it is in the final unit.
    return value + m_offset;
}

} // namespace records
