// The pipe and backfill materials of a probe: the material dialog MATDIA of
// the borehole layout, and WAERMEKAP, which folds pore water or pore ice into
// the specific heat of every cell (technology r uses it too).
#pragma once

#include <array>
#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Shows the three materials in use (M[0] central or evaporator pipe, M[1]
/// other pipes, M[2] backfill), lets the user accept them (a), pick others
/// (m) or type new values (s), records the choice in <job>.err and rewrites
/// the material block of <job>.dia. Numbers outside 1..10 are asked again.
void MATDIA(State& state, std::array<int, 3>& M);

/// Specific heat of the saturated material per kilogram: for a porosity phi
/// in (0, 1], CGW := (CGW ROG (1 - phi) + 4190000 phi) / ROG and CGF likewise
/// with ice (1930000 J/(m3 K)) and ROF. Cells with phi outside (0, 1] or a
/// density of 0 or below keep their values.
void WAERMEKAP(std::span<double> CGW, std::span<double> CGF, std::span<const double> POR,
               std::span<const double> ROG, std::span<const double> ROF);

}  // namespace calvex
