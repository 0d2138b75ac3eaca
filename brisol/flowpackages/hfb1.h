// HFB1, the horizontal flow barrier package: allocation (total number of
// barriers) and the barrier list, read once at start-up.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Values stored per barrier in the barrier table: IROW1, ICOL1, IROW2, ICOL2
/// and the hydraulic conductivity divided by the barrier width.
inline constexpr int BARRIER_VALUES = 5;

/// Writes the banner, reads the total number of barriers NHFB and lists it.
void HFB1ALLOC(State& state, int& NHFB, int IN, int IOUT);

/// Reads, for each layer, the number of barriers (into NBARLAY, MAXBARRIERLAYERS
/// entries) and that many barrier records (4I10,F10.0) into the next rows of
/// BARRIERS (BARRIER_VALUES x NHFB), listing each. The caption names
/// conductivity or transmissivity by the layer type in LAYCON. A barrier cell
/// outside the grid of STEUERCOM (NROW x NCOL), or more barriers than NHFB,
/// stops the run with the record echoed.
void HFB1READ(State& state, std::span<double> BARRIERS, int IN, int NLAY, int IOUT, int NHFB,
              std::span<const int> LAYCON, std::span<int> NBARLAY);

}  // namespace brisol
