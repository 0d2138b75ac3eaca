// Feldout: one time step of technology u, probe and ground solved together.
// The head conditions are set, the outer iterations update the probe,
// assemble, compact and solve the ground field until the largest change is
// within the accuracy bound (with the inlet-temperature control of the water
// circuit), a repeated pass without probe update follows a failed one, the
// film and flood-point checks may repeat the step, and the end of the step
// updates the surface cells and the freezing state.
#pragma once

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

/// Computes one time step; `iteration` shows the outer iteration reached,
/// NPHSCHRITT counts the steps of the current phase. ENERGSUM of the run
/// collects the energy of the surface cells.
void Feldout(State& state, UTubeRun& run, UTubeArrays& a, const TimeStep& s, int& iteration,
             int& NPHSCHRITT);

}  // namespace calvex
