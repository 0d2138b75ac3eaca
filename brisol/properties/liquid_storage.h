// Storage of a liquid cell: its saturated thickness at a pressure and the
// storage terms of its row, shared by the flow rows, the face sections and
// the fluid budget (inline: they call them per cell). Water-table storage
// below a saturated fraction of 0.95 of the old level, blended linearly into
// elastic storage up to full saturation.
#pragma once

#include <algorithm>

#include "common/constants.h"

namespace brisol {

/// Saturated thickness (m) of a cell of thickness dz at pressure p (Pa) and
/// liquid density rho: the water level above mid-cell, held within the cell.
inline double liquid_saturated_thickness(double dz, double p, double rho) {
    return std::clamp(dz / 2.0 + (p - common::ATMOSPHERIC_PRESSURE) / (rho * common::GRAVITY), 0.0,
                      dz);
}

/// Storage terms of one liquid cell in row form (diagonal in kg/(s Pa), right-hand side in kg/s).
struct LiquidStorage {
    double diag = 0.0;
    double rhs = 0.0;
    double ws = 0.0;  ///< saturated fraction of the old level
    double w = 0.0;   ///< weight of the elastic storage (0 below 0.95 saturated)
};

/// Storage of one liquid cell: water-table storage S2 / g below a saturated
/// fraction of 0.95, blended into elastic storage above. S1 is a specific
/// storage (1/m) times the cell area: a confined cell stores b S1 S2 / (g A)
/// per Pa. b follows from the old level; btw is the time-weighted thickness.
/// Inline: the flow rows and the fluid budget call it per cell.
inline LiquidStorage liquid_storage(double S1, double S2, double rho0, double delc, double delr,
                                    double rho, double rho_old, double drho_dp, double dz,
                                    double p_old, double btw, double dt) {
    constexpr double G = 9.8100004196167;              // single-precision 9.81
    constexpr double WS_TABLE = 0.949999988079071;     // single-precision 0.95
    constexpr double WS_BLEND = 0.050000011920928955;  // 1 - WS_TABLE in single precision
    LiquidStorage s;
    const double b = liquid_saturated_thickness(dz, p_old, rho_old);
    s.ws = dz > 0.0 ? std::clamp(b / dz, 0.0, 1.0) : 0.0;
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
