// EVT1, the evapotranspiration package: allocation (option and cell-by-cell unit).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads the option NEVTOP (1 top layer, 2 one specified
/// cell per column, 3 highest active cell per column) and IEVTCB and lists
/// them; any other option stops the run with its message.
void EVT1ALLOC(State& state, int& NEVTOP, int IN, int IOUT, int& IEVTCB);

}  // namespace brisol
