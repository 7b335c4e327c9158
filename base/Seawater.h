#pragma once

// Seawater formulas shared by planning, decoding, display and the CT sensor.
namespace base {

// Speed of sound in m/s (Chen and Millero 1977) from salinity, temperature
// in degC and pressure in dbar.
double SoundSpeed(double salinity, double temperature, double pressure);

// Practical salinity (PSS-78) from conductivity in mS/cm, temperature in degC
// and pressure in dbar; NaN when an input is not finite.
double Salinity(double conductivity, double temperature, double pressure);

// Depth in m (UNESCO 1983) from pressure in dbar and latitude in degrees.
double DepthFromPressure(double pressure, double latitude);

} // namespace base
