// DRN1, the drain package: allocation (maximum number of drain cells).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXDRN and the cell-by-cell flag IDRNCB, lists them
/// and sets the current drain count NDRAIN to 0.
void DRN1ALLOC(State& state, int& NDRAIN, int& MXDRN, int IN, int IOUT, int& IDRNCB);

}  // namespace brisol
