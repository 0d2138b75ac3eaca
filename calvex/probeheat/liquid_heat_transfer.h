// The correlations of the liquid heat transfer in a probe pipe or annulus:
// the friction factor (Hagen-Poiseuille, Blasius from Re 2300), the Nusselt
// number (simplified Gnielinski forms with the annulus factor, the laminar
// developing-flow means of pipe and annulus, a linear blend from Re 2000 to
// 2600).
#pragma once

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Darcy friction factor of the liquid: 64/Re below 2300, Blasius from 2300,
/// 0 without flow.
double liquid_friction_factor(double Re);

/// Mean Nusselt number at Re and Pr for the diameter ratio d/L; in an annulus
/// (`annulus`) with the radius ratio a (inner over outer). 0 without flow.
double liquid_nusselt(double Re, double Pr, double d_over_L, bool annulus, double a);

/// The factors of liquid_nusselt that the geometry alone gives.
NusseltShape nusselt_shape(double d_over_L, bool annulus, double a);

/// liquid_nusselt with the factors of its geometry given.
double liquid_nusselt(double Re, double Pr, const NusseltShape& shape);

}  // namespace calvex
