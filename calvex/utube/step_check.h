// The NaN and Infinity checks of technology u's step loop: the ground field,
// the probe columns and the inlet values after the solve of a step, and the
// probe file's heat sums before the period's block is written.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// Stops the run (exit status 1) when a ground temperature, a probe-column
/// value, the inlet temperature TEIN or the heat flow QIST of step JSTEP of
/// period KPER is NaN or Infinity.
void check_step_field(State& state, const UTubeArrays& a, int KPER, int JSTEP);

/// Stops the run when a heat sum of the probe file of period KPER (after its
/// last step JSTEP) is NaN or Infinity.
void check_period_sums(State& state, const UTubeArrays& a, int KPER, int JSTEP);

}  // namespace calvex
