// Physical constants and unit factors that the programs share, with the
// values they compute with: gravity is the single-precision 9.81 widened to
// double, as the programs' REAL constant; pressures are absolute (Pa), the
// atmosphere standing at a free water surface.
#pragma once

namespace common {

/// Acceleration of gravity (m/s2): 9.81 in single precision.
inline constexpr double GRAVITY = double(9.81f);

/// Half of it (m/s2), the hydrostatic weight of a half cell: 4.905 in single precision.
inline constexpr double HALF_GRAVITY = double(4.905f);

/// Pressure of the atmosphere (Pa) at a free water surface: a head h belongs
/// to the pressure rho g (h - z) + ATMOSPHERIC_PRESSURE.
inline constexpr double ATMOSPHERIC_PRESSURE = 1.0E5;

/// Weight of a cubic metre of fresh water (N/m3) in the fresh-water heads:
/// 1000 kg/m3 times the decimal 9.81, not 1000 GRAVITY (9810.0004196...).
inline constexpr double FRESH_WATER_WEIGHT = 9810.0;

/// Pascal per bar.
inline constexpr double PA_PER_BAR = 1.0E5;

/// 0 °C in kelvin as the programs take it: 273.16, and the same held in single
/// precision where a routine's constant was a REAL.
inline constexpr double KELVIN_OFFSET = 273.16;
inline constexpr double KELVIN_OFFSET_SINGLE = double(273.16f);

/// The absolute zero (°C), below which no temperature is admitted.
inline constexpr double ABSOLUTE_ZERO_CELSIUS = -273.15;

/// Seconds per hour and per day.
inline constexpr double SECONDS_PER_HOUR = 3600.0;
inline constexpr double SECONDS_PER_DAY = 86400.0;

/// Joule per megawatt hour, the unit of the heat sums.
inline constexpr double JOULE_PER_MWH = 3.6E9;

}  // namespace common
