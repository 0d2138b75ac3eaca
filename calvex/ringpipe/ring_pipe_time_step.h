// FeldoutR, one time step of technology r: the operating state of the water
// loop, the iteration of the temperature field with the injection-temperature
// control, the reports, the phase-change bookkeeping and the end copies.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Warning text when the sparse solver ended without convergence or broke down.
inline constexpr const char* kSolverWarning =
    "(1X,'WARNUNG in Feldout: Gleichungslöser ohne Konvergenz, It.-solver=',I5,', Stress=',I3,"
    "', Schritt=',I4)";

/// The time step loop.DT of period loop.KPER; run.loop.IT and .ISTATUS are
/// its results. Scratch comes from the driver's arrays only.
void FeldoutR(State& state, RingPipeRun& run);

/// Clears the daily sums of the step results and their counts NTAG1 and
/// NTAG3 (monthly mode, first step of a day of operation).
void clear_daily_sums(EWSCOMR& r);

/// Steps 4 to 6 of the step on the assembled raw system: compaction to the
/// N active cells, row clean-up (merged, descending columns), correction
/// form and solve; returns ITER of the solver.
int solve_step_system(State& state, RingPipeArrays& a);

}  // namespace calvex::ringpipe
