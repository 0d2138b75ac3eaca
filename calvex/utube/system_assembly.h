// SYSTEMAUFBAU: the ground-field system of one outer iteration in full-grid
// row-indexed storage, one row per cell with five neighbour slots: storage
// terms, radial couplings by the probe type, vertical couplings, known
// neighbour temperatures on the right-hand side, the surface inflow and the
// heat carried by the fluid of the probe columns.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// Builds SA, IA, BVEK and XVEK from TALT, TITER, LEITW (radial slice as
/// conductances), RPAAR (after LEITW's two slices) and NACHBAR for the time
/// step dt, then adds the fluid transport of the probe columns with the mass
/// flows of SAEULE; KPER selects the month of the air-conditioning limit.
/// TITER, when given, replaces a.TITER (the repeated pass takes TALT).
void SYSTEMAUFBAU(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                  std::span<const double> FLUESSTAB, int KPER = 1,
                  std::span<const double> TITER = {});

/// SYSTEMAUFBAU followed by compact_system_residual: the same compacted
/// system in SA, IA, BVEK and XVEK. Once the compaction plan of the pattern
/// is known, the rows of plain ground cells are formed straight in their
/// compacted places and the others each on its own, put in its place by the
/// plan (a changed pattern takes the full path again). With `compare`, true when
/// the compacted system (all but SA(ngg + 1), the other solver's step
/// factor) is bit for bit the one the arrays held before; false otherwise.
/// A water probe's assembly keeps what it read (`keep_inputs`), so that the
/// next one that would read the same returns at once; without, the next one
/// compares the system it forms.
bool assemble_compacted(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                        std::span<const double> FLUESSTAB, int KPER = 1,
                        std::span<const double> TITER = {}, bool compare = true,
                        bool keep_inputs = true);

}  // namespace calvex
