// RROHRZELLE, the sparse system of one iteration of a ring-pipe time step:
// one energy balance per cell (raw numbering) with its heat capacity, the
// conduction links, fixed-temperature neighbours and the circulation down
// the injection column, through the U-turn and up the return column.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// Heat capacity of an active cell, J/K, at the start-of-step and current
/// temperatures (the mean of both); j is ignored for outer cells.
double cell_heat_capacity(State& state, RingPipeArrays& a, int j, int i, int k);

/// No cap on the inflow of the closed water loop.
inline constexpr double kNoInflowCap = std::numeric_limits<double>::quiet_NaN();

/// Fills A, IA, B and X0 (rows by raw cell number, 1-based storage) for a
/// step of length DT; ISTATUS -3 closes the water loop: the water leaving the
/// return column re-enters the injection column at the same iterate (an
/// entry of the system, not a value of the previous iteration) with the
/// waste heat QABW0 added, or, with a finite `inflow_cap`, enters at that
/// temperature, the head adding only what the water takes up to it.
void RROHRZELLE(State& state, RingPipeArrays& a, double DT, int ISTATUS,
                double inflow_cap = kNoInflowCap);

/// Mean top temperature of the return column's fluid cells in `T` (the
/// central pipe, or the mean over the ring pipes), °C.
double return_top_temperature(const EWSCOMR& r, const std::vector<double>& T);

/// The heat, W, that the head of the closed loop adds to the water at the
/// temperatures TAUS: QABW0, or with a finite `inflow_cap` the inflow's
/// heat at the cap less the outflow's, as the system of RROHRZELLE holds them.
double loop_head_heat(State& state, RingPipeArrays& a, double inflow_cap);

}  // namespace calvex::ringpipe
