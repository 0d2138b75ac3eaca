// TOPOW, the grid coefficients of one iteration of a ring-pipe time step:
// conduction links of the ring region and the outer region from the current
// temperatures (frozen or unfrozen ground), the fluid columns, the equation
// numbering and the assembly of the sparse system.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_assembly.h"

namespace calvex::ringpipe {

/// The pipe term of a ring-pipe cell (j, IRROHR, k), K/W: ground between the
/// cell's share and the pipe, pipe wall and fluid film.
double pipe_term(const EWSCOMR& r, RingPipeArrays& a, int j, int k);

/// The links of every cell in W/K (0: no link) from the iterate TAUSIT.
void ring_pipe_links(const EWSCOMR& r, RingPipeArrays& a);

/// One iteration's coefficients: links and fluid columns (kept from iteration
/// max(ITMAXR - 5, 2) + 1 on while AKT > 0; AKT counts the updates), the
/// numbering and the sparse system of the step of length DT.
/// `inflow_cap` as for RROHRZELLE.
void TOPOW(State& state, RingPipeArrays& a, double DT, int IT, int& AKT, int ISTATUS,
           double inflow_cap = kNoInflowCap);

}  // namespace calvex::ringpipe
