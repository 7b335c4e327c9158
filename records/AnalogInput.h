#pragma once

#include <cstdint>
#include <string>

namespace records {

// The scaling of one analog input as the settings keep it.
struct AnalogScalingSetting {
    int32_t conversion = 0;
    std::string label;
    std::string unit = "counts";
    double sensorMin = 0.0;
    double sensorMax = 5.0;
    double unitMin = 0.0;
    double unitMax = 65535.0;
    double offset = 0.0;
};

// Two-point scaling of one analog input from counts (0-5 V over 0-65535) to
// engineering units, with an optional dissolved-oxygen conversion.
class CAnalogInput {
public:
    enum Conversion : int32_t { kNone = 0, kOxygenSaturationToMgPerL = 1 };

    virtual ~CAnalogInput() = default;

    // The count as engineering value at the given temperature (degC) and
    // salinity, plus the offset; the count itself when the two sensor
    // voltages coincide.
    double Convert(double count, double temperature, double salinity) const;

    int32_t m_conversion = kNone;
    double m_sensorMin = 0.0;
    double m_sensorMax = 5.0;
    double m_engineeringMin = 0.0;
    double m_engineeringMax = 100.0;
    double m_offset = 0.0;
};

// Oxygen solubility in ml/l of sea water at 100 % saturation (Weiss 1970).
double OxygenSolubility(double temperature, double salinity);

} // namespace records
