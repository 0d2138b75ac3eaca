// The stress periods of technology u with their time steps, and the rule
// that decides which steps give the observation line and the result rows.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

/// The stress periods with their time steps, from the first period to the last.
void run_stress_periods(State& state, UTubeRun& run, UTubeArrays& a);

/// Whether time step ISTEP of length DT (s) gives the observation line and
/// the result rows: only with probe columns, never for 1e-5 s or less, and
/// not for a pause step shorter than (1 - share) 172800 s / steps per phase
/// when the plant runs above 0.999 of the day (share: BETRSTD as the time
/// regime converted it), except the run's first step.
bool step_gives_output(int NSAEUL, double DT, double share, int ISTEP, int steps_per_phase);

}  // namespace calvex
