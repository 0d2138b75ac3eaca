// BOHRGEOMR, the borehole geometry of technology r: the waste heat of every
// stress period, the record's defaults, the radial grid of borehole, near
// and far field, the materials with their dialog, the fluid column records,
// the ground and backfill arrays, the layers and start temperatures, and the
// start flags of the outer and the ring region.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

inline constexpr int FLAG_MAT = 34;  ///< keyword flag of the "mat" block of <job>.inp
inline constexpr int FLAG_ABW = 36;  ///< keyword flag of the "abw" block of <job>.inp

/// The value a cooling period of the value mode keeps as its load once its
/// cooling is handed over as waste heat.
inline constexpr double WASTE_HEAT_PERIOD_LOAD = -1e-10;

/// Builds the grid and start state from run.job and the record; with the
/// "mat" flag of run.keywords set only the waste heat and the material part
/// run again. Needs ima >= 15 (the input refuses smaller grids).
void BOHRGEOMR(State& state, RingPipeRun& run);

}  // namespace calvex::ringpipe
