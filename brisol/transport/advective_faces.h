// Advective face values of one transported field of one phase: the value the
// advection carries through the face of every cell towards the next row, the
// next column and the next layer, from a one-dimensional stencil along the
// flow and the PARA scheme at the cell's grid Péclet number.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/properties/cell_property.h"

namespace brisol {

/// The arrays of ADVFACES, in the order of its argument list. Cell arrays
/// hold NCELL values (column fastest), face arrays at each cell its face
/// towards the next row (r), column (c) or layer (l); mass flows are positive
/// towards the higher index; the ratios trpt and trpv hold one value per layer.
struct AdvFacesArgs {
    std::span<const double> delr;   ///< cell size along the rows direction (row width)
    std::span<const double> delc;   ///< cell size along the columns direction (column width)
    std::span<const double> thick;  ///< cell thickness
    std::span<const double> field;  ///< the transported field
    std::span<double> fr, fc, fl;   ///< out: face values
    std::span<const int> code2;     ///< second activity code (cells outside the system)
    std::span<const double> qr, qc, ql;  ///< phase mass flows through the forward faces
    std::span<const double> altrans;     ///< longitudinal dispersivity of the transverse terms
    std::span<const double> trpt, trpv;  ///< horizontal and vertical transverse ratio per layer
    std::span<const double> diffus;      ///< diffusion coefficient
    std::span<const double> retard;      ///< storage coefficient (divides the Péclet number)
    std::span<const double> theta;       ///< porosity
    std::span<const double> allong;      ///< longitudinal dispersivity
    std::span<const int> supp;           ///< cell suppression code
    std::span<const int> ibound;         ///< flow boundary code of the phase
    CellPropertyFn density = nullptr;    ///< phase density (rhol or rhog)
    std::span<const double> dconc;       ///< concentrations handed to the density
    std::span<const double> dpres;       ///< phase pressures handed to the density
    std::span<const int> code;           ///< transport activity code (icbund of the phase)
    int noupwind = 0;                    ///< 0: suppression codes 7 and >= 30 force upwind faces
    /// Shared limiting of several fields: per face (the layout of fr, fc,
    /// fl) the share of the downstream value in the face value. Mode 1
    /// lowers each share to this field's own where its two values differ by
    /// more than share_floor and a millionth of their size, mode 2 gives this
    /// field the shared share wherever one was set (at most 1); 0 leaves them alone.
    std::span<double> share_r{}, share_c{}, share_l{};
    int share = 0;
    double share_floor = 0.0;
    /// Above 0: the phase density of every cell (a fixed liquid), taken in
    /// place of the density function.
    double fixed_density = 0.0;
};

/// ADVFACES: writes fr, fc and fl and nothing else.
void ADVFACES(const State& st, PropertyTables& pt, const AdvFacesArgs& a);

/// The face values of one ADVFACES call, kept with every value it read: the
/// grid, the cells' arrays (NCELL values each), the ratios per layer, the
/// upwind switch, the fixed density and the limiting weight cnoad. A call
/// whose inputs are bit for bit the kept ones has the kept face values. Calls
/// with shared limiting or with a density function (no fixed density) are
/// not kept. Sized once by `reserve`; keeping then copies without allocating.
class KeptFaces {
public:
    void reserve(std::size_t cells, std::size_t layers);
    /// The kept face values into a.fr, a.fc, a.fl when a's inputs are the
    /// kept ones; false (nothing written) otherwise.
    bool recall(const State& st, const AdvFacesArgs& a);
    /// Keeps the inputs of `a` and the face values ADVFACES gave for them.
    void keep(const State& st, const AdvFacesArgs& a);

private:
    bool usable(const State& st, const AdvFacesArgs& a) const;
    bool held_ = false;
    std::size_t cells_ = 0, layers_ = 0;
    int grid_[4] = {};
    int noupwind_ = 0;
    double fixed_density_ = 0.0, cnoad_ = 0.0;
    std::vector<double> values_;  // the cells' double arrays, then the ratios per layer
    std::vector<int> codes_;      // code, code2, ibound, supp
    std::vector<double> faces_;   // fr, fc, fl
};

}  // namespace brisol
