// The fluid columns of technology r for one iteration: liquid properties,
// velocity, Reynolds number, friction, the pressure walk down the return
// column and up the injection column, Nusselt number and heat transfer
// coefficient of every fluid layer.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// Darcy friction factor: 0 for Re <= 0, 64/Re below 2300, Blasius from 2300.
double friction_factor(double Re);

/// Mean Nusselt number of a tube of length L and diameter D: laminar up to
/// Re 2000, turbulent (Gnielinski's short forms) above 2600, blended between.
double nusselt_number(double Re, double Pr, double D, double L);

/// Updates elements 3 to 6, 9, 10 and 18 to 23 of the fluid column records
/// of the return column r.IKOLM and the injection column r.IKOLP from the
/// start-of-step temperatures of their cells (each cell keeps its own; the
/// U-turn hands on the rate and the current bottom temperature only).
void WUEFLUIDR(State& state, RingPipeArrays& a);

}  // namespace calvex::ringpipe
