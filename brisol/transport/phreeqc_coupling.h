// The PHREEQC coupling of the transport: the per-cell state handed to and
// taken from PHREEQC (PHRSTATEINI) and one PHREEQC run over the cells (PHRQRUN).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// mode 1: builds the per-cell PHREEQC input state; mode 0: takes the results
/// back into the state arrays. Not built yet: stops the run naming itself.
void PHRSTATEINI(State& state, int mode);

/// Runs PHREEQC for step length `dt` (model time units); `status` 0 success,
/// the failing cell (sign: kind of failure) or -10000000 for a large
/// ion-balance error `maxerror`. Not built yet: stops the run naming itself.
void PHRQRUN(State& state, double dt, int& status, double& maxerror);

}  // namespace brisol
