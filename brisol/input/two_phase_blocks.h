// The two-phase blocks of name.rho: gas (or oil) cell codes, initial gas
// pressure, initial water saturation, the relative-permeability file and the
// rock-type domains, with the evaporation switch of the coupled step.
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Reads the isw, pg, sw, rp and dom blocks of name.rho (open on its unit)
/// for a phase model other than liquid-only. `ibound` holds the liquid codes
/// and, behind them, the gas codes it fills; blocks the file lacks get their
/// defaults, each with its "DATA NOT EXISTING" message, and one pause for all.
void IPINS2PHASE(State& state, std::string_view rhoname, std::span<double> pgas,
                 std::span<double> swat, std::span<int> ibound, double hnoflo,
                 std::span<int> rpdom, std::span<double> zcentre, std::span<double> thickness);

}  // namespace brisol
