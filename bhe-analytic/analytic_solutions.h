// The analytical solutions of bhe-analytic: heat flow after Chekalyuk, the
// line source, Lauwerier's injection layer, and (circulating_water.h) the
// U-tube and coaxial probes.
#pragma once

#include <span>

#include "bhe-analytic/analytic_records.h"

namespace bhe {

/// The quantities every solution derives from the input record.
GroundQuantities ground_quantities(const ANAPARAM& p);

/// The exponential integral E1(x) for x > 0 (Abramowitz and Stegun 5.1.53, 5.1.56).
double EXPINT1(double x);

/// exp(y) * erfc(x), held finite where the exponent passes 100 in magnitude.
double EXPERFC(double x, double y);

/// Evaluates the chosen solution over the grids into RESULT (and FIELD2D for
/// solution l); solutions u and k also write the depth profile on UNITTEMP.
/// Solution l leaves POWER positive and the used save times negated.
void ANALOES(ANAPARAM& p, common::UnitTable& units, std::span<const double> TIME,
             std::span<const double> RADII, std::span<const double> DEPTHS,
             std::span<double> RESULT, std::span<double> FIELD2D);

}  // namespace bhe
