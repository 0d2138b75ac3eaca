// RROHRZELLE, the sparse system of one iteration of a ring-pipe time step:
// one energy balance per cell (raw numbering) with its heat capacity, the
// conduction links, fixed-temperature neighbours and the circulation down
// the injection column, through the U-turn and up the return column.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// U-turn positions of the centre row in the lowest fluid layer.
int u_turn_positions(const EWSCOMR& r);

/// Heat capacity of an active cell, J/K, at the start-of-step and current
/// temperatures (the mean of both); j is ignored for outer cells.
double cell_heat_capacity(State& state, RingPipeArrays& a, int j, int i, int k);

/// Fills A, IA, B and X0 (rows by raw cell number, 1-based storage) for a
/// step of length DT; ISTATUS -3 closes the water loop.
void RROHRZELLE(State& state, RingPipeArrays& a, double DT, int ISTATUS);

}  // namespace calvex::ringpipe
