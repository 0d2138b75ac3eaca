// SIMULR, the driver of technology r (a ring of single pipes around a central
// pipe with water circulation): the job set-up, the stress periods with their
// time steps, and the end of the run. The bookkeeping of the loops lives in
// routines of their own, which run without the numerical core.
#pragma once

#include <span>
#include <string>

#include "calvex/jobinput/additional_input_arrays.h"
#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Runs a technology-r job; LPFAD and LJOB locate the bare job name and its
/// end in state.job_name, `count` records before the marker are handed over.
void SIMULR(State& state, int LPFAD, int LJOB, int count, std::span<const std::string> records);

/// The presets of the record and the property directory before the input.
void preset_ring_pipe(State& state, int LPFAD, int LJOB);

/// The print-stop question: an empty answer counts as 0; an answer that is
/// no integer asks again; a value not above `after` or above nstress gives
/// nstress.
int print_stop_question(int nstress, int after);

/// Opens the result tables (LJOBR grows by 4 first, so every later name
/// carries the fluid suffix) and prints the memory demand.
void open_result_files(State& state, RingPipeRun& run);

/// The view of the driver's arrays that LESINPR writes.
AdditionalInputArrays additional_input_view(State& state, RingPipeRun& run);

/// Before the first period: counters, month index, inlet limit, TKOPF.
void before_first_period(State& state, RingPipeRun& run);

/// Period start, steps 1 to 11, for loop.KPER.
void start_period(State& state, RingPipeRun& run);

/// The stress periods with their time steps and the end of the run.
void run_periods(State& state, RingPipeRun& run);

/// Step bookkeeping before the time step (day counter, NSCHRZ, NZSCHR).
void begin_step(State& state, RingPipeRun& run);

/// The reporting filter of a step of length DT.
bool step_is_reported(const EWSCOMR& r, double DT, int ITZEIT);

/// Stops the run (exit status 1) when a ground or ring temperature, a fluid
/// column value, the injection temperature TINJ or the ground power QGEOR
/// after the solve of the step is NaN or Infinity.
void check_step_field(State& state, RingPipeRun& run);

/// Step bookkeeping after the step's output (time, day counter, cycle).
void end_step(State& state, RingPipeRun& run);

/// Period end, step 1: the heat-pump warning.
void heat_pump_warning(State& state, RingPipeRun& run);

/// Period end: when a cap on the closed loop's inflow cut the period's waste
/// heat, the warning with the bound and the share cut (console and error
/// file, counted in NWARNR).
void waste_heat_warning(State& state, RingPipeRun& run);

/// Period end, steps 5 and 6: the cycle entry and the air-temperature month.
void advance_cycle_and_month(State& state, RingPipeRun& run);

/// The end of the run: closes <job>_h2o_alle.res, <job>.err and the probe
/// file, points to the error file after warnings, frees the arrays.
void end_ring_pipe_run(State& state, RingPipeRun& run);

}  // namespace calvex::ringpipe
