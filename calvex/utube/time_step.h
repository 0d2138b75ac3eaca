// Feldout: one time step of technology u, probe and ground solved together.
// The head conditions are set, the outer iterations update the probe,
// assemble, compact and solve the ground field until the largest change is
// within the accuracy bound (with the inlet-temperature control of the water
// circuit), a repeated pass without probe update follows a failed one, the
// film and flood-point checks may repeat the step, and the end of the step
// updates the surface cells and the freezing state.
#pragma once

#include <array>
#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/step_results.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

/// The step's place in the run and the values of its period.
struct TimeStep {
    int KPER = 1;              ///< stress period
    int JSTEP = 1;             ///< time step within the period
    int ISTEP = 1;             ///< time step of the run (index into TSTEP)
    double DT = 0.0;           ///< step length, s
    double period_flow = 0.0;  ///< refrigerant mass flow of the period, kg/s
    int NTAGSCHRITT = 0;       ///< steps counted in the current day
    int phases = 1;            ///< e: phases per day
    int steps_per_phase = 1;   ///< d: time steps per phase
    std::string plant = "  ";  ///< plant letters
    ResultState* results = nullptr;  ///< interval sums cleared at a phase start
};

/// The start of a time step's first solve of n unknowns (pattern stamp
/// `pattern`, rows of `stride` values in c): notes x, the solution as the
/// solve finds it, and puts in x the start that missed the last first
/// solution least: x itself, or for a cycle of `cycles[i]` steps the first
/// solution that cycle ago moved by what x changed since. A pattern stamp
/// of 0 names no pattern: x stays.
void take_cycle_start(CycleStart& c, std::span<double> x, int n, long pattern, int stride,
                      const std::array<int, CycleStart::kLags - 1>& cycles);

/// Notes x, the solution the first solve left (`solved`: it solved the
/// system), and how far each start weighed missed it.
void note_first_solution(CycleStart& c, std::span<const double> x, int n, long pattern,
                         int stride, bool solved);

/// Notes that the current step has no solution in c.
void skip_cycle_step(CycleStart& c);

/// Computes one time step; `iteration` shows the outer iteration reached,
/// NPHSCHRITT counts the steps of the current phase. ENERGSUM of the run
/// collects the energy of the surface cells.
void Feldout(State& state, UTubeRun& run, UTubeArrays& a, const TimeStep& s, int& iteration,
             int& NPHSCHRITT);

}  // namespace calvex
