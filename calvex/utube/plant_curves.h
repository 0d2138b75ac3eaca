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

}  // namespace calvex
