// Rows of the two-phase water equation (FLOWROWLIQ), of the gas equation
// (FLOWROWGAS) and the upwinded face saturation (FACEUPWIND). Rows balance
// kg/s with pressures in Pa and the step length in seconds; list rates and
// conductances are per model time unit and enter divided by SECPERUNIT.
#pragma once

#include <span>

#include "brisol/flowsolution/flow_system.h"

namespace brisol {

/// Face value of V between cell (i, j, k) and its neighbour in the direction
/// whose index is negated (row: next row, column: next column, layer: layer
/// below; none negated: the cell's own value). The upstream cell by the phase
/// potential gives the value, moved toward the downstream one by min(r, (1 +
/// r) / 4, 1) (the monotonised central limiter), r the ratio of V's change into
/// the upstream cell to its change across the face (0 when the upstream cell
/// holds an extreme, at the grid edge, beside an
/// inactive cell behind or a fixed cell downstream); the pure-upstream switch
/// UPWIND2PH skips the limiter. `codes` are the phase's cell codes, rhof the
/// face density.
void FACEUPWIND(const State& st, double& result, int i, int j, int k, std::span<const int> codes,
                std::span<const double> P, std::span<const double> V, std::span<const double> DELC,
                std::span<const double> DELR, std::span<const double> DZ, std::span<const double> Z,
                double rhof);

/// Water rows 1..NCELL of the two-phase models, seven slots each: the six
/// neighbours in storage order and the coupling to the cell's saturation
/// unknown; faces carry the cells' krl limited over the upstream cell (at
/// the grid edge or beside an inactive cell over the fluid that wells inject
/// there, when they inject one phase only), boundaries are corrected by the
/// capillary pressure and weighted by krl.
void FLOWROWLIQ(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a);

/// Gas rows; block 0 for the gas model (rows 1..NCELL, six slots, the
/// storage of gas-filled pores), 1 for the two-phase models (rows NCELL + m, seven slots: the
/// saturation coupling, or for a suppressed cell the coefficient of its water
/// pressure) with the second set of neighbour lists and face blocks.
void FLOWROWGAS(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, int block);

}  // namespace brisol
