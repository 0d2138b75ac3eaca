// Routines of the two-phase flow solution that the coupled step calls and
// that do not exist yet: each stops the run naming itself.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Newton Jacobian of the two-phase flow system.
void jacobi(State& state);

/// Capillary pressures at the faces of the two-phase cells for the part step.
void PCAPFACE(State& state);

/// Lifts gas pressures below the minimum after a two-phase pressure solution.
void PGASMIN(State& state);

}  // namespace brisol
