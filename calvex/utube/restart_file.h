// SAVTEMP: the temperature restart file <job>.sav of technology u, which
// saves or loads the state of the ground grid (temperatures, geometry, cell
// types, freezing state and the running energy total).
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_driver.h"

namespace calvex {

/// Letter s writes run.restart_file from the arrays, l loads it (widening
/// Tminn and Tmaxx, the letter becomes s), any other letter changes nothing.
void SAVTEMP(State& state, UTubeRun& run, UTubeArrays& arrays, char& letter);

}  // namespace calvex
