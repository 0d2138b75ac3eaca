// The stress-period input of the sink and source mixing package: recharge and
// evapotranspiration concentrations and the point sinks and sources of
// specified concentration of the first component.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Reads one stress period's records of the mixing file on `unit` (nothing at
/// its end): the recharge and evapotranspiration arrays (when their switches
/// are on), the point list and, with Pelko-lakes, one further record. Point
/// concentrations go to field 6 of the matching well record, 7 of a drain, 8 of
/// a river and 7 of a head-dependent boundary record (each record receives one
/// line; a second line for a cell goes to its next record); a constant-head
/// line fixes the cell's concentration and marks it in ICBUND for the period.
/// Arguments 10 and 14 to 18 are not used.
void SSM1RP(State& state, int unit, int IOUT, int KPER, std::span<double> CRCH,
            std::span<double> CEVT, std::span<double> WELLS, std::span<double> BNDS,
            std::span<double> DRAI, std::span<double> RIVR, std::span<const double> unused10,
            std::span<int> ICBUND, std::span<double> CNEW, std::span<double> COLD,
            std::span<const double> unused14, std::span<const double> unused15,
            std::span<const double> unused16, std::span<const double> unused17,
            std::span<const double> unused18);

}  // namespace brisol
