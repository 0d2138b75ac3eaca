// Suppression of saturation unknowns where the initial saturation and the
// dominating phase leave nothing to solve (SATSUPPRESS).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Marks the two-phase cells whose saturation is not solved; not built yet:
/// it stops the run naming itself.
void SATSUPPRESS(State& state);

}  // namespace brisol
