// Further property operations of the probe fluid side that the run does not
// call: the propane gas enthalpy STOFFHP with its interpolation INTPOLH in
// the (T, p, h) rows of the table hpr, and INTPOLA, a bilinear interpolation
// in a p-T table that keeps to one phase. (The CO2 lookup STOFFACo2 lives in
// the property library.)
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Enthalpy (J/kg) of propane gas at T (°C) and p (Pa) from the table hpr
/// (slot 8); a pressure of 0 or less is reported and waited on first.
double STOFFHP(State& state, double T, double p, std::span<const double> STOFFTAB);

/// y receives the enthalpy at (T, p) from a block of nrow rows of
/// (temperature, pressure, enthalpy), stored column by column: linear in p
/// on the two nearest isotherms, then linear in T. 500 when no corner is found.
void INTPOLH(double T, double p, std::span<const double> block, int nrow, int ncol, double& y);

/// y receives the property at (T, p) from a table of nrow x ncol values
/// (column by column) with the pressures in row 1 and the temperatures in
/// column 1: bilinear, or along one isotherm where the bracket crosses the
/// saturation line of the selected refrigerant (TVAMO in STOFFTAB); the
/// liquid (iphase 0) keeps to the lower, the vapour to the upper isotherm.
void INTPOLA(State& state, double T, double p, std::span<const double> table, int nrow, int ncol,
             std::span<const double> STOFFTAB, double& y, int iphase);

}  // namespace calvex
