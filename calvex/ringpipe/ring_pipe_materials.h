// MATDIAR, the material dialog of technology r: the user accepts or changes
// the materials of central pipe, ring pipes and backfill, and the choice is
// written as the material block at the end of the job file <job>.dia.
#pragma once

#include "calvex/model/calvex_records.h"

namespace calvex::ringpipe {

/// Shows the three materials (numbers 1..10), asks for a, m or s, rewrites
/// the material block of <job>.dia (reopened by name when the unit IUDIAR is
/// closed) and closes it; a conductivity of the chosen materials at or below
/// 1e-30 becomes 1e-30.
void MATDIAR(State& state, int& central, int& ring, int& backfill);

}  // namespace calvex::ringpipe
