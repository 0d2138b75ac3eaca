// The ground-surface heat-flux limiter of the time-step driver: the heat flux
// from a surface cell with a negative heat code into the cell below is kept
// near one unit per second by lowering the surface cell's conductivity.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// One pass over the rows and columns of layer 1 (with IHEAT > 0 and
/// GROUNDHEAT 'y'): code -777 marks limited cells, -1 cells released at the
/// first step of a period. Uses ZCENTRE, THICK, HEATCODE, the temperature
/// slice of CONC and of DIFFUS (the heat conductivity).
void surface_heat_limiter(State& state);

}  // namespace brisol
