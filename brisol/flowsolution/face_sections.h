// Face cross-sections of the cells and their effective thickness (TRANSPART).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brisol/model/cell_widths.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// What the last call that formed the thicknesses of a fixed liquid left,
/// so that the next one forms anew only the faces whose inputs changed: the
/// faces follow the cells' thicknesses and codes and inputs that the change
/// record FlowInputChanges covers. Per cell: bit 0 the thickness or the code
/// changed since the last call (always set for an inactive cell), bit 1 the
/// code changed, bit 2 the cell is active. The liquid rows keep their face
/// conductances and gravity terms likewise where the cells' marks allow.
/// Sized by the coupled step (empty: nothing is kept).
struct FaceSectionsKept {
    std::vector<unsigned char> cells;
    unsigned long long inputs = 0;  ///< FlowInputChanges::generation of the last call (0: none)
    int nincrement = 0;
    int switch_ = 0;
    bool marked = false;  ///< the marks tell the changes since the call before
    /// The generation of the face sections that the liquid rows' face terms
    /// were last formed from (0: none), with the fixed liquid's density and viscosity.
    unsigned long long faces = 0;
    double rho = 0.0, eta = 0.0;
    /// Where the faces are formed where read (FELDDESK::thin_cells): three
    /// slices of (NCELL + 63) / 64 words for the faces to the next column,
    /// row and layer, bit c % 64 of word c / 64 set where the face of cell c
    /// between two cells of non-zero code has no positive section, as the
    /// liquid rows last formed it (the face flows' open faces). Empty otherwise.
    std::vector<std::uint64_t> closed;
};

/// Cross-sections (m2) of the faces toward the next row, the next column and
/// the layer below, and the effective thickness of every cell. `switch_` -1:
/// full thickness (weight 1); 0: with the flow-mode letter 'u' the liquid
/// fills a cell up to the level its pressure supports. `widths` gives the
/// extents along increasing row and column number (DXCELL and DYCELL), dz
/// the thickness, K the conductivity weighting the harmonic
/// mean, used only when `nincrement` cell-increment blocks were read. `kept`
/// (optional) is the record of the last call on the same arrays. The places
/// of `alay` below the last layer are neither read nor written: they hold the
/// zeros of their allocation (or what a restart file brought). An empty `heff`
/// (full thickness, one phase) is left unwritten. Empty `arow`, `acol` and
/// `alay` (one liquid phase): the faces are formed where read
/// (FormedFaces at the thicknesses heff); heff and the bits of the
/// thin cells in `thin` (FELDDESK::thin_cells) alone are written.
void TRANSPART(const State& st, PropertyTables& pt, const CellWidths& widths,
               std::span<const double> dz,
               std::span<const double> A, std::span<const double> P, std::span<double> arow,
               std::span<double> acol, std::span<double> alay, std::span<const int> densflag,
               std::span<const int> IBOUND, std::span<double> heff, std::span<const double> Pold,
               std::span<const double> B, int switch_, std::span<const double> SW,
               std::span<const int> IROCK, std::span<const double> K, int nincrement,
               FaceSectionsKept* kept = nullptr, std::span<std::uint64_t> thin = {});

}  // namespace brisol
