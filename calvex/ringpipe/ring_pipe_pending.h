// The routines of technology r that the program does not hold yet: each
// stops the run, naming itself.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_driver.h"

namespace calvex::ringpipe {

void OBSAUSR(State& state, RingPipeRun& run, int mode);  ///< the observation file
void OUTPUT1R(State& state, RingPipeRun& run);     ///< the per-step results
void EWSAUSGABER(State& state, RingPipeRun& run);  ///< the period block of the probe file
void AUSGDIAR(State& state, RingPipeRun& run, int kind);  ///< the field output dialog

}  // namespace calvex::ringpipe
