// The reaction step that ends a coupled time step when PHREEQC coupling is
// on: the cell states go to PHREEQC, its results come back, a failed run
// keeps the transported state; runs are counted and paused on request.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// One PHREEQC run over the PHREEQC cells for a step of `dt` model time
/// units (nothing when PHREEQCSW is 'n' or there are no PHREEQC cells).
/// Success copies the returned PHREEQC values into their saved block; a
/// failed run or an ion balance above 10 IONLIMIT restores them from it.
void reaction_step(State& state, double dt);

}  // namespace brisol
