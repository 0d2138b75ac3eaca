// Values of the cells that take no part in the transport system (fixed head
// and fixed value): the flow-weighted mean of what flows into them from cells
// that do, so a fixed cell fed by the model carries the inflow's composition
// and a fixed cell that feeds the model keeps its value.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// SUPPFILL: fills `field` in every cell whose activity code is negative and
/// whose IBOUND is negative. Face arrays (face values fr/fc/fl and phase mass
/// flows qr/qc/ql, positive towards the higher index) hold at each cell its
/// face towards the next row, column and layer. Mode 0 takes the face values
/// of the inflow faces (liquid or gas flows as passed, whatever the quantity
/// q), mode 1 the neighbours' values of `field` and, with two phases, the sum
/// of the liquid and the gas flows gqr/gqc/gql. Neighbours count when their
/// activity code is positive. The unused arguments of the original list
/// (saturations, domains, old level, sizes, time step, gas face values) are
/// left out.
void SUPPFILL(const State& st, std::span<double> field, std::span<const double> fr,
              std::span<const double> fc, std::span<const double> fl,
              std::span<const double> qr, std::span<const double> qc,
              std::span<const double> ql, std::span<const int> ibound, int q, int mode,
              std::span<const int> code, std::span<const double> gqr,
              std::span<const double> gqc, std::span<const double> gql);

}  // namespace brisol
