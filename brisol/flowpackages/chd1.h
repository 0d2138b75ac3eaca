// CHD1, the time-variant specified-head package: allocation (maximum number
// of constant-head cells per stress period).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Reads MXCHD, then writes the banner and the size line and sets NCHDS to 0.
/// An empty or unreadable file gives the warning pair on the console and the
/// listing and sets the unit IN (element 20 of IUNIT) to 0: the package is off
/// for the run.
void CHD1ALLOC(State& state, int& NCHDS, int& MXCHD, int& IN, int IOUT);

}  // namespace brisol
