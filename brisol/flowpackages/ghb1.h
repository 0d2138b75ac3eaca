// GHB1, the general-head boundary package: allocation (maximum number of cells).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXBND and the cell-by-cell flag IGHBCB, lists them
/// and sets the current boundary count NBOUND to 0.
void GHB1ALLOC(State& state, int& NBOUND, int& MXBND, int IN, int IOUT, int& IGHBCB);

}  // namespace brisol
