// Budget-zone series: one row per call in budget_N.dat for the whole model
// (N = 0) and each budget zone N = 1..MAXBUDGET: the fluid, component and
// heat inventory of the zone, or the flows across a boundary-budget zone's
// faces. Headings are written on the first call of a run.
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"

namespace brisol {

/// Writes the rows of time `time` from the zone records BUDTAB (record z at
/// (z - 1)(12 + 3 N_comptot), the whole model after them), then clears the
/// records (a boundary-budget zone keeps its cumulative values 7 to 12).
/// `zonecode` holds the zone number of every cell, `zoneflags` the flag of
/// zone z at [z - 1]; T1, T2 the temperatures of the two time levels, KT the
/// face conduction coefficients of the cells (J/(K time unit)) in three blocks
/// of NCELL: towards the next row, column and layer (empty before the first
/// heat assembly: no boundary heat); TCODE the temperature cell codes; SWMEAN
/// the mean liquid saturation.
void ZONEBUDGET(State& state, double time, std::span<double> BUDTAB, int listunit,
                int idissgas, int unit0, std::span<const int> zonecode,
                std::span<const int> zoneflags, std::span<const std::string> names,
                std::span<const double> T1, std::span<const double> T2,
                std::span<const double> KT, std::span<const int> TCODE, double SWMEAN);

/// Boundary heat flow into the cells of zone 1 (kW): the conduction from the
/// six neighbours inside the grid with a temperature code above 0, with the
/// mean temperature of the two time levels; KT in the blocks of ZONEBUDGET.
double zone_boundary_heat(const State& state, std::span<const int> zonecode,
                          std::span<const double> T1, std::span<const double> T2,
                          std::span<const double> KT, std::span<const int> TCODE);

}  // namespace brisol
