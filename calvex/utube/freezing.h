// The end-of-step update of the ground cells outside the probe: the surface
// cells of the top layer switch between held and free by the heat they pass
// down, and the pore water freezes and thaws with its latent heat, the cells
// in phase change at the freezing point.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

inline constexpr int SURFACE_FREE = 8888;    ///< surface cell computed freely
inline constexpr int SURFACE_HELD = -8888;   ///< surface cell held at TEMP0 of layer 1
inline constexpr int FROZEN = 999;           ///< frozen ground cell
inline constexpr int THAWED = 1000;          ///< thawed ground cell
inline constexpr int FREEZING = -999;        ///< held at TGEFR while freezing
inline constexpr int THAWING = -1000;        ///< held at TGEFR while thawing

/// Latent heat of the pore water of cell n: pi 670e6 POR R DR DZ, J.
double latent_heat(const EWSCOM& e, const UTubeArrays& a, std::size_t n);

/// The storage term (J/K) the step's solve gave ground cell n of column i at
/// temperature T: the last assembly's own for a column linked to the probe
/// by links of its own, else the mean rule of the ground cells (the heat
/// capacity thawed above TGEFR, frozen at or below it, at T and at TALT).
double freezing_capacity(const EWSCOM& e, const UTubeArrays& a, std::size_t n, int i, double T);

/// Surface cells: QOBERFL, AOBERFL, ENERGSUM and the switch -8888 <-> 8888.
/// The sums take every face of a held cell: the face down to the ground (the
/// heat flowing down, which also decides the switch) and the faces to active
/// cells of the top layer beside it (signed, as the step's system took them).
/// Returns whether it wrote a temperature (a free cell held again).
bool surface_cells(EWSCOM& e, UTubeArrays& a, double DT, double& ENERGSUM);

/// Freezing state of every ground cell at the end of a step, its latent heat
/// and its temperature holding the heat the solve left it: a cell the solve
/// took past its layer's TGEFR with latent heat left moves that heat into the
/// latent account (at most down to -L, at most up to 0) and stays at TGEFR
/// until it is spent, the rest stays sensible heat (freezing_capacity). A
/// cell held at TGEFR (code -999 or -1000, from a restart) takes its heat
/// inflow of the step (LEITW as conductances, W/K) until it is frozen or
/// thawed. The inflows go to the second slice of EISDAT; without `every_inflow` only
/// the layers whose state they can change are formed (a layer wholly above
/// freezing keeps the slice as it was): the restart save is their only
/// other reader. Returns whether it may have changed a cell's temperature
/// or latent heat (false: TEMP, TITER and the first slice of EISDAT stay).
/// Where it did, TITER as it found it (the field its inflows read) goes to
/// `before` first, when that is not empty (NZELLEN values).
bool freezing_state(EWSCOM& e, UTubeArrays& a, double DT, bool every_inflow = true,
                    std::span<double> before = {});

}  // namespace calvex
