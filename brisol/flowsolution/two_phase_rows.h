// Rows of the two-phase water equation and of the gas equation. Not available
// yet: both stop the run naming themselves.
#pragma once

#include "brisol/flowsolution/flow_system.h"

namespace brisol {

/// Water rows of the two-phase models (rows 1..NCELL, seven slots each).
void FLOWROWLIQ(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a);

/// Gas rows; block 0 for the gas model, 1 for the two-phase models (the
/// second set of neighbour lists and face blocks).
void FLOWROWGAS(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, int block);

}  // namespace brisol
