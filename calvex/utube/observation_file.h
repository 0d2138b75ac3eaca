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

/// The last two header lines of an observation file on unit 9601: radius
/// and depth of each point (pairs in `positions`) and the line of dashes.
void write_observation_positions(common::UnitTable& units, std::span<const double> positions);

/// One step line: time (days), surface heat flow (kW), its area (m2) and
/// the value of each point.
void write_observation_step(common::UnitTable& units, double time, double heat_flow, double area,
                            std::span<const double> values);

}  // namespace calvex
