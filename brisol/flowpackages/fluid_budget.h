// The fluid mass budget of a time step (FLUIDBUDGET): the table of budget
// terms as rates of the step and cumulative masses with totals, net flow and
// discrepancy in the listing (a warning when the rates do not balance), one
// row per step in flowrate.dat; and the time
// summary of the step (TIMESUMMARY) in the model unit and converted.
#pragma once

#include <array>
#include <string>

#include "brisol/model/records.h"

namespace brisol {

/// Writes the budget of terms 1 to NBIL - 1 to the listing unit IOUT and
/// flowrate.dat (header once, when HEADERFLAG is 0; it becomes -1); a rate
/// discrepancy above 1 % is reported on the console and in the listing with
/// the step and the period, unless in - out is within 1e-6 of the run's mean
/// throughput (cumulative masses over TOTIM) or within 1e-9 kg/s.
void FLUIDBUDGET(State& st, int IOUT, int NBIL, const std::array<std::string, 20>& BILNAM,
                 const std::array<std::array<double, 4>, 20>& BILVAL, int KSTP, int KPER,
                 int ISTEP, double TOTIM, int& HEADERFLAG);

/// Writes the lengths of the step, the stress period and the run (and the
/// solver expense P and C when the time unit is known) to the listing unit.
void TIMESUMMARY(State& st, int KSTP, int KPER, double DELT, double PERTIM, double TOTIM,
                 int ITMUNI, int IOUT, double EXPENSEP, double EXPENSEC);

}  // namespace brisol
