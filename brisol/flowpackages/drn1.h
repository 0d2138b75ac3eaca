// DRN1, the drain package: allocation (maximum number of drain cells) and the
// drain list of a stress period.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXDRN and the cell-by-cell flag IDRNCB, lists them
/// and sets the current drain count NDRAIN to 0.
void DRN1ALLOC(State& state, int& NDRAIN, int& MXDRN, int IN, int IOUT, int& IDRNCB);

/// The drain step of a stress period: the list scheme on unit IUNIT(3) into
/// DRNLIST (layer, row, column, elevation, conductance; 0 in field 7), NDRAIN.
void drain_stress_step(State& state);

}  // namespace brisol
