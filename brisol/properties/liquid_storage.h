// Storage of a liquid cell: its saturated thickness at a pressure (inline: the
// flow rows and face sections call it per cell) and the storage terms of its
// row, shared by the flow rows and the fluid budget.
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
LiquidStorage liquid_storage(double S1, double S2, double rho0, double delc, double delr,
                             double rho, double rho_old, double drho_dp, double dz, double p_old,
                             double btw, double dt);

}  // namespace brisol
