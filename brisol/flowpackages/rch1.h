// RCH1, the recharge package: the option record at start-up, the recharge
// arrays of a stress period and the seasonal (cyclic) recharge of a time step.
// RECH holds two blocks (block 1 used by the flow rows, block 2 the base
// recharge of the period, written from the first cyclic period on: until then
// block 1 holds the base), IRCH two blocks (block 1 the layer used, block 2 the
// layer found).
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads NRCHOP (1 top layer, 2 one specified cell per
/// column, 3 highest active cell) and IRCHCB and lists them; any other option
/// stops the run with its message.
void RCH1ALLOC(State& state, int& NRCHOP, int IN, int IOUT, int& IRCHCB);

/// Seasonal recharge of a time step: twice the base recharge in the first half
/// of each 365-day year, none in the second half (the switch point moved back
/// by 0.0001 of the step). Returns the position within the year in YEARPOS.
/// DELT and TOTIM in model time units.
void RCH1CYCLIC(std::span<double> RECH, int NROW, int NCOL, std::span<const double> BASE,
                double& YEARPOS, double SECPERUNIT, double DELT, double TOTIM);

/// The recharge step of a stress period on unit IUNIT(8): the flags INRECH and
/// INIRCH (end of file: both -1), the rates times the cell area into block 1
/// of RECH and, from the first cyclic period on (ZEITCOM::rech_base_kept),
/// into block 2 (or block 1 restored from block 2), the layer index of
/// option 2 into block 1 of IRCH, the layers of option 3 into block 2
/// (copied into block 1 in the first period; option 1 sets block 1 to layer 1
/// in the first period and leaves block 2 alone).
void recharge_stress_step(State& state);

}  // namespace brisol
