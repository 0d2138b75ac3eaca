// IVORR, the last set-up step of technology r before the stress periods:
// depths, radii and start temperatures of the additional input, the angular
// shares of pipe and ground cells, the frozen start, the restart load, the
// working copies, the geometry listing <job>.kon, the coordinate check, the
// accuracy dialog, the observation cells and the probe file ews.<n>.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

inline constexpr int FLAG_TAN = 10;  ///< start temperatures given in <job>.inp
inline constexpr int FLAG_ZKO = 11;  ///< layer depths given
inline constexpr int FLAG_RAD = 12;  ///< outer radii given
inline constexpr int UNIT_PROBE_FILE = 666;

/// Runs the steps in order on the grid of BOHRGEOMR. Too many angular cells
/// for the pipe size, impossible coordinates and depths or temperatures of
/// <job>.inp without their anchors stop the run after a message.
void IVORR(State& state, RingPipeRun& run);

/// The rings and layers the listing names: answer a (every layer, every
/// ring with fluid layers) or e (only where depths, heights or radii do not
/// join). Exposed for the listing's tests.
struct ListingSelection {
    std::vector<int> layers;
    std::vector<int> rings;
};
ListingSelection listing_selection(const EWSCOMR& r, RingPipeArrays& a, char answer);

/// The probe-file name for probe number n (1..99): "ews." and n.
std::string probe_file_name(int n);

}  // namespace calvex::ringpipe
