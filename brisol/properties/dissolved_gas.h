// Partitioning of carbon dioxide between the gas phase (or the vaporable
// liquid component) and the liquid of every active cell (GASLOES).
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Brings every active cell (transport code 1 or more) to solubility
/// equilibrium: dissolves carbon dioxide from the gas phase (or the vaporable
/// liquid) up to the solubility, or releases the surplus of an oversaturated
/// liquid. Updates the concentrations C and CIMM (carbon dioxide), the
/// vaporable and gas concentrations and the liquid saturation SW in place.
/// The per-cell arrays have NCELL values (C, CIMM and CT N_comptot slices);
/// CT's temperature slice gives the temperature of the table lookups.
void GASLOES(const State& st, PropertyTables& pt, std::span<double> C, std::span<double> SW,
             std::span<const double> DELR, std::span<const double> DELC,
             std::span<const double> THICK, std::span<const double> PORO,
             std::span<const double> PORIMM, std::span<double> CIMM,
             std::span<const double> PLIQ, std::span<const double> PGAS,
             std::span<const int> ICODE, std::span<const int> IDOM, std::span<const double> CT);

/// Solubility of carbon dioxide in the liquid (mass fraction, at most 0.08)
/// at the liquid pressure Pb (bar), the temperature T (°C) and the salinity
/// `salinity` (mass fraction of the other dissolved components), from SOLCOEF.
double co2_solubility(const PropertyTables& pt, double Pb, double T, double salinity);

}  // namespace brisol
