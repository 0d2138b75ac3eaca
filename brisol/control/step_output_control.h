// Output-control flags of a time step (OCDEFAULT): the budgets are printed
// after every step; head, drawdown and cell-by-cell output never run.
#pragma once

#include <span>

namespace brisol {

/// Sets the output-control unit, HDFLAG and CBCFLAG to 0 and BUDFLAG to 1
/// when the convergence indicator is 0 or the step is the last of its period.
/// The output-flag array, the layer count and the listing unit are not used.
void OCDEFAULT(int& nsteps, int& stepno, int& convflag, std::span<int> outflags, int& nlay,
               int& budflag, int& cbcflag, int& hdflag, int& ocunit, int& iout);

}  // namespace brisol
