// The cell-type table's operations: the neighbour search in a layer that steps
// over bridged cells (NACHBARIN, NACHBARAUS), the neighbour tables with the
// compressed numbering of the active cells (NACHBARTAB), the face
// conductances of the ground part (LEITWERT) and the minimum vertical
// conductance beside the outer refrigerant column (VERTLEIT).
#pragma once

#include <cstddef>
#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

/// The bridged-cell code: a probe cell without a row of its own.
inline constexpr int BRIDGED_CELL = -11;

/// The freezing points the tests of a cell of layer k (from 1) take: that of
/// its layer and that of the layer above (its own in the top layer).
struct LayerFreezing {
    double own, above;
};
inline LayerFreezing layer_freezing(const double* TGEFR, int k) {
    return {TGEFR[k - 1], k > 1 ? TGEFR[k - 2] : TGEFR[k - 1]};
}

/// Whether iterate T differs from T0 where a probe update and an assembly of
/// a water probe read it: bit for bit in the cells that are no unknowns
/// (cell type Z 0 or below), in the others in whether they lie above the
/// freezing point of their layer and of the layer above (both tests as the
/// readers make them). The grid has w columns and kma layers.
bool iterate_differs(const int* Z, const double* T, const double* T0, const double* TGEFR,
                     std::size_t w, int kma);

/// The first cell inward of (i, k) whose code is not -11; 0 for i < 2 or
/// when a code-0 cell comes first; -99 when all cells down to 1 are bridged.
int NACHBARIN(int i, int k, std::span<const int> ZELLTYP, int ima);

/// The same search outward up to ima; 0 for i >= ima.
int NACHBARAUS(int i, int k, std::span<const int> ZELLTYP, int ima);

/// Entry e (1 upper, 2 inner, 3 outer, 4 lower, 5 additional) of cell n.
inline std::size_t nachbar_index(int e, int n, int cells) {
    return static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(cells) +
           static_cast<std::size_t>(n - 1);
}

/// Fills NACHBAR (compressed numbering for the active cells, -1 for none),
/// NINAKTIV and e.ngg from ZELLTYP, the probe type and the column codes.
void NACHBARTAB(EWSCOM& e, UTubeArrays& a);

/// Radial resistances (slice 1, K/W) and vertical conductances (slice 2, W/K)
/// of LEITW for the ground columns NSAEUL + 1 .. ima, frozen or unfrozen by
/// the temperature field T against TGEFR.
void LEITWERT(EWSCOM& e, UTubeArrays& a, std::span<const double> T);

/// NACHBARTAB unless the cell types, the fluid codes of the probe columns
/// and the probe layout are those it last ran for.
void update_neighbour_tables(EWSCOM& e, UTubeArrays& a);

/// LEITWERT's slices for the ground columns, formed again only where the
/// cells' freezing state or their being cells at all changed since the last
/// call (the geometry and the rock values stay for the run).
void update_ground_faces(EWSCOM& e, UTubeArrays& a, std::span<const double> T);

/// update_ground_faces with the radial slice of the ground columns as
/// conductances, inverted as radial_conductances inverts it, when the faces
/// come from the cache (true); otherwise the faces as LEITWERT forms them,
/// resistances still to be inverted (false).
bool update_ground_conductances(EWSCOM& e, UTubeArrays& a, std::span<const double> T);

/// Raises the vertical conductance of the column outside IKM3 to at least
/// 0.5 LVERT kmai(IKM3) and cuts its radial connection to IKM3 (resistance
/// 1e20); nothing when LVERT <= 0.
void VERTLEIT(EWSCOM& e, UTubeArrays& a);

}  // namespace calvex
