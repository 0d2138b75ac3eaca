// SAVTEMPR, the temperature restart file of technology r: a little-endian
// stream of int32 and float64 values holding the period number, the ice heat
// sum, the temperatures, the cell geometry, the flags and the latent-heat
// stores of the outer grid and of the ring region.
#pragma once

#include <cstddef>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Bytes of the restart file for the grid of `r`.
std::size_t restart_file_size(const EWSCOMR& r);

/// Mode s: writes the state after `period` to run.restart_file (beside it
/// first, then moved over it); a failed write keeps the old file, names the
/// file and stops the run (status 1).
/// Mode l: loads a file of the current grid's size (any other size is
/// refused with the read-error message and a stop), widens TMINR/TMAXR by
/// the loaded temperatures, reports the stored period and sets the mode to
/// s. Any other mode does nothing.
void SAVTEMPR(State& state, RingPipeRun& run, int period, char& mode, double& QEISSUM);

}  // namespace calvex::ringpipe
