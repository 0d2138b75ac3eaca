// BOHRGEOM: the borehole layout of a technology-u probe (type code, probe
// columns, radii, roles, pipe materials, head records) and the radial-vertical
// ground grid with its initial state.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

inline constexpr int REQUEST_PROBE_ONLY = 34;  ///< second call: renew the probe columns only

/// Lays out the probe from the fluid, the plant letters (lower-cased, z/r/g
/// turned into e) and the radii of the job, calls MATDIA, and (unless
/// `request` is 34) builds the grid: face radii, layers down to three probe
/// lengths, initial temperatures, cell types, rock and backfill data, the
/// temperature range and the iteration presets. IPERART(1) is the head code
/// of the first period. A probe type without a layout (0, -5) is refused.
void BOHRGEOM(State& state, JobValues& job, UTubeArrays& a, int request);

}  // namespace calvex
