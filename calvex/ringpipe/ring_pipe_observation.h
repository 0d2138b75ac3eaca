// OBSAUSR, the observation file <job>_h2o.obs of technology r: up to 20
// points of the radial-vertical grid or of the angular zone (a ring pipe or
// the middle between two), with the heat flow through the upper boundary.
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Mode 0 creates the file (the name base with ".obs" at LJOBR) and writes
/// its four header records; any other mode adds the line at `time` (days).
/// `temperatures` holds TAUS and TRING behind it, as the driver keeps them.
void OBSAUSR(State& state, int mode, std::span<const double> temperatures, double time,
             std::string_view name_base, std::span<const double> RMITTE,
             std::span<const double> ZMITTE);

/// The driver's call: the restart file name as name base, the time of the
/// step ZEITV(ITZEIT) in days for mode 1.
void OBSAUSR(State& state, RingPipeRun& run, int mode);

}  // namespace calvex::ringpipe
