// Refrigerant properties of the direct-evaporator probe: the entry STOFFA
// (ammonia from its p-T grids, propane, ethane and CO2 through STOFFAPEC) and
// the interpolation INTPOL20 in tables of 20-row temperature blocks.
//
// Property index j: 3 density, 4 enthalpy, 5 specific heat, 6 thermal
// conductivity, 7 dynamic viscosity; phase iphase 0 liquid, 1 vapour.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Property j of the selected refrigerant at (T, p). A p that is not a number
/// is set to 1e8 and a T that is not a number to 500 in the caller's
/// variables; out-of-range values are reported to <job>.err and limited.
double STOFFA(State& state, int j, double& T, double& p, std::span<const double> tab, int iphase);

/// Property j for propane, ethane (tables and built-in correlations) or CO2
/// (its block table), at T and p as STOFFA has limited them.
double STOFFAPEC(State& state, int j, double T, double p, std::span<const double> tab, int iphase);

/// The CO2 branch of STOFFAPEC: T limited to -50..100, p to 6e5..1.01e7.
double STOFFACo2(State& state, int j, double T, double p, std::span<const double> tab, int iphase);

/// y receives property j of phase iphase at (T, p) in a block table of nrow
/// rows and ncol columns starting at `block`: blocks of 20 rising pressures,
/// one temperature per block; offset k places the temperature in column k+1
/// and the pressure in column k+2. Outside the blocks, or outside a block's
/// pressures, the nearest block or row answers.
void INTPOL20(double T, double p, std::span<const double> block, int nrow, int ncol, double& y,
              int iphase, int j, int k);

}  // namespace calvex
