// RIV1, the river package: allocation (maximum number of river cells) and the
// river reaches of a stress period, stored behind the lake reaches in RIVLIST.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner, reads MXRIVR and the cell-by-cell flag IRIVCB, lists them
/// and sets the current river count NRIVER to 0.
void RIV1ALLOC(State& state, int& MXRIVR, int& NRIVER, int IN, int IOUT, int& IRIVCB);

/// Reads the reaches of a stress period into positions NLAKE + 1 .. NRIVER of
/// RIVR (entries of NCOMPTOT + 7 reals: layer, row, column, stage raised to the
/// bottom, conductance, bottom; 0 in field 7). End of file: the reaches stay;
/// a negative count: reuse record; more than MXRIVR: message and stop.
void RIV1STRESS(State& state, std::span<double> RIVR, int& NRIVER, int MXRIVR, int IN, int IOUT,
                int NCOMPTOT, int NLAKE);

}  // namespace brisol
