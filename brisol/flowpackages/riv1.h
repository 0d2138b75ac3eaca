// RIV1, the river package: allocation (maximum number of river cells).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXRIVR and the cell-by-cell flag IRIVCB, lists them
/// and sets the current river count NRIVER to 0.
void RIV1ALLOC(State& state, int& MXRIVR, int& NRIVER, int IN, int IOUT, int& IRIVCB);

}  // namespace brisol
