// The head conditions of a time step: what enters the probe at its head
// (refrigerant flow, circulation and inlet temperature of the water circuit),
// the rest and operating phases of the daily pattern in the monthly mode, and
// the circulation control of the water circuit with its reports.
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/step_results.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// The step's position in the time regime and the values of the period.
struct HeadStep {
    int KPER = 1;              ///< stress period
    double period_flow = 0.0;  ///< refrigerant mass flow of the period, kg/s
    int NTAGSCHRITT = 0;       ///< steps counted in the current day
    int phases = 1;            ///< e: phases per day
    int steps_per_phase = 1;   ///< d: time steps per phase
    double time = 0.0;         ///< end of the step, s (reports in days)
    std::string plant = "  ";  ///< plant letters
    std::span<const double> FLUESSTAB;  ///< liquid property table (densities of the reports)
    ResultState* results = nullptr;     ///< interval sums of the per-step results (none: nothing to clear)
};

/// Sets the head records of the step and returns its head code c.
/// NPHSCHRITT counts the steps of the current phase (monthly mode).
int head_conditions(State& state, UTubeArrays& a, const HeadStep& s, int& NPHSCHRITT);

/// The interval sums at a phase start of the monthly mode: the sums of every
/// step always, the gated sums with the circulation rate when `gated` holds.
void clear_interval_sums(ResultState& r, bool gated);

/// The refrigerant head records with the flow MKM; the columns of a water
/// circuit (|KREISTYP| >= 5) get `code` on IAUS (with `copy_head_code` the
/// head code of IAUS instead) and +-`water` as their flows.
void refrigerant_head_records(EWSCOM& e, UTubeArrays& a, const std::string& plant, int code,
                              double water, bool copy_head_code);

/// The circulation control of the water circuit (head codes -4 and -2) for
/// the head code c; reports on the console and in <job>.err.
void circulation_control(State& state, UTubeArrays& a, std::span<const double> FLUESSTAB,
                         int c, double time);

}  // namespace calvex
