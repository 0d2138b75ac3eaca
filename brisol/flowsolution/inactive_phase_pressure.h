// Pressure of the inactive phase of a two-phase cell from the capillary
// pressures of its active neighbours (PCAPFACE) and the table reader it uses
// (ROCKTABINT).
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Value of property 2 (the capillary pressure, bar) of domain d at the
/// saturation S from the domain's table rows, unscaled.
void ROCKTABINT(const PropertyTables& pt, int property, double& result, double S, int d);

/// Dominating phase 'l': a cell with a negative gas code and S < 1 gets the
/// gas pressure p_l + Pc, Pc mixed from its gas-active neighbours' capillary
/// pressures (0.8) and its own at their smallest saturation (0.2), capped by
/// its own; 'g': a cell with a negative liquid code and S > 0 gets the liquid
/// pressure p_g - Pc, every term kept 1 Pa below the gas pressure. Other
/// letters change nothing. The copies receive the same values (empty: skipped).
void PCAPFACE(State& st, PropertyTables& pt, std::span<double> PL, std::span<double> PL2,
              std::span<double> PL3, std::span<double> PL4, std::span<const int> IBOUNDL,
              std::span<double> PL6, std::span<double> PG, std::span<double> PG8,
              std::span<double> PG9, std::span<double> PG10, std::span<const double> SW,
              std::span<const int> IBOUNDG, std::span<const int> IROCK, std::span<double> PG14,
              std::span<const double> C);

}  // namespace brisol
