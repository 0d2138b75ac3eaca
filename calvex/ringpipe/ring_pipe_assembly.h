// RROHRZELLE, the sparse system of one iteration of a ring-pipe time step:
// one energy balance per cell (raw numbering) with its heat capacity, the
// conduction links, fixed-temperature neighbours and the circulation down
// the injection column, through the U-turn and up the return column.
#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// Heat capacity of an active cell, J/K, at the start-of-step and current
/// temperatures (the mean of both); j is ignored for outer cells.
double cell_heat_capacity(State& state, RingPipeArrays& a, int j, int i, int k);

/// The specific heat, J/(kg K), with which the water circuit carries heat
/// in the ground solve, the inlet control and the books alike: the mean of
/// the liquid's at the inflow (value 19 of the injection column's top) and
/// at the return column's top, each limited to TINJMIN .. 1000 °C; 0
/// without both columns. One value for the whole circuit, so that the heat
/// the water carries from cell to cell is the heat each cell gives up.
double circuit_specific_heat(State& state, FlrecView flrec, std::span<const double> liquid);

/// The heat, J, that the fluid took from the borehole in a step of length
/// DT, read off the field the step's solve left in TAUS (from TAUSALT): the
/// heat conducted into the solved cells of the borehole (rings 1 .. NKOL,
/// layers 1 .. kmab) from their neighbours outside that set (the ground
/// beyond the wall, and fill cells held in phase change), less the rise of
/// their own heat (fill, pipes and fluid).
double borehole_fluid_heat(State& state, RingPipeArrays& a, double DT);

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
