// LAK1, the lake package: allocation (maximum number of lake cells).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes the banner and reads MXLAKE from the lake file; sets the current lake
/// count NLAKE to 0 and LAKEON to 1 when MXLAKE > 0. An empty or unreadable
/// record gives "WARNING: No LAKE cells     !" on the console and the listing
/// and sets MXLAKE and LAKEUNIT to 0 (the package is off for the run).
void LAK1ALLOC(State& state, int& MXLAKE, int& NLAKE, int& LAKEUNIT, int IOUT, int& LAKEON);

}  // namespace brisol
