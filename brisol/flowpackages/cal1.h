// CAL1, the calibration point package: allocation (number of calibration points)
// and the reading of the points at the first stress period.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads NCAL and two further integers (kept, not used),
/// lists NCAL and sets the calibration switch CALON to 1.
void CAL1ALLOC(State& state, int& NCAL, int IN, int IOUT, int& NCAL2, int& NCAL3, int& CALON);

/// While the calibration switch is set: lists and stores the NCALPT points
/// (layer, row, column) of unit IUNIT(22) in CALLIST; then clears the switch,
/// so the points are read at the first stress period only.
void calibration_points_step(State& state);

}  // namespace brisol
