// The grid geometry of the flow and transport equations, formed once at
// start-up from the block-centred flow data and the barrier list.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// With the grid of STEUERCOM (NLAY, NROW, NCOL):
/// - CRFAC (connection to the next column) starts at TRPY of the layer and
///   CCFAC (connection to the next row) at 1, both reduced by the barriers;
///   without barriers (NHFB 0) they hold one value a layer (element k for
///   layer k + 1) and the rest is left as it is (connection_factors_per_layer);
/// - TOP becomes the cell-centre elevation (top + bottom) / 2 and BOT the
///   thickness top - bottom; active cells of thickness <= 0 become inactive;
/// - YROW holds the row centres from the outer edge of the last row, XCOL the
///   column centres from the outer edge of the first column.
/// A barrier whose cells are not neighbours in a row or a column is reported;
/// after all barriers such an error stops the run. The barrier rows are stored
/// back with the smaller row and column first. NBARLAY holds the barriers per layer.
void DZCHECK(State& state, std::span<double> YROW, std::span<double> XCOL,
             std::span<const double> DELC, std::span<const double> DELR,
             std::span<const double> HY, std::span<double> CCFAC, std::span<double> CRFAC,
             std::span<const double> TRPY, std::span<double> TOP, std::span<double> BOT,
             std::span<double> BARRIERS, int NHFB, int IOUT, std::span<int> IBOUND,
             std::span<const int> NBARLAY);

}  // namespace brisol
