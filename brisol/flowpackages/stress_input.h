// STRESSINPUT, the stress-period input: at the start of every stress period
// it rescales the path-dependent dispersivity, loads a restart state once,
// keeps the period-start copies of a two-phase run, reads the period's data
// of every flow package switched on, lets the transport and heat stress input
// read their blocks and reads the period record with the first step length.
#pragma once

#include "brisol/flowpackages/stress_services.h"
#include "brisol/model/records.h"

namespace brisol {

/// One stress period (ZEITCOM::PERIODNO, advanced by the time-step driver),
/// with the restart, transport and probe-file routines taken from `services`.
void STRESSINPUT(State& state, const StressServices& services);

/// Plane 1 of ALDISP = plane 2 x min(L, r) / L, r the distance of the cell
/// centre from the period's source point (x0 against the row centres, y0
/// against the column centres); only when transport is not off and L > 0.
void path_dispersivity(State& state);

/// The period banner: "STRESS PERIOD NO." and the period in at least 3 digits.
void period_banner(State& state);

/// The period record of the basic package (PERLEN, NSTP, TSMULT), the first
/// step length and its listing; NSTP below 1 stops the run.
void period_record(State& state);

}  // namespace brisol
