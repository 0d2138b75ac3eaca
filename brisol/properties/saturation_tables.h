// Relative permeabilities and capillary pressure of the rock-type domains,
// interpolated over the liquid saturation in the rows of SATTAB, and the
// start-up check and repair of the domain field and the tables.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Liquid relative permeability (0 to 1) of domain d at liquid saturation S.
double krl(const State& st, const PropertyTables& pt, int d, double S);

/// Gas (or oil) relative permeability (0 to 1) of domain |d| at liquid saturation S.
double krg(const State& st, const PropertyTables& pt, int d, double S);

/// Capillary pressure (Pa) of domain |d| at liquid saturation S; with the
/// limit flag set it stays at least 1 Pa below the pressure P (Pa).
double pcapsw(const State& st, const PropertyTables& pt, int limit, double P, int d, double S);

/// Capillary pressure (bar) of domain d at S as the table gives it (no scaling).
double table_pc(const SATTAB& t, int d, double S);

/// dPc/dS (Pa per unit saturation) of domain d at S; 0 outside [SWRES, SWGAS].
double dpcapds(const State& st, const PropertyTables& pt, int d, double S);

/// Checks the domain field (two slices of NCELL codes) against the tables at
/// start-up: clamps the codes to the domains read, fills missing table
/// entries, repairs flat capillary curves, switches capillary pressure off
/// when no used domain has any, and counts NCAPCELL. `IBOUND` holds the
/// liquid and the gas codes (two slices); the second argument is not read.
void RPDOMCHECK(State& st, PropertyTables& pt, std::span<int> RPDOM, std::span<const double> unused,
                std::span<const int> IBOUND);

}  // namespace brisol
