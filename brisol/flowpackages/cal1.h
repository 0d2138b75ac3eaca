// CAL1, the calibration point package: allocation (number of calibration points).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads NCAL and two further integers (kept, not used),
/// lists NCAL and sets the calibration switch CALON to 1.
void CAL1ALLOC(State& state, int& NCAL, int IN, int IOUT, int& NCAL2, int& NCAL3, int& CALON);

}  // namespace brisol
