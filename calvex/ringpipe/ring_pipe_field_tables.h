// AUSGRZR, the text tables of the field output of technology r: a window of
// the radial-vertical grid (with scale factors for a very flat or very deep
// window) or of the ring-space records FLREC, for spreadsheet and contouring
// programs. The field output dialog opens the unit; this routine closes it.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex::ringpipe {

/// Kinds 6 and 9: rings i1..i2, layers k1..k2 of `field`; kind 9 sets the
/// radius and depth scales c and d from the window's aspect ratio (a window
/// of one layer keeps them). Kind 7: ring spaces i1..i2, record values
/// k1..k2 of FLREC (kma layers per space).
void AUSGRZR(State& state, std::span<const double> field, std::span<const double> RMITTE,
             std::span<const double> ZMITTE, int i1, int i2, int k1, int k2, int kind,
             std::span<const double> FLREC, int unit, double& c, double& d,
             std::span<const double> RAUSS);

}  // namespace calvex::ringpipe
