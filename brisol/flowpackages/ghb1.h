// GHB1, the general-head boundary package: allocation (maximum number of cells)
// and the boundary list of a stress period.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXBND and the cell-by-cell flag IGHBCB, lists them
/// and sets the current boundary count NBOUND to 0.
void GHB1ALLOC(State& state, int& NBOUND, int& MXBND, int IN, int IOUT, int& IGHBCB);

/// The head-dependent boundary step of a stress period: the list scheme on
/// unit IUNIT(7) into GHBLIST (the head also in field 6 when the layer read is
/// negative) and the reference list GHBLIST2 (fields 1 to 5, 0 in field 6), NBOUND.
void head_boundary_stress_step(State& state);

}  // namespace brisol
