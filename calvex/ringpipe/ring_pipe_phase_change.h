// The phase-change bookkeeping at the end of a ring-pipe time step: the heat
// taken up by the surface ice cells of the top layer, and the latent-heat
// stores of ground cells that freeze (flag -999) or thaw (flag -1000).
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// Surface ice cells (top layer beyond iringmax): QEISSUM grows by the step's
/// heat in 3.6e9 J; r.QEISP and r.AEIS get the step's heat flow and area;
/// flags -8888 and 8888 switch at 100 W/m2 and at TEISMAX.
void surface_ice_cells(EWSCOMR& r, RingPipeArrays& a, double DT, double& QEISSUM);

/// Freezing and thawing of every ground cell; the ring-pipe cells (j =
/// njrohr, 2 njrohr, ... of ring NKOL) and the central pipe are left out.
void freezing_and_thawing(const EWSCOMR& r, RingPipeArrays& a, double DT);

}  // namespace calvex::ringpipe
