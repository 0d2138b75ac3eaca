// SYSTEMAUFBAU: the ground-field system of one outer iteration in full-grid
// row-indexed storage, one row per cell with five neighbour slots: storage
// terms, radial couplings by the probe type, vertical couplings, known
// neighbour temperatures on the right-hand side and the surface inflow.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// Builds SA, IA, BVEK and XVEK from TALT, TITER, LEITW (radial slice as
/// conductances), RPAAR (after LEITW's two slices) and NACHBAR for the time
/// step dt. The fluid-transport pass of the probe columns is not built yet:
/// a probe column whose head record carries a fluid code stops the run.
void SYSTEMAUFBAU(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                  std::span<const double> FLUESSTAB);

}  // namespace calvex
