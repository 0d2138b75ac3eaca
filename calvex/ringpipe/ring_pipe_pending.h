// The routines of technology r that the program does not hold yet: each
// stops the run, naming itself.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_driver.h"

namespace calvex::ringpipe {

void OUTPUT1R(State& state, RingPipeRun& run);     ///< the per-step results

}  // namespace calvex::ringpipe
