// The check that a run carries numbers only: a pressure, saturation,
// concentration, temperature or budget value that has become NaN or
// Infinity during a time step stops the run (exit status 1) with a message
// naming the quantity, the cell or budget term, the step and where the check
// met it, before any result file receives the value.
#pragma once

#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Looks at the liquid pressures, with a gas phase the gas pressures, in
/// two-phase jobs the saturations and, when the job transports, the mobile
/// (and immobile) concentrations and temperatures of every cell. `where`
/// says what the run was about to do ("before the observation output").
void check_finite_state(State& state, std::string_view where);

/// Looks at the rates and cumulative masses of the fluid budget table of the
/// time step before it is written.
void check_finite_budget(State& state);

}  // namespace brisol
