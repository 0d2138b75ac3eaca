// Porosity change of one cell (PORCHANGE): the porosity term is multiplied by
// m and the pressures (and in two-phase models the water saturation) move so
// that the fluid mass in the cell is kept; a too-big change is warned once.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Cell c (1-based) at layer k, row i, column j (for the warning only).
/// sc2: porosity term (changed); pl/pl_prev, pg/pg_prev, sw/sw_prev: the
/// pressures (Pa) and saturation with their previous levels; sc1 the storage,
/// dx/dy the cell widths, conc the concentrations, rpdom the domains.
void PORCHANGE(State& state, int& c, int& k, int& i, int& j, std::span<double> sc2, double& m,
               std::span<double> pl, std::span<double> pl_prev, std::span<double> pg,
               std::span<double> pg_prev, std::span<double> sw, std::span<double> sw_prev,
               std::span<const double> sc1, std::span<const double> dx,
               std::span<const double> dy, std::span<double> conc, std::span<const int> rpdom);

}  // namespace brisol
