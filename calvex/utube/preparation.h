// IVOR, the preparation of a technology-u run before the time loop: grid
// completion, start fields, restart load, probe records, latent heat, film
// length, the control listing <job>.kon, the geometry check, the iteration
// settings and the accuracy dialog, the fill mass, the observation cells and
// the header of the probe coupling file. Its steps stand on their own here.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

inline constexpr int UNIT_CONTROL_LISTING = 35;  ///< <job>.kon
inline constexpr int ITMAX_LIMIT = 749;  ///< passes the evaporation history behind QPER holds

/// The layer of column 1 whose extent holds the depth -|ZINJ| (first one,
/// both edges included); 0 when none does.
int injection_layer(const EWSCOM& e, const UTubeArrays& a);

/// ITURN from the injection position: 1 for position 0; for water type 2
/// the layer that holds it. A position that no layer holds, or one on any
/// other type, gives 1 with a counted warning.
void set_injection_layer(State& state, const UTubeArrays& a);

/// The grid completion of a job read from the job file: zko, rad and tan
/// blocks of <job>.inp, and the temperature profile over a new zko block.
void complete_additional_input(State& state, UTubeRun& run, UTubeArrays& a);

/// Writes <job>.kon after the listing question; returns the answer.
char control_listing(State& state, const UTubeArrays& a);

/// DZ errors and radius overlaps: message, lists in <job>.err, pause, stop.
void geometry_check(State& state, const UTubeArrays& a);

/// Circulation mode, the water limits of ITMAX (100 below 50, at most 749),
/// ITMAXA and iprint.
void iteration_settings(State& state, UTubeRun& run, UTubeArrays& a);

/// Widens Tminn and Tmaxx by 1 K and asks for the accuracy GENAU.
void accuracy_dialog(State& state);

/// The refrigerant level layer KFILMPOT and the fill-mass check.
void fill_mass_check(State& state, UTubeRun& run, const UTubeArrays& a);

/// Turns the observation positions into column and layer indices.
void observation_indices(EWSCOM& e, const UTubeArrays& a);

/// The preparation before the time loop, its steps in their order.
void IVOR(State& state, UTubeRun& run, UTubeArrays& a);

}  // namespace calvex
