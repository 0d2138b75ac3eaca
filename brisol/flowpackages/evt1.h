// EVT1, the evapotranspiration package: allocation (option and cell-by-cell unit)
// and the arrays of a stress period: SURF (FELD091), EVTR (FELD110), EXDP
// (FELD109) and the layer index IEVT (IAREA2).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads the option NEVTOP (1 top layer, 2 one specified
/// cell per column, 3 highest active cell per column) and IEVTCB and lists
/// them; any other option stops the run with its message.
void EVT1ALLOC(State& state, int& NEVTOP, int IN, int IOUT, int& IEVTCB);

/// The evapotranspiration step of a stress period on unit IUNIT(5): at the end
/// of the file everything stays; otherwise the four flags, then SURF, EVTR
/// (times the cell area when read), EXDP and, for option 2, IEVT, each read or
/// reused; options 1 and 3 set IEVT to the top or the highest active layer.
void evapotranspiration_stress_step(State& state);

}  // namespace brisol
