// The heat-pump characteristic COPKENN and the log-linear interpolation
// LOGINTPOL: stateless curves shared by technology u and technology r.
#pragma once

#include <array>

namespace calvex {

/// COP of the heat pump for the temperature lift dT (K): 1.0 for a lift of 0
/// or less (or NaN), the fixed curve above 56.67 K, else (c3 dT + c2) dT + c1;
/// floored at 1.01 (a NaN curve value passes unchanged).
double COPKENN(const std::array<double, 3>& c, double dT);

/// Log-linear interpolation between (x1, y1) and (x2, y2) at x: 0 when y1 or
/// y2 is not positive (or NaN), y2 when x1 = x2.
double LOGINTPOL(double y1, double y2, double x1, double x2, double x);

/// Usable engine heat Qm (W) of a gas or diesel drive of efficiency eta and
/// power `drive` (W), and the flow temperature it reaches from Tv (°C) for a
/// source at Ts (°C, head loss included) and delivered heat P (W): the used
/// share falls by 0.1 until the flow stays at or below 90 °C, at the latest
/// at share 0; P <= 0 adds no temperature.
struct EngineHeat {
    double Qm = 0;        ///< usable engine heat, W
    double Tvorlauf = 0;  ///< flow temperature, °C
};
EngineHeat engine_heat(double eta, double drive, double Tv, double Ts, double P);

}  // namespace calvex
