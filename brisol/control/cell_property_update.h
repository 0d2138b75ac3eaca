// The per-cell property update of the time-step driver (job-control value
// 99): fracture permeability with its pressure and thermal parts, porosity
// change, the freezing activity switch and the vertical conductances.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// One pass over the cells, layer by layer. K = K0 f (A + B) for fracture
/// codes below 10000 (A the pressure multiplier, B the thermal addition, both
/// stored in PERM blocks 3 and 4); code 0 stores A = 1, B = 0 and K = K0;
/// codes of 10000 and more keep K = K0.
void cell_property_update(State& state);

}  // namespace brisol
