// Storage coefficient of one transported quantity per cell: the amount held
// per unit cell volume and per unit of the transported value over the liquid,
// the gas and the sorbed or rock part (for the temperature: the volumetric
// heat capacity). The mass and heat transport use it for their storage terms.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// COMPMASS: fills slice `c` of `retard` (N_comptot slices of NCELL values)
/// for every cell whose `icbund` is not 0, and the slice of the component the
/// third list links to c. `icbund` is the code slice of the quantity (the
/// temperature codes for c > N_ncomp); `theta`, `thetaim`, `sw`, `pliq`,
/// `pgas` and `rpdom` hold one value per cell (`sw` and `pgas` only read in
/// the phase models that have them), `rhob` one per layer; `conc`, `sp1`,
/// `sp2` and `transfer` N_comptot slices. `isotherm`: 1 linear, 2 Freundlich,
/// 3 Langmuir, other none.
void COMPMASS(const State& st, PropertyTables& pt, int c, std::span<const double> theta,
              std::span<const double> conc, std::span<const int> icbund, int isotherm,
              std::span<const double> sp1, std::span<const double> sp2,
              std::span<const double> sw, std::span<const double> thetaim,
              std::span<const double> pliq, std::span<const double> pgas,
              std::span<const double> rhob, std::span<const double> transfer,
              std::span<const int> rpdom, std::span<double> retard);

/// Sorption term of a liquid mass concentration x = rho_l C (kg/m3) for bulk
/// density rhob and the constants k1, k2: linear rhob k1, Freundlich
/// rhob k1 k2 x^(k2 - 1) (0 for x <= 0, where the power has no finite
/// value), Langmuir rhob k1 k2 / (1 + k2 x)^2, 0 for any other type.
double sorption_term(int isotherm, double rhob, double k1, double k2, double x);

}  // namespace brisol
