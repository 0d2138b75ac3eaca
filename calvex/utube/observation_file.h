// OBSAUS, the observation file <job>.obs of technology u: the temperature of
// up to 20 cells of the ground grid and the heat flow the surface cells pass
// to the ground below, one line per output step after three header lines.
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

inline constexpr int UNIT_OBSERVATION_FILE = 9601;

/// Mode 0 creates the file (the restart file name with ".obs" at LJOB) and
/// writes the header lines; any other mode adds the line of the step at
/// `time` (days). The observation table holds the column and layer of each
/// point. Nothing is done when the job has no observation points.
void OBSAUS(State& state, int mode, std::span<const double> TEMP, double time,
            std::string_view restart_file, std::span<const double> R, std::span<const double> ZKO);

}  // namespace calvex
