// The borehole wall of technology u: the column inside it and the ground
// column beside it across which the ground gives the probe its heat, and
// the heat the borehole itself (fill, pipes, fluid) gives up in a step.
#pragma once

#include <cstdlib>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

struct BoreholeWall {
    int inside = 0;  ///< last column inside the wall
    int ground = 0;  ///< first ground column beyond it
};

/// The wall columns by the probe type (|KREISTYP| 7 or 8: 4 and 6; 25: 3 and
/// 4; 28: 1 and 3; otherwise NSAEUL and NSAEUL + 1).
inline BoreholeWall borehole_wall(const EWSCOM& e) {
    const int type = std::abs(e.KREISTYP);
    if (type == 7 || type == 8) return {4, 6};
    if (type == 25) return {3, 4};
    if (type == 28) return {1, 3};
    return {e.NSAEUL, e.NSAEUL + 1};
}

/// The rise of the sensible heat of the borehole inside the wall (columns
/// 1 .. inside, layers 1 .. kmab) since TALT, J: for each cell the system
/// solved (ZELLTYP above 0) the storage term of the step's last assembly
/// times its change. Zero without a wall inside the grid.
double borehole_sensible_rise(const EWSCOM& e, const UTubeArrays& a);

/// What the end-of-step updates moved into the sensible heat of the
/// borehole's ground cells (columns NSAEUL + 1 .. inside, layers 1 ..
/// kmab, still cells of the field): freezing_capacity at the solved
/// temperature times the change from it, J. `layers`: the sum over layers
/// 1 .. min(layers, kmab) only, the same sum when the cells below are
/// unchanged (those add no term).
double borehole_update_rise(const EWSCOM& e, const UTubeArrays& a, int layers = 1 << 30);

/// The latent heat held by the cells inside the wall: the sum of their
/// EISDAT entries (0 or below, J).
double borehole_latent_heat(const EWSCOM& e, const UTubeArrays& a);

}  // namespace calvex
