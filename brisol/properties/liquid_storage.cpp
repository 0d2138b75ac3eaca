// The storage terms of a liquid cell: water-table storage below a saturated
// fraction of 0.95 of the old level, blended linearly into elastic storage up
// to full saturation.
#include "brisol/properties/liquid_storage.h"

#include <algorithm>

namespace brisol {

namespace {

constexpr double G = 9.8100004196167;              // single-precision 9.81
constexpr double WS_TABLE = 0.949999988079071;     // single-precision 0.95
constexpr double WS_BLEND = 0.050000011920928955;  // 1 - WS_TABLE in single precision

double saturated_fraction(double b, double dz) {
    return dz > 0.0 ? std::clamp(b / dz, 0.0, 1.0) : 0.0;
}

}  // namespace

LiquidStorage liquid_storage(double S1, double S2, double rho0, double delc, double delr,
                             double rho, double rho_old, double drho_dp, double dz, double p_old,
                             double btw, double dt) {
    LiquidStorage s;
    const double b = liquid_saturated_thickness(dz, p_old, rho_old);
    s.ws = saturated_fraction(b, dz);
    const double table = S2 / (G * dt);
    if (s.ws <= WS_TABLE) {
        s.diag = -table;
        s.rhs = -table * p_old;
        return s;
    }
    s.w = (s.ws - WS_TABLE) / WS_BLEND;
    const double E = S1 / (rho0 * G * delc * delr) * (rho + rho_old) / 2.0 + drho_dp;
    s.diag = -btw * S2 * s.w * E / dt - (1.0 - s.w) * table;
    s.rhs = -p_old * S2 * b * s.w * E / dt - (1.0 - s.w) * p_old * table;
    return s;
}

}  // namespace brisol
